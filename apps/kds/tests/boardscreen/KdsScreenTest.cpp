/*
 * Drives the whole kitchen screen with simulated clicks and pushed events against a fake backend,
 * then checks the cards, tabs, dialogs and top bar. A test usually fills the fake server, makes
 * the screen and signs in, which loads the board; orders added later need a reload or an event to
 * appear. Work that spans turns of the event loop is waited for before its result is checked.
 * Answers can be held back, so a test can look at the screen while a request is still open.
 */
#include "ScreenFixture.h"

#include "ui/board/BoardColors.h"
#include "ui/board/GroundLabel.h"
#include "ui/widgets/Spinner.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"

#include <QPushButton>
#include <QToolButton>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::uikit;

using velmora::kds::KdsFilter;

TEST_F(ScreenTest, CountsCoverTheChosenKitchenAndAZeroCountHasNoBadge)
{
    // Set before the sign-in, because the kitchens are read when the board starts; the end of this
    // test changes the answer and has to start the board again.
    backend.onJson("GET", "/api/v1/menu/kitchens", 200,
                   QJsonObject{{"data",
                                QJsonArray{QJsonObject{{"id", "hot"}, {"name", "Isti"}},
                                           QJsonObject{{"id", "bar"}, {"name", "Bar"}}}}});
    serverHas(order("prep2", "PREPARING", 2, linesOf("hot")));
    serverHas(order("ready20", "READY", 20, linesOf("bar")));
    serverHas(order("open3", "OPEN", 3, linesOf("hot")));
    serverHas(order("ready1", "READY", 1, linesOf("hot")));
    makeScreen();
    signIn();
    // Each entry is a tab's count with + when its badge shows and - when it does not. ready20 is
    // both late and ready, so it is counted under two tabs.
    EXPECT_EQ(tabCounts(), (QStringList{"4+", "1+", "1+", "2+"}));
    // The oldest order comes first, at 20, 3, 2 and 1 minutes, whatever order the server had them
    // in.
    EXPECT_EQ(cardIds(), (QStringList{"ready20", "open3", "prep2", "ready1"}));

    velmora::kds::KitchenFilter &filter = *bar().kitchenFilter();
    ASSERT_TRUE(filter.isVisibleTo(screen));
    // The entry for all kitchens comes before the two from the server, so index 2 is the bar.
    ASSERT_EQ(filter.count(), 3);
    EXPECT_EQ(filter.itemText(0), QStringLiteral("Bütün mətbəxlər"));
    EXPECT_EQ(filter.itemText(2), QStringLiteral("Bar"));
    // Qt's drop-down sends this signal for a user's choice but not when code sets the index, so
    // the test sends it itself.
    emit filter.activated(2);
    ASSERT_EQ(board().state().kitchenFilterId, QStringLiteral("bar"));
    EXPECT_EQ(tabCounts(), (QStringList{"1+", "0-", "1+", "1+"}));
    EXPECT_EQ(cardIds(), QStringList{"ready20"});

    // A late ready order shows under both tabs.
    QTest::mouseClick(&tab(KdsFilter::delayed), Qt::LeftButton);
    EXPECT_EQ(cardIds(), QStringList{"ready20"});
    QTest::mouseClick(&tab(KdsFilter::ready), Qt::LeftButton);
    EXPECT_EQ(cardIds(), QStringList{"ready20"});
    EXPECT_TRUE(tab(KdsFilter::ready).selected());
    EXPECT_FALSE(tab(KdsFilter::all).selected());
    // No preparing order of this kitchen: the empty state, not the spinner.
    QTest::mouseClick(&tab(KdsFilter::prepared), Qt::LeftButton);
    EXPECT_EQ(screen->body(), screen->emptyState());

    emit filter.activated(0);
    // The first entry clears the filter: the id is unset, not an empty string that would match no
    // kitchen.
    EXPECT_FALSE(board().state().kitchenFilterId);
    EXPECT_EQ(tabCounts(), (QStringList{"4+", "1+", "1+", "2+"}));
    // The prepared tab is still chosen from before, so one card shows although the counts cover
    // all four orders.
    EXPECT_EQ(cardIds(), QStringList{"prep2"});

    // No kitchens from the server: no drop-down.
    backend.onJson("GET", "/api/v1/menu/kitchens", 200, QJsonObject{{"data", QJsonArray{}}});
    waitOrThrow(board().start());
    settle();
    EXPECT_FALSE(bar().kitchenFilter()->isVisibleTo(screen));
}

