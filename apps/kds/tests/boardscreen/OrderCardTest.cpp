/*
 * Exercises a single order card through the parts it exposes: the texts, colours and buttons for a
 * given order, its item lines, its reaction to new data, and its pulse. Time is passed in through
 * the constructor or setNow, so ages are exact; only the pulse checks wait on the real clock.
 * CardUnderTest serves the tests that need just a shown card, while those about the running pulse
 * place the card inside a window. The tests that touch the translations access or the stored
 * language reset them at the end, because both outlive a single card.
 */
#include "CardFixture.h"

#include "ui/board/BoardColors.h"
#include "ui/board/CardParts.h"
#include "ui/board/GroundLabel.h"
#include "ui/board/OrderCard.h"
#include "ui/board/PulseEffect.h"
#include "uikit/DataLabel.h"

#include "platform/i18n/TranslationsProvider.h"
#include "platform/storage/PreferenceStore.h"

#include <gtest/gtest.h>

#include <functional>

#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace velmora::orders;
using namespace velmora::platform;

using namespace velmora::kds;
using namespace cardfixture;

namespace {

// Builds and shows a card at scale 1.0 and reads back its lists. findChildren follows the object
// tree, so headings() and quantities() come in the order the parts were added to their parents,
// not by position on screen.
struct CardUnderTest
{
    explicit CardUnderTest(const KdsOrder &o, const QDateTime &now = kNow)
        : card(o, now, 1.0)
    {
        card.resize(340, 620);
        card.show();
    }
    QStringList headings() const
    {
        QStringList result;
        for (auto *section : card.findChildren<CategorySection *>())
            result.append(section->heading()->text());
        return result;
    }
    QStringList quantities() const
    {
        QStringList result;
        for (auto *row : card.findChildren<ItemRow *>())
            result.append(row->quantity()->text());
        return result;
    }
    OrderCard card;
};

} // namespace

