/*
 * Drives the real DashboardScreen with mouse clicks and enter and leave events, while
 * FakeDashboardInputs supplies the session, language and counts, and DashboardActions is filled
 * with lambdas that record what the screen asks for. A test sets the inputs first, looks up a card
 * by its title, clicks it and then reads the recorded lists, the toast or the dialog. The last
 * test saves pictures of the page for people to look at. Much of this runs through the event loop,
 * so the steps often process events or wait before they check.
 */
#include "FakeDashboardInputs.h"

#include "features/dashboard/DashboardHeader.h"
#include "features/dashboard/DashboardScreen.h"

#include "uikit/AppDialog.h"
#include "fixtures/DialogOnScreen.h"
#include "uikit/TopToast.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <set>
#include "TestPaths.h"
#include "fixtures/PosTestSupport.h"

using namespace velmora::pos;
using namespace velmora::uikit;

using namespace std::chrono_literals;

namespace {

// The first flag brings the stock, reports and expenses cards, the second one the settings card;
// the three helpers cover the combinations the tests need.
DashboardSession owner(std::optional<QString> name = QStringLiteral("Aysel"))
{
    return {std::move(name), true, true};
}
DashboardSession manager(std::optional<QString> name = QStringLiteral("Aysel"))
{
    return {std::move(name), true, false};
}
DashboardSession staff(std::optional<QString> name = QStringLiteral("Murad"))
{
    return {std::move(name), false};
}

using postest::toastText;

// Waits (at most 2 s, the machine may be busy) until the card's transition ends at `target`.
bool settlesAt(const ModuleCard *card, qreal target)
{
    QElapsedTimer clock;
    clock.start();
    // The exact comparison relies on the animation ending precisely on 0.0 or 1.0. The loop spins
    // the event loop, without which the animation would not advance.
    while (card->hoverProgress() != target && clock.elapsed() < 2000)
        QTest::qWait(10);
    return card->hoverProgress() == target;
}

// Clicks the middle of the widget, so cards and dialog buttons can be clicked the same way at any
// size.
void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Owns the screen under test and everything its actions write to. The lambdas capture the fixture,
// so a pending pick must finish before the test ends.
class DashboardScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps a toast up long enough for the checks that read its text after a wait.
        TopToast::setDisplayDuration(5000ms);
        inputs = new FakeDashboardInputs;
        DashboardActions actions;
        actions.push = [this](const QString &location) { pushed << location; };
        // Returns the member at the time of the call, so a test may set kdsPath after the screen
        // has been built.
        actions.kdsProgramPath = [this] { return kdsPath; };
        actions.startProgram = [this](const QString &program) {
            started << program;
            // Records the attempt before it reports success or failure, so a failed start is
            // counted as well.
            return startSucceeds;
        };
        actions.pickCustomer = [this](QWidget *) { return pick(); };
        actions.setCartCustomer = [this](const CustomerEntity &c) {
            cartCustomers << c.fullName();
        };
        screen = new DashboardScreen(inputs, actions);
        screen->resize(1366, 768);
        screen->show();
        // Lets the pending show and layout events run, so that cards have their place before a
        // test clicks them.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // May be null when a test has deleted the screen itself; delete then does nothing. The
        // dialog is looked up afterwards, so one that is still open does not reach the next test.
        delete screen;
        if (QPointer<AppDialog> d = visibleDialog())
            delete d.data();
        QApplication::processEvents();
    }

    // Stands in for the customer picker. It counts the opening first and then, if a delay is set,
    // suspends, which gives a test time to remove the screen before the answer arrives.
    QCoro::Task<std::optional<CustomerEntity>> pick()
    {
        ++pickerOpened;
        if (pickerDelay > 0ms)
            co_await QCoro::sleepFor(pickerDelay);
        co_return pickerAnswer;
    }

    QStringList titles() const
    {
        QStringList list;
        for (ModuleCard *card : screen->cards())
            list << card->module().title;
        return list;
    }
    // Look the card up again after a change of session or language instead of keeping the pointer,
    // because the cards are rebuilt. Returns nullptr when no card has that title in the current
    // language.
    ModuleCard *cardTitled(const QString &title) const
    {
        for (ModuleCard *card : screen->cards()) {
            if (card->module().title == title)
                return card;
        }
        return nullptr;
    }

    FakeDashboardInputs *inputs = nullptr;
    DashboardScreen *screen = nullptr;
    QStringList pushed;
    QStringList started;
    QStringList cartCustomers;
    QString kdsPath;
    bool startSucceeds = true;
    int pickerOpened = 0;
    std::chrono::milliseconds pickerDelay{0};
    // Left at nullopt it means the picker was closed without a choice.
    std::optional<CustomerEntity> pickerAnswer;
};