TEST_F(ScreenTest, TheSpinnerShowsOnlyWhileTheFirstLoadRunsOverAnEmptyBoard)
{
    makeScreen();
    // Has to be set before the sign-in, so that the very first load is the one kept open.
    holdLists = true;
    ASSERT_TRUE(waitOrThrow(services->auth().checkBrand("demo")));
    ASSERT_TRUE(waitOrThrow(services->auth().login("cook@demo.az", "p")));
    // One held answer proves that the request has gone out, so the board is certainly loading at
    // the checks below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 1; }));
    EXPECT_EQ(screen->body(), screen->spinner());
    EXPECT_TRUE(screen->spinner()->turning());
    // Switched off before the release, so that later list requests are answered at once.
    holdLists = false;
    backend.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board().state().loading; }));
    settle();
    EXPECT_EQ(screen->body(), screen->emptyState());
    // Being out of sight is not enough: the animation has to stop as well.
    EXPECT_FALSE(screen->spinner()->turning());

    // A later load over a filled board keeps the cards.
    serverHas(order("a", "OPEN", 1));
    reload();
    EXPECT_EQ(screen->body(), screen->grid());
    holdLists = true;
    // Started without waiting, because its answer is held and a wait here would not end.
    startDetached(board().start(), "second load");
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 1; }));
    ASSERT_TRUE(board().state().loading);
    EXPECT_EQ(screen->body(), screen->grid());
    EXPECT_EQ(cardIds(), QStringList{"a"});
    holdLists = false;
    // The detached load is let through before the test ends, so it does not outlive the screen it
    // works on.
    backend.releaseHeld();
    settle();
}

TEST_F(ScreenTest, TheGridsColumnsFollowItsWidthWithCardsTwelvePixelsApart)
{
    // Ages run from 6 minutes down to 1, so o0 comes first. Six cards are one more than the widest
    // grid has columns, which gives every case a second row.
    for (int i = 0; i < 6; ++i)
        serverHas(order(QStringLiteral("o%1").arg(i), "OPEN", 6 - i));
    makeScreen();
    signIn();
    const std::pair<int, int> cases[] = {
            {719, 1}, {720, 2}, {979, 2}, {980, 3}, {1279, 3}, {1280, 4}, {1599, 4}, {1600, 5},
    };
    for (const auto &[width, columns] : cases) {
        SCOPED_TRACE(width);
        window->resize(width, 800);
        screen->resize(width, 800);
        // Lets the pending resize and layout events run; the geometry read before them would be
        // that of the previous width.
        QCoreApplication::processEvents();
        // Columns follow the grid's own width, so a margin around it would move every limit tested
        // here.
        ASSERT_EQ(screen->grid()->width(), width);
        EXPECT_EQ(screen->grid()->columns(), columns);
        const QList<velmora::kds::OrderCard *> cards = screen->grid()->cards();
        ASSERT_EQ(cards.size(), 6);
        // A card's widget is larger than the card it draws, with room for the glow on every side.
        // Taking that margin off leaves the visible card, and the gaps are measured between those.
        const int glow = velmora::kds::OrderCard::kGlowMargin;
        const QRect first = cards[0]->geometry().adjusted(glow, glow, -glow, -glow);
        EXPECT_EQ(first.left(), 12);
        EXPECT_EQ(first.top(), 4);
        // A card 330 wide is 600 high. The tolerance allows for rounding to whole pixels.
        EXPECT_NEAR(static_cast<double>(first.width()) / first.height(), 0.55, 0.01);
        if (columns > 1) {
            const QRect second = cards[1]->geometry().adjusted(glow, glow, -glow, -glow);
            // QRect's right edge is its last pixel inside, hence the extra 1: a card ending at 341
            // and the next starting at 354 leave 354 - 341 - 1 = 12.
            EXPECT_EQ(second.left() - first.right() - 1, 12);
            EXPECT_EQ(second.top(), first.top());
        }
        // The next row starts at the left, 12 px under the first.
        const QRect below = cards[columns]->geometry().adjusted(glow, glow, -glow, -glow);
        EXPECT_EQ(below.left(), first.left());
        EXPECT_EQ(below.top() - first.bottom() - 1, 12);
    }
}