// Runs a table of orders, each on a fresh card. The number given to order() is the age in seconds
// at kNow: 7 * 60 is shown as "7d 00s".
TEST(OrderCardWidget, EachEdgeCaseShowsItsStageUrgencyAndButtons)
{
    using namespace BoardColors;
    struct Case
    {
        const char *name;
        KdsOrder order;
        QString strip;
        // Late or aging orders take a full-strength colour here, an online source its own;
        // otherwise it is the stage colour at half strength over the card panel.
        QColor edge;
        // Expected of both the card's pulse and its frame's glow, which must go together.
        bool pulsing;
        bool lateTag;
        // Follows other limits than the edge: at 12 minutes in preparation the edge is already
        // danger while this is still warning. At 20 minutes ready this is danger, yet the card
        // neither pulses nor carries the late tag.
        QColor footer;
        // Also expected on the stage strip's timer, so both places must format the age alike.
        // Seconds stand alone up to 59; from 60 the minutes appear, as "1d 00s".
        QString footerText;
        QString button; // empty: the served indicator instead
    };
    // A delivery without a table whose note opens with the source tag; at two minutes it is not
    // late, so the source's colour shows on the edge.
    KdsOrder bolt = order("b1", "PREPARING", 120);
    bolt.notes = QStringLiteral("[BOLT_FOOD] qapıda zəng edin");
    bolt.orderType = OrderType::delivery;
    bolt.tableNumber.reset();
    const Case cases[] = {
            {"open 7 min", order("o7", "OPEN", 7 * 60), "⏱ DİQQƏT — YENİ", caution(), false, false,
             warning(), "7d 00s", "BAŞLA"},
            {"preparing 12 min", order("p12", "PREPARING", 12 * 60), "⚠ GECİKİR — HAZIRLANIR",
             danger(), true, true, warning(), "12d 00s", "HAZIR"},
            {"ready 20 min", order("r20", "READY", 20 * 60), "HAZIR",
             over(stageReady(), 0.5, cardPanel()), false, false, danger(), "20d 00s", "VERİLDİ"},
            {"served", order("s1", "SERVED", 3 * 60 + 5), "VERİLDİ",
             over(stageServed(), 0.5, cardPanel()), false, false, success(), "3d 05s", ""},
            {"bolt food delivery", bolt, "HAZIRLANIR", boltFood(), false, false, success(),
             "2d 00s", "HAZIR"},
            {"59 seconds", order("n59", "OPEN", 59), "YENİ", over(stageNew(), 0.5, cardPanel()),
             false, false, success(), "59s", "BAŞLA"},
            {"60 seconds", order("n60", "OPEN", 60), "YENİ", over(stageNew(), 0.5, cardPanel()),
             false, false, success(), "1d 00s", "BAŞLA"},
            {"unknown status", order("u1", "ON_HOLD", 60), "AKTİV",
             over(accent(), 0.5, cardPanel()), false, false, success(), "1d 00s", "DAVAM"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CardUnderTest t(c.order);
        OrderCard &card = t.card;
        EXPECT_EQ(card.stageBanner()->title()->text(), c.strip);
        EXPECT_EQ(card.stageBanner()->timer()->text(), c.footerText);
        EXPECT_EQ(card.frame().edge, c.edge);
        EXPECT_EQ(card.frame().glow, c.pulsing);
        EXPECT_EQ(card.pulsing(), c.pulsing);
        EXPECT_EQ(card.header()->lateTag()->isVisibleTo(&card), c.lateTag);
        EXPECT_EQ(card.footer()->elapsedChip()->textColour(), c.footer);
        EXPECT_EQ(card.footer()->elapsedChip()->text(), c.footerText);
        // The indicator and the main button exclude each other: a served order has no next stage
        // to offer.
        const bool served = c.button.isEmpty();
        EXPECT_EQ(card.footer()->mainButton()->isVisibleTo(&card), !served);
        EXPECT_EQ(card.footer()->servedIndicator()->isVisibleTo(&card), served);
        if (served)
            EXPECT_EQ(card.footer()->servedIndicator()->text(),
                      QStringLiteral("ÖDƏNİŞ GÖZLƏNİLİR"));
        else
            EXPECT_EQ(card.footer()->mainButton()->text(), c.button);
        // The main button is never disabled; the remove button is always there.
        EXPECT_TRUE(card.footer()->mainButton()->isEnabled());
        EXPECT_TRUE(card.footer()->removeButton()->isVisibleTo(&card));
    }
}

// The strip comes from the tag in the order's note, while the note box shows that same note
// unaltered, tag included.
TEST(OrderCardWidget, OnlineSourceStripAndTheNoteAsItCame)
{
    KdsOrder bolt = order("b1", "PREPARING", 60);
    bolt.notes = QStringLiteral("[BOLT_FOOD] qapıda zəng edin");
    bolt.orderType = OrderType::delivery;
    {
        CardUnderTest t(bolt);
        ASSERT_TRUE(t.card.sourceStrip()->isVisibleTo(&t.card));
        EXPECT_EQ(t.card.sourceStrip()->label()->text(), QStringLiteral("ONLAYN — BOLT FOOD"));
        EXPECT_EQ(t.card.sourceStrip()->chip()->text(), QStringLiteral("🚚 Kuryer aparır"));
        auto *note = t.card.findChild<OrderNoteBox *>();
        ASSERT_TRUE(note);
        EXPECT_EQ(note->text()->text(), QStringLiteral("[BOLT_FOOD] qapıda zəng edin"));
    }
    // Here the bracketed tag comes after a space. No strip appears and the edge stays the
    // preparing colour, but the note is still shown with its leading space kept.
    KdsOrder spaced = bolt;
    spaced.notes = QStringLiteral(" [WOLT]");
    spaced.orderType = OrderType::takeaway;
    {
        CardUnderTest t(spaced);
        EXPECT_FALSE(t.card.sourceStrip()->isVisibleTo(&t.card));
        EXPECT_EQ(t.card.frame().edge,
                  BoardColors::over(BoardColors::stagePreparing(), 0.5, BoardColors::cardPanel()));
        ASSERT_TRUE(t.card.findChild<OrderNoteBox *>());
        EXPECT_EQ(t.card.findChild<OrderNoteBox *>()->text()->text(), QStringLiteral(" [WOLT]"));
    }
    // A note of nothing but spaces creates no note box at all, so findChild returns null.
    KdsOrder blank = bolt;
    blank.notes = QStringLiteral("   ");
    CardUnderTest t(blank);
    EXPECT_FALSE(t.card.findChild<OrderNoteBox *>());
}

// Covers grouping and per-line details in one order: "Pizza" and "pizza" must share a heading, and
// a line without a category goes under "DİGƏR".
TEST(OrderCardWidget, LinesByCategoryWithQuantitiesTagsModifiersAndNotes)
{
    KdsOrderItem cheese = item("Margarita", QStringLiteral("Pizza"), 2.0);
    cheese.modifiers = {"Pendir", "Sous"};
    cheese.notes = QStringLiteral("az duz");
    const QList<KdsOrderItem> items{
            cheese,
            item("Ayran", QStringLiteral("İçkilər"), 0.5, "READY"),
            item("Pepperoni", QStringLiteral("pizza"), 1, "VOID"),
            item("Çörək", std::nullopt, 3),
    };
    KdsOrder o = order("abc", "OPEN", 30, items);
    // With no order number the header falls back to the id, giving "Çek №abc"; with no table, a
    // takeaway order shows "Götür" as its place.
    o.orderNumber.clear();
    o.tableNumber.reset();
    o.orderType = OrderType::takeaway;
    o.guestCount = 4;
    o.waiterName = QStringLiteral("Aysel");
    CardUnderTest t(o);
    EXPECT_EQ(t.headings(), (QStringList{"PİZZA", "İÇKİLƏR", "DİGƏR"}));
    // Follows the headings, not the order of the items: Pepperoni's 1 moves ahead of Ayran's 0.5
    // because it joins Margarita's group. Whole amounts drop the decimals, so 2.0 reads "2×".
    EXPECT_EQ(t.quantities(), (QStringList{"2×", "1×", "0.5×", "3×"}));
    EXPECT_EQ(t.card.header()->number()->text(), QStringLiteral("Çek №abc"));
    EXPECT_EQ(t.card.header()->place()->text(), QStringLiteral("Götür"));
    EXPECT_EQ(t.card.header()->guests()->text(), QStringLiteral("4"));
    EXPECT_TRUE(t.card.header()->guests()->isVisibleTo(&t.card));
    EXPECT_EQ(t.card.header()->waiter()->text(), QStringLiteral("Ofisiant: Aysel"));

    const QList<ItemRow *> rows = t.card.findChildren<ItemRow *>();
    // The rows are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(rows.size(), 4);
    // Rows in heading order: Margarita, Pepperoni (PİZZA), Ayran, Çörək.
    EXPECT_EQ(rows[0]->modifiers()->text(), QStringLiteral("+ Pendir · + Sous"));
    EXPECT_EQ(rows[0]->note()->text(), QStringLiteral("⚠ az duz"));
    // Null means the row was built without a badge; an ordinary line has none.
    EXPECT_FALSE(rows[0]->badge());
    // A voided line stays on the card, struck through and tagged, rather than being dropped.
    EXPECT_TRUE(rows[1]->cancelled());
    EXPECT_TRUE(rows[1]->name()->font().strikeOut());
    EXPECT_EQ(rows[1]->badge()->label()->text(), QStringLiteral("LƏĞV"));
    EXPECT_EQ(rows[2]->badge()->label()->text(), QStringLiteral("HAZIR"));
    EXPECT_EQ(rows[2]->badge()->label()->ground(), BoardColors::success());
    // Missing modifiers and notes leave null pointers in a row, unlike the header's guests and
    // waiter, which exist throughout and are only hidden.
    EXPECT_FALSE(rows[3]->modifiers());
    EXPECT_FALSE(rows[3]->note());

    // Without guests or waiter those parts are gone.
    o.guestCount = 0;
    o.waiterName = QString();
    // The same card is updated here, so parts already showing have to be hidden again, not just
    // left out when a card is built.
    t.card.setOrder(o);
    EXPECT_FALSE(t.card.header()->guests()->isVisibleTo(&t.card));
    EXPECT_FALSE(t.card.header()->waiter()->isVisibleTo(&t.card));
}

// Follows one card across a change of time, of stage and of lines, checking what is kept and what
// is replaced.
TEST(OrderCardWidget, UpdatesInPlaceAndPulsesOnlyWhileCritical)
{
    // 9 * 60 + 58 is 598 seconds, two short of the limit. setNow then brings it to exactly 600, so
    // the limit itself already counts as critical.
    KdsOrder o = order("p1", "PREPARING", 9 * 60 + 58);
    CardUnderTest t(o);
    // Kept to tell reuse from rebuilding by address. After a rebuild it may point to a deleted
    // widget, so it is only compared, never used.
    QWidget *lines = t.card.body();
    EXPECT_FALSE(t.card.pulsing());
    EXPECT_EQ(t.card.urgency(), UrgencyLevel::warning);

    // Two seconds later it is ten minutes old: critical, pulsing.
    t.card.setNow(kNow.addSecs(2));
    EXPECT_EQ(t.card.urgency(), UrgencyLevel::critical);
    EXPECT_TRUE(t.card.pulsing());
    // The swell advances through the event loop, so the scale has to be waited for. The bound
    // after it allows a tiny rounding error above 1.015.
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.card.pulseScale() > 1.001; }, 3000));
    EXPECT_LE(t.card.pulseScale(), 1.015 + 1e-9);

    // Its next stage arrives: the same card, the same lines, no pulse.
    t.card.setOrder(o.copyWith(std::nullopt, OrderStatus::ready));
    // copyWith with nullopt for the items leaves them as they were, and unchanged lines must not
    // be rebuilt.
    EXPECT_EQ(t.card.body(), lines);
    EXPECT_FALSE(t.card.pulsing());
    // Exactly 1.0: ending the pulse has to reset the scale too, or the card would stay frozen part
    // way through a swell.
    EXPECT_EQ(t.card.pulseScale(), 1.0);
    EXPECT_EQ(t.card.footer()->mainButton()->text(), QStringLiteral("VERİLDİ"));
    EXPECT_EQ(t.card.stageBanner()->title()->text(), QStringLiteral("HAZIR"));

    // Changed lines are rebuilt.
    QList<KdsOrderItem> more = o.items;
    more.append(item("Dolma", QStringLiteral("Isti"), 1));
    t.card.setOrder(o.copyWith(more, OrderStatus::ready));
    EXPECT_NE(t.card.body(), lines);
    // One line from the fixture plus the new one. The old row must be out of the tree already, or
    // three would be found.
    EXPECT_EQ(t.card.findChildren<ItemRow *>().size(), 2);
}