CustomerEntity customer(const QString &name)
{
    return CustomerEntity(CustomerEntity::Data{.id = QStringLiteral("c-1"),
                                               .tenantId = QStringLiteral("t-1"),
                                               .fullName = name,
                                               .loyaltyPoints = 120});
}

} // namespace

TEST_F(DashboardScreenTest, OwnersSeeNineCardsManagersEightOtherRolesFiveInTableOrder)
{
    inputs->setSession(owner());
    EXPECT_EQ(titles(),
              QStringList({"POS", "Open tables", "KDS", "Customers", "Inventory (Stock)", "Reports",
                           "Xərclər", "History", "Settings"}));
    // The settings are for owners and administrators only.
    inputs->setSession(manager());
    EXPECT_EQ(titles(),
              QStringList({"POS", "Open tables", "KDS", "Customers", "Inventory (Stock)", "Reports",
                           "Xərclər", "History"}));

    // A role change rebuilds the cards at once.
    inputs->setSession(staff());
    // Staff lose the three management cards, and the order of the remaining ones stays the same.
    EXPECT_EQ(titles(), QStringList({"POS", "Open tables", "KDS", "Customers", "History"}));
    int shown = 0;
    // Searches the widget tree instead of cards(), so that cards left over from the previous
    // session would be counted if they were still visible.
    for (ModuleCard *card : screen->findChildren<ModuleCard *>())
        shown += card->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 5); // the manager's cards are gone from the page at once

    // A session without a name or a role still gets the five basic cards.
    inputs->setSession(DashboardSession{std::nullopt, false});
    EXPECT_EQ(screen->cards().size(), 5);
}

TEST_F(DashboardScreenTest, EachCardOpensItsPageOnTopOfTheLauncher)
{
    inputs->setSession(owner());
    // KDS and Customers are absent because a click on them does more than open a page; they have
    // tests of their own below.
    const QList<std::pair<QString, QString>> routes{
            {"POS", "/pos"},
            {"Open tables", "/orders/open"},
            {"Inventory (Stock)", "/settings/inventory"},
            {"Reports", "/reports"},
            {"Xərclər", "/expenses"},
            {"History", "/orders/history"},
            {"Settings", "/settings"},
    };
    for (const auto &[title, route] : routes) {
        // Cleared for each card, so the comparison also shows that one click opens one page.
        pushed.clear();
        ModuleCard *card = cardTitled(title);
        ASSERT_TRUE(card) << title.toStdString();
        click(card);
        EXPECT_EQ(pushed, QStringList{route}) << title.toStdString();
    }
}

TEST_F(DashboardScreenTest, CountsFollowTheOpenOrdersAndTheLowStockList)
{
    inputs->setSession(manager());
    // Finds the card anew on each call, so the text read belongs to the card now on the page.
    auto meta = [this](const QString &title) { return cardTitled(title)->module().meta; };

    EXPECT_EQ(meta("Open tables"), "None");
    EXPECT_EQ(meta("Inventory (Stock)"), "Stable");

    inputs->setOpenOrders(3);
    inputs->setLowStock(2);
    EXPECT_EQ(meta("Open tables"), "3 open");
    EXPECT_EQ(meta("Inventory (Stock)"), "2 low stock");

    // The counts set before stay in force; the titles and the texts around the numbers change,
    // which is why the lookups use the new titles.
    inputs->setLanguage(QStringLiteral("az"));
    EXPECT_EQ(cardTitled("Açıq Masalar")->module().meta, "3 açıq");
    EXPECT_EQ(cardTitled("Anbar (Stok)")->module().meta, "2 az qalıq");

    // Zero has wording of its own instead of "0 açıq" or "0 az qalıq".
    inputs->setOpenOrders(0);
    inputs->setLowStock(0);
    EXPECT_EQ(cardTitled("Açıq Masalar")->module().meta, "Yoxdur");
    EXPECT_EQ(cardTitled("Anbar (Stok)")->module().meta, "Stabil");
}