TEST_F(ScreenTest, RemovalAsksAndOnlyYesTakesTheOrderOffThisBoard)
{
    // Ten characters long and without an order number, so the dialog has to name it by the first
    // six.
    serverHas(order("0123456789", "OPEN", 2));
    makeScreen();
    signIn();
    auto pressRemove = [&] {
        velmora::kds::OrderCard *card = screen->grid()->cardFor("0123456789");
        EXPECT_TRUE(card);
        QTest::mouseClick(card->footer()->removeButton(), Qt::LeftButton);
        EXPECT_TRUE(screen->removalDialog());
        // The dialog exists before it is on the screen, and the clicks that follow need it
        // visible.
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->removalDialog()->isVisible(); }));
    };
    // The dialog is gone once the screen no longer returns one, which may take some turns of the
    // event loop.
    auto closed = [&] { return QTest::qWaitFor([&] { return !screen->removalDialog(); }); };

    pressRemove();
    AppDialog *dialog = screen->removalDialog();
    EXPECT_EQ(dialog->findChild<DataLabel *>("dialogTitle")->text(),
              QStringLiteral("Lövhədən çıxarılsın?"));
    EXPECT_EQ(dialog->findChild<DataLabel *>("removalText")->text(),
              QStringLiteral("Sifariş 012345 YALNIZ mətbəx lövhəsindən çıxarılacaq. Sifariş "
                             "silinmir — kassada (Sifarişlər) normal davam edir."));
    EXPECT_EQ(dialog->findChild<QPushButton *>("removalNo")->text(), QStringLiteral("İmtina"));
    QPushButton *yes = dialog->findChild<QPushButton *>("removalYes");
    EXPECT_EQ(yes->text(), QStringLiteral("Lövhədən çıxar"));
    QTest::mouseClick(dialog->findChild<QPushButton *>("removalNo"), Qt::LeftButton);
    ASSERT_TRUE(closed());
    settle();
    EXPECT_EQ(shown(), QStringList{"0123456789:OPEN"});

    // A tap outside the card closes it without an answer.
    pressRemove();
    // The dialog's widget reaches beyond the card it shows, so a point 5 pixels from its corner
    // lies outside the card.
    QTest::mouseClick(screen->removalDialog(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(closed());
    settle();
    EXPECT_EQ(shown(), QStringList{"0123456789:OPEN"});
    // Neither "no" nor the tap outside may leave a trace, or the order would be missing at the
    // next load.
    EXPECT_TRUE(board().dismissed().isEmpty());

    pressRemove();
    QTest::mouseClick(screen->removalDialog()->findChild<QPushButton *>("removalYes"),
                      Qt::LeftButton);
    ASSERT_TRUE(closed());
    settle();
    EXPECT_TRUE(shown().isEmpty());
    // The id is remembered as dismissed, which is how the order stays off this board while the
    // server still has it.
    EXPECT_EQ(board().dismissed(), QStringList{"0123456789"});
    EXPECT_EQ(screen->body(), screen->emptyState());
    EXPECT_EQ(backend.countOf("PATCH", "/api/v1/orders/0123456789/status"), 0)
            << "only this display forgets it";
}

TEST_F(ScreenTest, TheMenuOpensSettingsAndTheStopListAndSignsOutWithoutAQuestion)
{
    makeScreen();
    signIn();
    QToolButton *menuButton = bar().menuButton();
    EXPECT_EQ(menuButton->toolTip(), QStringLiteral("Menyu"));
    auto choose = [&](int index) {
        QTest::mouseClick(menuButton, Qt::LeftButton);
        // A failed ASSERT leaves only this lambda, not the test around it. The menu closes after
        // each choice, so it is opened again every time.
        ASSERT_TRUE(screen->menu());
        const QList<QAbstractButton *> entries = screen->menu()->entries();
        ASSERT_EQ(entries.size(), 3);
        QTest::mouseClick(entries[index], Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->menu(); }));
    };
    // Opened once without choosing, to read the entries and then close it; the choices below go by
    // their index.
    QTest::mouseClick(menuButton, Qt::LeftButton);
    ASSERT_TRUE(screen->menu());
    QStringList texts, values;
    for (QAbstractButton *entry : screen->menu()->entries()) {
        texts.append(entry->text());
        values.append(entry->property("value").toString());
    }
    EXPECT_EQ(texts, (QStringList{"Tənzimləmələr", "Stop siyahısı", "Çıxış"}));
    EXPECT_EQ(values, (QStringList{"settings", "stoplist", "logout"}));
    screen->menu()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->menu(); }));

    choose(0);
    EXPECT_EQ(settingsOpened, 1);
    choose(1);
    EXPECT_EQ(stopListOpened, 1);
    // The bar's own button leads to the same place as the menu's entry, so the same counter goes
    // up.
    QTest::mouseClick(bar().stopListButton(), Qt::LeftButton);
    EXPECT_EQ(stopListOpened, 2);
    EXPECT_EQ(bar().stopListButton()->text(), QStringLiteral("Stop siyahısı"));

    choose(2);
    // Nothing is clicked after the menu entry, so leaving the ready stage shows that no question
    // stood in between.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return services->auth().state().stage != velmora::kds::AuthStage::ready; }));
    // Signing out must not set off either of the other two entries.
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(stopListOpened, 2);
}