// Payment changes the card's tag, not its stage or its buttons; the tag's
// text follows the display's language.
TEST(OrderCardWidget, APaidCardIsTaggedPaidAndKeepsItsStage)
{
    // The accessor captures nothing, so it reaches the local provider through a static pointer.
    static TranslationsProvider *texts = nullptr;
    TranslationsProvider az{QStringLiteral("az")};
    texts = &az;
    setTranslationsAccess([]() -> TranslationsProvider & { return *texts; });

    KdsOrder o = order("p1", "PREPARING", 60);
    CardUnderTest t(o);
    EXPECT_FALSE(t.card.header()->paidTag()->isVisible());
    o.paid = true;
    // The tag has to appear on a card that is already showing, with the stage title and button
    // text unchanged.
    t.card.setOrder(o);
    EXPECT_TRUE(t.card.header()->paidTag()->isVisible());
    EXPECT_EQ(t.card.header()->paidTag()->text(), QStringLiteral("ÖDƏNİLİB"));
    EXPECT_EQ(t.card.stageBanner()->title()->text(), QStringLiteral("HAZIRLANIR"));
    EXPECT_EQ(t.card.footer()->mainButton()->text(), QStringLiteral("HAZIR"));

    // The card gets a new order after the language change, and the tag is read only then; a
    // language change alone is not covered here.
    az.setLanguage(QStringLiteral("en"));
    t.card.setOrder(o.copyWith(std::nullopt, OrderStatus::ready));
    EXPECT_EQ(t.card.header()->paidTag()->text(), QStringLiteral("PAID"));
    // The provider dies with this test, so the access to it is withdrawn first.
    setTranslationsAccess(nullptr);
}