TEST_F(DashboardScreenTest, TheExpensesCardKeepsItsAzerbaijaniTextsInEveryLanguage)
{
    inputs->setSession(manager());
    for (const char *language : {"az", "ru", "en", "tr"}) {
        inputs->setLanguage(QString::fromLatin1(language));
        // Taken by position, the seventh of a manager's eight cards, so that the title itself can
        // be checked. The reference lasts for one round of the loop, as the next language may
        // replace the card.
        const ModuleCard::Module &expenses = screen->cards().at(6)->module();
        EXPECT_EQ(expenses.title, "Xərclər") << language;
        EXPECT_EQ(expenses.description, "Kirayə, kommunal, xırda alışlar") << language;
        EXPECT_EQ(expenses.meta, "Sübut şəkli ilə") << language;
    }
}

TEST_F(DashboardScreenTest, HeaderShowsTitleDateChipAndTheUsersInitial)
{
    // The leading spaces are skipped and the letter is made upper case, giving "A".
    inputs->setSession(manager(QStringLiteral("  ali")));
    DashboardHeader *header = screen->header();
    EXPECT_EQ(header->title(), "Main menu");
    EXPECT_TRUE(header->subtitle().startsWith("Restaurant management system · "))
            << header->subtitle().toStdString();
    EXPECT_TRUE(header->subtitle().endsWith(launcherDate(QDate::currentDate())));
    EXPECT_EQ(header->chip()->text(), "Shift is open");
    EXPECT_EQ(header->avatar()->letter(), "A");

    // A name that is present but blank gives "?", and so does a null QString inside the optional;
    // a missing name gives "U". The last pair checks upper case outside ASCII.
    const QList<std::pair<std::optional<QString>, QString>> cases{{QStringLiteral("   "), "?"},
                                                                  {QString(), "?"},
                                                                  {std::nullopt, "U"},
                                                                  {QStringLiteral("əli"), "Ə"}};
    for (const auto &[name, letter] : cases) {
        inputs->setSession(staff(name));
        EXPECT_EQ(header->avatar()->letter(), letter) << name.value_or("<none>").toStdString();
    }
}

TEST(LauncherDate, UsesAzerbaijaniNamesWhateverTheLanguage)
{
    // 3 June 2024 was a Monday.
    EXPECT_EQ(launcherDate(QDate(2024, 6, 3)), "bazar ertəsi, 3 iyun");
}

TEST_F(DashboardScreenTest, ColumnsFollowThePageWidth)
{
    inputs->setSession(manager());
    // Both sides of each limit are tried: 599 and 600 for the step from one to two columns, 1023
    // and 1024 for the step from two to four.
    const QList<std::pair<int, int>> cases{{599, 1}, {600, 2}, {1023, 2}, {1024, 4}, {1366, 4}};
    for (const auto &[width, columns] : cases) {
        EXPECT_EQ(DashboardScreen::columnsFor(width), columns) << width;
        screen->resize(width, 768);
        // The resize has to be worked through before the positions of the cards can be read.
        QApplication::processEvents();
        EXPECT_EQ(screen->columnCount(), columns) << width;
        // The laid-out grid agrees: that many distinct card columns, each card
        // with the ratio of its column count and 28 pixels from the edges.
        std::set<int> lefts;
        for (ModuleCard *card : screen->cards())
            lefts.insert(card->x());
        EXPECT_EQ(int(lefts.size()), columns) << width;
        const QRectF first = screen->cards().first()->cardRect();
        // The tolerance absorbs the rounding of card sizes to whole pixels.
        EXPECT_NEAR(first.width() / first.height(), DashboardScreen::cardAspectFor(columns), 0.02)
                << width;
        EXPECT_EQ(*lefts.begin(), 28) << width;
        // The last card of the first row. A manager's eight cards fill even a row of four, so its
        // right edge shows the right margin: at width 1024 it should be 996, give or take a pixel.
        const ModuleCard *last = screen->cards().at(columns - 1);
        EXPECT_NEAR(last->x() + last->width(), width - 28, 1) << width;
    }
}