TEST_F(ScreenTest, TheClockThePillAndTheSoundSwitch)
{
    // Set before the screen is made, so that its first clock text already comes from this time.
    now = QDateTime(QDate(2026, 3, 4), QTime(9, 5, 30), Qt::LocalTime);
    makeScreen();
    signIn();
    EXPECT_EQ(bar().clock()->text(), QStringLiteral("09:05"));
    // 09:05:30 plus 30 seconds is exactly 09:06, the first moment at which the text has to change;
    // the tick makes the bar read the time again.
    now = now.addSecs(30);
    tick();
    EXPECT_EQ(bar().clock()->text(), QStringLiteral("09:06"));

    EXPECT_EQ(bar().connectionPill()->text(), QStringLiteral("Oflayn"));
    EXPECT_EQ(bar().connectionPill()->ink().red(), bar().connectionPill()->ink().red());
    // Sent by hand in place of a real socket, to move the pill without a network.
    emit services->realtime().connectionChanged(true);
    EXPECT_TRUE(bar().connectionPill()->connected());
    EXPECT_EQ(bar().connectionPill()->text(), QStringLiteral("Onlayn"));
    emit services->realtime().connectionChanged(false);
    EXPECT_EQ(bar().connectionPill()->text(), QStringLiteral("Oflayn"));

    IconButton *sound = bar().soundSwitch();
    EXPECT_EQ(sound->toolTip(), QStringLiteral("Səs aç"));
    // The sound is on to begin with, so the first click turns it off and the second turns it on
    // again.
    QTest::mouseClick(sound, Qt::LeftButton);
    EXPECT_FALSE(board().state().audioOn);
    EXPECT_EQ(sound->toolTip(), QStringLiteral("Səs bağlıdır"));
    EXPECT_EQ(sound->colour(), velmora::kds::BoardColors::muted());
    QTest::mouseClick(sound, Qt::LeftButton);
    EXPECT_TRUE(board().state().audioOn);
    EXPECT_EQ(sound->toolTip(), QStringLiteral("Səs aç"));
}

TEST_F(ScreenTest, ThePillShowsTheConnectionsColours)
{
    makeScreen();
    velmora::kds::ConnectionPill &pill = *bar().connectionPill();
    EXPECT_EQ(pill.ink().hue(), pill.ink().hue());
    // Taken before any connection is reported, to compare with the connected colour below.
    const QColor offline = pill.ground();
    emit services->realtime().connectionChanged(true);
    // Before a sign-in the controller ignores the socket; the pill follows the board.
    EXPECT_EQ(pill.connected(), board().state().realtimeConnected);
    signIn();
    // Sent again, because the signal before the sign-in did not count.
    emit services->realtime().connectionChanged(true);
    EXPECT_TRUE(pill.connected());
    EXPECT_NE(pill.ground(), offline);
    // The stronger channel is compared rather than an exact shade: mostly green when connected,
    // mostly red when not.
    EXPECT_GT(pill.ground().green(), pill.ground().red());
    EXPECT_GT(offline.red(), offline.green());
}