// A late card's swell draws the picture of the card it took after the card's
// last change: steps alone take none, and every kind of change shows in the
// next swollen frame rather than an old picture.
TEST(OrderCardWidget, TheSwellRedrawsTheCardOnlyAfterItChanged)
{
    // One way to alter the card. The changes run in list order on the same card and build on each
    // other: the finger can only be lifted after it was pressed.
    struct Change
    {
        const char *what;
        std::function<void(OrderCard &)> make;
    };
    // Twenty minutes in preparation is well past the limit, and no change below ends the lateness,
    // so the pulse lasts through the whole list.
    const KdsOrder late = order("p1", "PREPARING", 20 * 60);
    const QList<Change> changes{
            {"the next second", [](OrderCard &c) { c.setNow(kNow.addSecs(1)); }},
            {"more guests",
             [](OrderCard &c) {
                 KdsOrder o = c.order();
                 o.guestCount = 4;
                 c.setOrder(o);
             }},
            {"new lines",
             [](OrderCard &c) {
                 // The status is passed as nullopt and so kept; a new stage could end the pulse
                 // and with it the premise of the test.
                 QList<KdsOrderItem> more = c.order().items;
                 more.append(item("Dolma", QStringLiteral("Isti"), 1));
                 c.setOrder(c.order().copyWith(more, std::nullopt));
             }},
            {"a finger on the main button",
             [](OrderCard &c) { QTest::mousePress(c.footer()->mainButton(), Qt::LeftButton); }},
            {"the finger lifted",
             [](OrderCard &c) { QTest::mouseRelease(c.footer()->mainButton(), Qt::LeftButton); }},
            {"a new size", [](OrderCard &c) { c.resize(330, 600); }},
            {"a bigger board", [](OrderCard &c) { c.setScale(1.2); }},
    };
    QWidget window; // effects apply inside a window, not to one
    window.resize(420, 720);
    // The window is the parent and deletes the card, so there is no delete here.
    auto *card = new OrderCard(late, kNow, 1.0, &window);
    card->setGeometry(20, 20, 340, 620);
    window.show();
    ASSERT_TRUE(card->pulsing());
    PulseEffect *effect = card->pulseEffect();
    ASSERT_TRUE(effect);
    // The first picture has to exist before counting starts, or taking it would look like a
    // needless redraw.
    ASSERT_TRUE(QTest::qWaitFor([&] { return effect->picturesTaken() > 0; }, 5000));

    // Steps of the swell without a change draw the picture taken: every scale
    // of a pulse (rest, half way, full) is drawn from it.
    const int taken = effect->picturesTaken();
    QSet<double> steps;
    // Waits until three different scales were seen, so the comparison below spans real steps and
    // not a card at rest.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                steps.insert(card->pulseScale());
                return steps.size() >= 3;
            },
            5000));
    // Lets a pending repaint for the last step run, so a picture taken by it would still be
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(effect->picturesTaken(), taken);

    for (const Change &change : changes) {
        // Read anew for each change, so a picture owed to the previous change is not credited to
        // this one.
        const int before = effect->picturesTaken();
        change.make(*card);
        // The counter belongs to one effect. Had the change replaced it, the old pointer could not
        // be trusted for the wait below.
        ASSERT_EQ(card->pulseEffect(), effect) << change.what;
        EXPECT_TRUE(QTest::qWaitFor([&] { return effect->picturesTaken() > before; }, 5000))
                << change.what << " kept the old picture";
    }
}