TEST_F(DashboardScreenTest, HoverLiftsTheCardAndLeavingSettlesItBack)
{
    ModuleCard *card = screen->cards().first();
    // The event is sent straight to the card, so the test does not move the real pointer.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(card, &enter);
    EXPECT_TRUE(card->hovered());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(settlesAt(card, 1.0));
    // The 20 ms allow for timers that fire slightly early.
    EXPECT_GE(clock.elapsed(), ModuleCard::kAnimationMs - 20); // animated, not a jump
    EXPECT_DOUBLE_EQ(card->cardRect().top(), 0.0);             // lifted by the whole band

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
    EXPECT_FALSE(card->hovered());
    ASSERT_TRUE(settlesAt(card, 0.0));
    // At rest the card sits kLift below the top of its widget; that strip is the room it rises
    // into on hover.
    EXPECT_DOUBLE_EQ(card->cardRect().top(), ModuleCard::kLift);
}

TEST_F(DashboardScreenTest, KdsStartsTheProgramEveryClickAndShowsTheToast)
{
    QTemporaryDir dir;
    kdsPath = dir.filePath(QStringLiteral("velmora_kds"));
    QFile program(kdsPath);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    // The execute permission is what makes the file usable; the next test shows that a file
    // without it is turned down. The script itself is not run, as startProgram just records the
    // path.
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ModuleCard *kds = cardTitled("KDS");
    click(kds);
    click(kds);
    // Two clicks give two starts; the first one does not block the second.
    EXPECT_EQ(started, QStringList({kdsPath, kdsPath}));
    EXPECT_EQ(toastText(), "✓ KDS is opening...");
    EXPECT_FALSE(visibleDialog());
}

TEST_F(DashboardScreenTest, KdsMissingUnusableOrFailingToStartShowsTheNotInstalledDialog)
{
    QTemporaryDir dir;
    const QString notExecutable = dir.filePath(QStringLiteral("plain"));
    QFile plain(notExecutable);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString executable = dir.filePath(QStringLiteral("velmora_kds"));
    // Same empty content as the plain file, so the permission is the difference between the two
    // cases.
    QFile::copy(notExecutable, executable);
    QFile(executable).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    struct Case
    {
        const char *name;
        QString path;
        bool startSucceeds;
        int expectedStarts;
    };
    // The first four paths are turned down before any start is tried. The last one passes those
    // checks and fails in startProgram, hence its single start.
    const QList<Case> cases{
            {"missing file", dir.filePath(QStringLiteral("absent")), true, 0},
            {"no path configured", QString(), true, 0},
            {"a folder", dir.path(), true, 0},
            {"not executable", notExecutable, true, 0},
            {"start fails", executable, false, 1},
    };
    for (const Case &c : cases) {
        started.clear();
        kdsPath = c.path;
        startSucceeds = c.startSucceeds;
        // Puts a known text in the toast, so that a success message would replace it and be
        // noticed below.
        TopToast::showSnack(screen, SnackBar{.content = QStringLiteral("-")});
        click(cardTitled("KDS"));
        QTest::qWait(50);
        // QPointer turns null when the dialog is destroyed, so the wait after closing can test it
        // without touching a dead object.
        QPointer<AppDialog> dialog = visibleDialog();
        ASSERT_TRUE(dialog) << c.name;
        auto *title = dialog->findChild<QLabel *>(QStringLiteral("kdsNotInstalledTitle"));
        ASSERT_TRUE(title) << c.name;
        EXPECT_EQ(title->text(), "KDS is not installed") << c.name;
        EXPECT_EQ(
                dialog->findChild<QLabel *>(QStringLiteral("kdsNotInstalledBody"))->text(),
                "The Kitchen Display system is not installed or is open on the kitchen computer.");
        EXPECT_EQ(started.size(), c.expectedStarts) << c.name;
        EXPECT_EQ(toastText(), "-") << c.name; // no success toast

        auto *close = dialog->findChild<QPushButton *>(QStringLiteral("kdsNotInstalledClose"));
        ASSERT_TRUE(close);
        EXPECT_EQ(close->text(), "Close");
        click(close);
        // The dialog must be gone before the next round, or visibleDialog() could return the old
        // one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 3000))
                << c.name;
    }
}