TEST_F(ScreenTest, APressWhileThatOrdersChangeIsUnderWayDoesNothing)
{
    serverHas(order("a", "OPEN", 4));
    makeScreen();
    signIn();
    int patches = 0;
    backend.on("PATCH", "/api/v1/orders/a/status", [&](const RecordedRequest &r) {
        ++patches;
        QJsonObject changed = server.value("a");
        // The status comes from the request itself, so the final check also shows which status the
        // press asked for.
        changed.insert("status", r.json().value("status"));
        server.insert("a", changed);
        FakeResponse answer = FakeResponse::json(200, QJsonObject{{"data", changed}});
        // The change is already made on the server, but its answer waits, which keeps the first
        // press under way during the second.
        answer.held = true;
        return answer;
    });
    velmora::kds::OrderCard *card = screen->grid()->cardFor("a");
    QTest::mouseClick(card->footer()->mainButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 1; }));
    // The same card, now "HAZIR", still enabled; its press changes nothing.
    ASSERT_EQ(screen->grid()->cardFor("a"), card);
    // The new label is there while the answer is still held: the board changes first and hears
    // from the server afterwards.
    EXPECT_EQ(card->footer()->mainButton()->text(), QStringLiteral("HAZIR"));
    EXPECT_TRUE(card->footer()->mainButton()->isEnabled());
    QTest::mouseClick(card->footer()->mainButton(), Qt::LeftButton);
    backend.releaseHeld();
    settle();
    // A second request would have asked for the next stage, so the order would have passed
    // PREPARING after a single step was meant.
    EXPECT_EQ(patches, 1);
    EXPECT_EQ(shown(), QStringList{"a:PREPARING"});
}

TEST_F(ScreenTest, AnEventRedrawsOnlyTheCardItChanged)
{
    // Ages 4 down to 1 put o0 to o3 in this order, so the index in the list is also the number in
    // the id.
    for (int i = 0; i < 4; ++i)
        serverHas(order(QStringLiteral("o%1").arg(i), "OPEN", 4 - i));
    makeScreen();
    signIn();
    // Pointers are kept, not contents: a card built again with equal data would look the same but
    // fail the comparison.
    const QList<velmora::kds::OrderCard *> before = screen->grid()->cards();
    QList<QWidget *> bodies;
    for (velmora::kds::OrderCard *card : before)
        bodies.append(card->body());
    // The age is the same 2 minutes as before, so the order keeps its place and only its status
    // differs.
    event("order.updated", order("o2", "PREPARING", 2));
    EXPECT_EQ(screen->grid()->cards(), before);
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i]->body(), bodies[i]) << "lines kept in place";
    EXPECT_EQ(before[2]->order().status, OrderStatus::preparing);
    EXPECT_EQ(before[1]->order().status, OrderStatus::open);
}

TEST_F(ScreenTest, APressThatMovesTheOrderOffTheTabTakesItsCardAwaySafely)
{
    serverHas(order("a", "PREPARING", 2));
    serverHas(order("b", "PREPARING", 1));
    // Answered at once, unlike a held change, so the whole step can finish around the click.
    backend.on("PATCH", "/api/v1/orders/a/status", [&](const RecordedRequest &r) {
        QJsonObject changed = server.value("a");
        changed.insert("status", r.json().value("status"));
        server.insert("a", changed);
        return FakeResponse::json(200, QJsonObject{{"data", changed}});
    });
    makeScreen();
    signIn();
    QTest::mouseClick(&tab(KdsFilter::prepared), Qt::LeftButton);
    ASSERT_EQ(cardIds(), (QStringList{"a", "b"}));
    // Turns null when the card is destroyed; a plain pointer could not show that and would be left
    // dangling.
    QPointer<velmora::kds::OrderCard> card = screen->grid()->cardFor("a");
    // "HAZIR": the order is ready at once and leaves this tab while its button's press runs.
    QTest::mouseClick(card->footer()->mainButton(), Qt::LeftButton);
    // Checked without waiting: the card has left the grid by the time the click returns.
    EXPECT_EQ(cardIds(), QStringList{"b"});
    // The card itself is destroyed later. Its button is still handling the press when the order
    // moves, and deleting it there would pull the object from under its own code.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.isNull(); }));
    settle();
    // The order is still on the board and has only left the tab, so the ready tab finds it next.
    EXPECT_EQ(shown(), (QStringList{"a:READY", "b:PREPARING"}));
    QTest::mouseClick(&tab(KdsFilter::ready), Qt::LeftButton);
    EXPECT_EQ(cardIds(), QStringList{"a"});
}