// A board with a late order may be left alone all day: the pulse is a few
// steps a second, and none while the card is not shown.
TEST(OrderCardWidget, ALateCardPulsesInAFewStepsAndOnlyWhileShown)
{
    // Integer division gives 66, so a step lasts at least 66 ms, which is about fifteen steps a
    // second at most.
    EXPECT_GE(OrderCard::kPulseStepMs, 1000 / 15);
    QWidget window;
    window.resize(420, 720);
    auto *card = new OrderCard(order("p1", "PREPARING", 20 * 60), kNow, 1.0, &window);
    card->setGeometry(20, 20, 340, 620);
    window.show();
    ASSERT_TRUE(card->pulsing());
    ASSERT_TRUE(card->pulseRunning());

    // Each change of the swell redraws the card and the board under it.
    QTest::qWait(200);
    QSet<double> scales;
    int changes = 0;
    double last = card->pulseScale();
    QElapsedTimer clock;
    clock.start();
    // Polls every 5 ms, far more often than a step can occur, so each step should be noticed. The
    // comparison adds 1 to the count whenever the scale differs from the last one read.
    while (clock.elapsed() < 1000) {
        QTest::qWait(5);
        changes += card->pulseScale() != last;
        last = card->pulseScale();
        scales.insert(last);
    }
    EXPECT_GE(scales.size(), 2) << "the card still swells";
    // Scales are compared as exact doubles, so each step must give the same value in every round
    // or the set would outgrow the step count.
    EXPECT_LE(scales.size(), OrderCard::kPulseStepCount);
    // The extra one allows for a step at the edge of the measured second. With steps of 66 ms the
    // limit is 15 + 1 = 16 changes.
    EXPECT_LE(changes, 1000 / OrderCard::kPulseStepMs + 1);

    // Hidden (another page, a minimised window): still late, no steps.
    for (QWidget *hidden : {static_cast<QWidget *>(card), &window}) {
        hidden->hide();
        EXPECT_TRUE(card->pulsing());
        EXPECT_FALSE(card->pulseRunning());
        hidden->show();
        EXPECT_TRUE(card->pulseRunning());
    }

    // Late while hidden: it starts when shown.
    window.hide();
    // Added while the window is hidden, the card needs no show() of its own: Qt shows it together
    // with its parent.
    auto *later = new OrderCard(order("p2", "PREPARING", 20 * 60), kNow, 1.0, &window);
    EXPECT_TRUE(later->pulsing());
    EXPECT_FALSE(later->pulseRunning());
    window.show();
    EXPECT_TRUE(later->pulseRunning());
}