TEST_F(DashboardScreenTest, PickedCustomerGoesToTheCartThenTheSellingScreenOpens)
{
    pickerAnswer = customer(QStringLiteral("Leyla Həsənova"));
    click(cardTitled("Customers"));
    // The pick is a coroutine, so the event loop gets a moment to carry the click through to the
    // cart and the page change.
    QTest::qWait(20);
    EXPECT_EQ(pickerOpened, 1);
    EXPECT_EQ(cartCustomers, QStringList{"Leyla Həsənova"});
    EXPECT_EQ(toastText(), "✓ Customer selected: Leyla Həsənova");
    EXPECT_EQ(pushed, QStringList{"/pos"});
}

TEST_F(DashboardScreenTest, ClosingThePickerWithoutAChoiceChangesNothing)
{
    // No answer means no cart customer and no page change, although the picker did open.
    pickerAnswer.reset();
    click(cardTitled("Customers"));
    QTest::qWait(20);
    EXPECT_EQ(pickerOpened, 1);
    EXPECT_TRUE(cartCustomers.isEmpty());
    EXPECT_TRUE(pushed.isEmpty());
}

TEST_F(DashboardScreenTest, APickArrivingAfterTheLauncherWentAwayIsDropped)
{
    pickerAnswer = customer(QStringLiteral("Leyla"));
    pickerDelay = 100ms;
    click(cardTitled("Customers"));
    // The pick is still asleep at this point: the delay is 100 ms and no time has been given to
    // the event loop.
    delete screen;
    // Keeps TearDown from deleting the screen a second time.
    screen = nullptr;
    // Longer than the delay, so the answer arrives while the fixture it is read from still exists.
    // The empty lists below then show that the answer was ignored, not that it was still on its
    // way.
    QTest::qWait(200);
    EXPECT_EQ(pickerOpened, 1);
    EXPECT_TRUE(cartCustomers.isEmpty());
    EXPECT_TRUE(pushed.isEmpty());
}

TEST_F(DashboardScreenTest, RendersTheLauncherForPeopleToLookAt)
{
    inputs->setSession(manager(QStringLiteral("Aysel")));
    inputs->setLanguage(QStringLiteral("az"));
    inputs->setOpenOrders(3);
    inputs->setLowStock(2);
    screen->resize(1366, 768);
    QApplication::processEvents();
    // One card hovered, to see the lifted state.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(screen->cards().at(1), &enter);
    // The picture should show the card at the top of its lift, not on the way there.
    settlesAt(screen->cards().at(1), 1.0);

    // Saving an image does not create missing folders, so the folder has to exist first.
    QDir().mkpath(testOutputDir());
    const QString file = testOutputPath(QStringLiteral("dashboard_1366x768.png"));
    ASSERT_TRUE(screen->grab().save(file));

    inputs->setSession(staff(QStringLiteral("Murad")));
    // A width of 800 falls in the two-column range, so this picture shows the five staff cards in
    // three rows.
    screen->resize(800, 768);
    QApplication::processEvents();
    ASSERT_TRUE(
            screen->grab().save(testOutputPath(QStringLiteral("dashboard_cashier_800x768.png"))));
}