// The card only reports presses. Two clicks with no new order in between must give two requests,
// so the first may not disable or swallow the second.
TEST(OrderCardWidget, ButtonsReportPressesAndTheMainOneStaysEnabled)
{
    CardUnderTest t(order("o1", "OPEN", 10));
    QSignalSpy advance(&t.card, &OrderCard::advanceRequested);
    QSignalSpy remove(&t.card, &OrderCard::removeRequested);
    QTest::mouseClick(t.card.footer()->mainButton(), Qt::LeftButton);
    QTest::mouseClick(t.card.footer()->mainButton(), Qt::LeftButton);
    QTest::mouseClick(t.card.footer()->removeButton(), Qt::LeftButton);
    EXPECT_EQ(advance.size(), 2);
    EXPECT_EQ(remove.size(), 1);
    EXPECT_TRUE(t.card.footer()->mainButton()->isEnabled());
}

// The language is stored before each card is built, so this covers the choice found at creation,
// not a change under an existing card.
TEST(OrderCardWidget, CategoryHeadingsAreRaisedByTheDisplaysChosenLanguage)
{
    struct Case
    {
        const char *stored; // "kds.language", null for none chosen
        const char *heading;
    };
    // Azerbaijani and Turkish raise i to İ; English and Russian to I.
    const Case cases[] = {
            {nullptr, "İSTİ YEMƏKLƏR"}, {"az", "İSTİ YEMƏKLƏR"}, {"tr", "İSTİ YEMƏKLƏR"},
            {"en", "ISTI YEMƏKLƏR"},    {"ru", "ISTI YEMƏKLƏR"},
    };
    // The text "isti yeməklər" has two dotted i's to tell the rules apart: İSTİ against ISTI. A
    // null entry removes the key, and the heading must then match the Azerbaijani one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        if (c.stored)
            ASSERT_TRUE(PreferenceStore::write(PreferenceKeys::kKdsLanguage,
                                               QString::fromLatin1(c.stored)));
        else
            PreferenceStore::remove(PreferenceKeys::kKdsLanguage);
        CardUnderTest t(
                order("h1", "OPEN", 30, {item("Plov", QStringLiteral("isti yeməklər"), 1)}));
        EXPECT_EQ(t.headings(), QStringList{QString::fromUtf8(c.heading)});
    }
    // The last case leaves "ru" stored. If it stayed, a later card would raise "Pizza" to "PIZZA",
    // not the "PİZZA" expected by the test of lines by category.
    PreferenceStore::remove(PreferenceKeys::kKdsLanguage);
}
