// The board, the table sheet and the order detail as widgets over a store of
// their own, with the pulls, prints, moves and payments the test holds.
#include "fixtures/DialogOnScreen.h"

#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OccupiedTable.h"
#include "core/orders/OpenOrdersFeed.h"
#include "core/orders/TablesFeed.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/ops.h"
#include "features/orders/OpenOrdersScreen.h"
#include "features/orders/OrderDetailDialog.h"
#include "features/orders/TableOrdersDialog.h"
#include "uikit/AppDialog.h"
#include "uikit/TopToast.h"
#include "uikit/ThemeApplication.h"

#include "TaskWait.h"
#include "TestPaths.h"

#include <QCoroSignal>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Every table, order and snapshot that these tests build carries this one tenant id.
const QString kWidgetTenant = QStringLiteral("tnt_demo_0001");

// A gate a held task waits at until the test opens it.
class Gate
{
public:
    // The caller suspends here until the timer fires, but a task that arrives after open() goes
    // straight through. One gate can therefore be passed both before and after it is opened.
    QCoro::Task<> passed()
    {
        if (!m_open)
            co_await qCoro(&m_timer, &QTimer::timeout);
    }
    void open()
    {
        // Set before the timer starts: the timer fires once, so a task arriving after that would
        // wait for a timeout that never comes if it looked only at the timer.
        m_open = true;
        m_timer.setSingleShot(true);
        // A zero timer fires from the event loop and not inside open(). Held tasks resume only
        // when the test next turns the loop, so each open() is followed by a wait.
        m_timer.start(0);
    }

private:
    QTimer m_timer;
    bool m_open = false;
};

// Each test gets its own database file in a temporary directory, three feeds over it and a real
// window as the parent for boards and dialogs. The tests write rows straight into the database and
// let the feeds pick them up through the event loop.
class BoardWidgets : public ::testing::Test
{
protected:
    // The order follows the references: the two base feeds take the database, and the occupied
    // feed takes the two base feeds.
    void SetUp() override
    {
        // The tests compare displayed texts in English, such as "Remaining: 7.50 ₼", so the
        // language is fixed before any widget is built.
        translationsProvider().setLanguage(QStringLiteral("en"));
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("velmora.sqlite")));
        openOrders = std::make_unique<OpenOrdersFeed>(*db);
        tables = std::make_unique<TablesFeed>(*db);
        occupied = std::make_unique<OccupiedTablesFeed>(*openOrders, *tables);
        window.resize(1366, 768);
        window.show();
    }
    // Widgets go first, then the feeds in the reverse of their construction order, then the
    // database they read.
    void TearDown() override
    {
        // The sheets were handed raw pointers to the feeds, so a dialog still open at the end of a
        // test has to be deleted before the feeds are reset.
        for (QWidget *w : window.findChildren<AppDialog *>())
            delete w;
        occupied.reset();
        tables.reset();
        openOrders.reset();
        db.reset();
        // The provider is shared by the whole process, so English must not leak into tests that
        // run after this fixture.
        translationsProvider().setLanguage(QStringLiteral("az"));
    }

    // Returns once the insert has been waited for. The feeds may still show the old rows at that
    // point, so a test adds its tables and then waits on the feed's state.
    void addTable(const QString &id, const QString &number, const QString &floor,
                  const QString &status = QStringLiteral("OCCUPIED"))
    {
        waitOrThrow(db->restaurantTables().insert(RestaurantTablesCompanion::insert(
                id, kWidgetTenant, number, {.floor = floor, .status = status})));
    }
    // The order's age is set through minutesAgo, which drives the badge on a card and the oldest
    // first order. No status is given, so the row takes whatever the table defines for a missing
    // one.
    void addOrder(const QString &id, std::optional<QString> tableId, double total, double paid,
                  int minutesAgo = 5, const QString &type = QStringLiteral("DINE_IN"))
    {
        // The opening time is moved back from the present moment: 125 minutes becomes -7500
        // seconds, which a card later shows as "2h 5m".
        waitOrThrow(db->orders().insert(OrdersCompanion::insert(
                id, kWidgetTenant, type,
                {.tableId = tableId,
                 .totalAmount = total,
                 .paidAmount = paid,
                 .openedAt = QDateTime::currentDateTime().addSecs(-60 * minutesAgo)})));
    }
    // Turns the event loop until both feeds have delivered a first result, and returns false on
    // timeout. That result may be empty or predate the last insert, so tests that need rows wait
    // for the exact counts as well.
    bool settled()
    {
        return QTest::qWaitFor(
                [&] { return occupied->state().hasData() && openOrders->state().hasData(); });
    }

    // Declared first and so destroyed last, after everything that could hold the database file
    // open.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<OpenOrdersFeed> openOrders;
    std::unique_ptr<TablesFeed> tables;
    std::unique_ptr<OccupiedTablesFeed> occupied;
    // Declared last, so that it and its remaining child widgets are destroyed before the other
    // members.
    QWidget window;
};

// Both halves hold a pull at a gate, which makes the moment of overlap exact: first two more
// presses arrive during the pull, then the board itself is deleted during one.
TEST_F(BoardWidgets, RefreshPressedTwicePullsOnceAndABoardClosedMidPullIsLeftAlone)
{
    ASSERT_TRUE(settled());
    // The test keeps its own share of the gate, so the gate outlives a suspended pull even when
    // the board holding the callback is gone.
    auto gate = std::make_shared<Gate>();
    int pulls = 0;
    OpenOrdersSources sources{.openOrders = openOrders.get(),
                              .occupiedTables = occupied.get(),
                              .refresh = [&pulls, gate]() -> QCoro::Task<> {
                                  ++pulls;
                                  co_await gate->passed();
                              }};
    // The guarded pointer turns null when the board is deleted, which the end of the test reads.
    QPointer<OpenOrdersScreen> board = new OpenOrdersScreen(sources, &window);
    board->show();
    // The first frame, then the pull.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulls == 1; }));
    // The pull is still suspended at the gate here, so the syncing state must already be visible
    // from outside.
    EXPECT_TRUE(board->isSyncing());
    auto *refresh = board->findChild<QToolButton *>(QStringLiteral("openOrdersRefresh"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_FALSE(refresh->isVisible()) << "the spinner stands in for the button";
    // Both presses fall inside the first pull. The counter is raised before the wait at the gate,
    // so a second pull would show at once as 2.
    board->refresh();
    board->refresh();
    EXPECT_EQ(pulls, 1);
    gate->open();
    // Opening the gate only arms its timer; the loop has to turn before the pull can finish and
    // the button can come back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board->isSyncing(); }));
    EXPECT_TRUE(refresh->isVisible());

    // Closed while its pull runs: the pull ends without touching the board.
    auto held = std::make_shared<Gate>();
    // The callback is replaced before the second board is built, because a board receives its
    // sources at construction. The counter carries on from 1, so the second board's own pull
    // brings it to 2.
    sources.refresh = [&pulls, held]() -> QCoro::Task<> {
        ++pulls;
        co_await held->passed();
    };
    delete board;
    board = new OpenOrdersScreen(sources, &window);
    // This board is never shown, and its first pull is still expected to start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulls == 2; }));
    delete board;
    // The pull resumes only now, with its board already deleted. The short wait gives it the loop
    // turns it needs, so a touch on the deleted board would happen inside this test.
    held->open();
    QTest::qWait(10);
    EXPECT_TRUE(board.isNull());
}

// The rows are chosen so that each rule has one case: an untrimmed floor name, an empty one, an
// overpaid order, a takeaway and a dine-in order without a table.
TEST_F(BoardWidgets, TheBoardGroupsFloorsCountsAndShowsTheStrip)
{
    addTable("t-1", "1", "Terrace");
    addTable("t-10", "10", " Bar ");
    addTable("t-2", "2", "");
    addOrder("a", QStringLiteral("t-1"), 12.5, 5, 125);
    // Paid 14 on a total of 10, so this order's remainder is -4.00.
    addOrder("b", QStringLiteral("t-10"), 10, 14);
    addOrder("c", QStringLiteral("t-2"), 8, 0);
    addOrder("takeaway1", std::nullopt, 4, 0, 5, QStringLiteral("TAKEAWAY"));
    // A dine-in order sent before a table was chosen sits at no card: the strip
    // shows it, oldest first.
    addOrder("lost", std::nullopt, 99, 0, 20);
    ASSERT_TRUE(settled());
    // The first results of the feeds may have been read before the last insert. The board is
    // inspected right after it is shown, so all three tables and five orders have to be in the
    // feeds first.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return occupied->state().value.size() == 3 && openOrders->state().value.size() == 5;
    }));
    OpenOrdersScreen board({.openOrders = openOrders.get(),
                            .occupiedTables = occupied.get(),
                            .refresh = []() -> QCoro::Task<> { co_return; }},
                           &window);
    board.resize(1366, 700);
    board.show();
    // The headers are read in child order. Names appear trimmed, " Bar " as "Bar", and the table
    // with an empty floor is put under "Other area".
    QStringList floors;
    for (QWidget *header : board.findChildren<QWidget *>(QStringLiteral("floorHeader")))
        floors << header->property("floor").toString();
    EXPECT_EQ(floors, QStringList({"Bar", "Other area", "Terrace"}));
    auto *unpaid = board.findChild<QLabel *>(QStringLiteral("summaryUnpaidValue"));
    ASSERT_NE(unpaid, nullptr);
    // The overpaid order lowers the sum instead of counting as zero, giving 11.50 rather than
    // 15.50. The 4.00 of the takeaway and the 99.00 of the order without a table are left out.
    EXPECT_EQ(unpaid->text(), QStringLiteral("11.50 ₼")) << "7.50 - 4.00 + 8.00";
    EXPECT_EQ(board.findChild<QLabel *>(QStringLiteral("summaryTablesValue"))->text(),
              QStringLiteral("3"));
    // Two orders are in the strip: the takeaway and the dine-in order that has no table.
    EXPECT_EQ(board.findChild<QLabel *>(QStringLiteral("stripHeading"))->text(),
              QStringLiteral("TAKEAWAY / DELIVERY (2)"));
    QStringList references;
    for (QLabel *reference : board.findChildren<QLabel *>(QStringLiteral("stripReference")))
        references << reference->text();
    // A reference is the first six characters of the id in capitals, so "takeaway1" becomes
    // "#TAKEAW", while the shorter "lost" is used whole. The order opened 20 minutes ago precedes
    // the one opened 5 minutes ago.
    EXPECT_EQ(references, QStringList({"#LOST", "#TAKEAW"}));
    QWidget *terrace = board.findChild<QWidget *>(QStringLiteral("tableCard-t-1"));
    ASSERT_NE(terrace, nullptr);
    EXPECT_EQ(terrace->property("badge").toString(), QStringLiteral("2h 5m"));
    // The order on this table is only five minutes old, and its card carries an empty badge.
    EXPECT_EQ(board.findChild<QWidget *>(QStringLiteral("tableCard-t-10"))->property("badge"),
              QString());
}

// One table holds a settled order and a newer one with 7.50 left, so "first unpaid" must skip the
// older order.
TEST_F(BoardWidgets, TheSheetPaysTheFirstUnpaidOrderAndPrintsEachReceiptOnce)
{
    addTable("t-5", "5", "Salon");
    addOrder("old", QStringLiteral("t-5"), 10, 10, 30);
    addOrder("new", QStringLiteral("t-5"), 12.5, 5, 10);
    ASSERT_TRUE(settled());
    // Two orders on the same table make a single entry in the occupied feed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return occupied->state().value.size() == 1; }));
    auto gate = std::make_shared<Gate>();
    int printRuns = 0;
    QStringList opened;
    TableOrdersDialog::show(
            &window, QStringLiteral("t-5"),
            TableSheetSources{
                    .occupiedTables = occupied.get(),
                    .tables = tables.get(),
                    .auth = [] { return AuthState(); },
                    .lines = [](QString) -> QCoro::Task<QList<OrderItemEntity>> {
                        co_return QList<OrderItemEntity>{};
                    },
                    .reprintAll = [&printRuns, gate](QList<QString> ids) -> QCoro::Task<int> {
                        // Counted before the gate, so a second run would be noticed even while the
                        // first is still held.
                        ++printRuns;
                        co_await gate->passed();
                        // The answer is the number of orders that were asked for, as if each
                        // receipt had been printed.
                        co_return int(ids.size());
                    },
                    .openOrder = [&opened](QWidget *, const QString &id) { opened << id; }});
    AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("tableOrdersDialog"));
    ASSERT_NE(dialog, nullptr);
    auto *sheet = qobject_cast<TableOrdersDialog *>(dialog->content());
    // Looked up afresh on each call, because the label does not have to exist yet when the sheet
    // first appears.
    auto remainder = [&] {
        return sheet->findChild<QLabel *>(QStringLiteral("sheetOrderRemainder"));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return remainder() != nullptr; }));
    // 12.50 less the 5.00 already paid.
    EXPECT_EQ(remainder()->text(), QStringLiteral("Remaining: 7.50 ₼"));

    // The second call arrives while the first run waits at the gate and must be dropped, not
    // queued: the count is still 1 after the sheet stops being busy.
    sheet->printAll();
    sheet->printAll();
    EXPECT_TRUE(sheet->isBusy());
    gate->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isBusy(); }));
    EXPECT_EQ(printRuns, 1);

    // The sheet hands over the id of "new" and closes itself. Both are checked without turning the
    // event loop, since a closed dialog can be deleted as soon as the loop runs.
    sheet->payFirstUnpaid();
    EXPECT_EQ(opened, QStringList{"new"});
    EXPECT_TRUE(sheet->isClosed());
}

// Three orders are needed to tell a stop from a skip: the first moves, the second fails, and the
// third must not be tried.
TEST_F(BoardWidgets, AMoveWhoseSecondOrderFailsKeepsTheSheetOpen)
{
    addTable("t-5", "5", "Salon");
    // The only free table, and so the only possible target of the move.
    addTable("t-9", "9", "Salon", QStringLiteral("FREE"));
    addOrder("a", QStringLiteral("t-5"), 10, 0, 30);
    addOrder("b", QStringLiteral("t-5"), 10, 0, 20);
    addOrder("c", QStringLiteral("t-5"), 10, 0, 10);
    ASSERT_TRUE(settled());
    // settled() does not look at the tables feed, and the sheet takes its free tables from there,
    // so both rows are awaited here.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return occupied->state().value.size() == 1 && tables->state().value.size() == 2;
    }));
    QStringList moved;
    TableOrdersDialog::show(
            &window, QStringLiteral("t-5"),
            TableSheetSources{
                    .occupiedTables = occupied.get(),
                    .tables = tables.get(),
                    .auth = [] { return AuthState(); },
                    .transfer = [&moved](QString orderId,
                                         QString tableId) -> QCoro::Task<Result<OrderEntity>> {
                        // The orders have ages of 30, 20 and 10 minutes, and "a" is moved before
                        // "b". The failure therefore comes in the middle of the run.
                        if (orderId == QStringLiteral("b"))
                            co_return Failure{FailureKind::unexpected, QStringLiteral("disk full")};
                        // Written only on success, so the list shows exactly the orders that were
                        // moved.
                        moved << orderId + QStringLiteral("→") + tableId;
                        co_return OrderEntity(OrderEntity::Data{.id = orderId});
                    },
                    .pickTable =
                            [](QWidget *, QList<RestaurantTableEntity> free,
                               std::function<void(std::optional<RestaurantTableEntity>)> done) {
                                // The occupied table must not be offered. A failed assertion
                                // leaves only this lambda, and then done is not called and no move
                                // starts.
                                ASSERT_EQ(free.size(), 1);
                                done(free.first());
                            }});
    AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("tableOrdersDialog"));
    ASSERT_NE(dialog, nullptr);
    auto *sheet = qobject_cast<TableOrdersDialog *>(dialog->content());
    sheet->moveTable();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isBusy(); }));
    // "a" stays moved although the run failed, as nothing moves it back, and "c" is absent because
    // the run ended at "b".
    EXPECT_EQ(moved, QStringList{"a→t-9"}) << "the run stops at the failure";
    EXPECT_FALSE(sheet->isClosed());
    ASSERT_TRUE(QTest::qWaitFor([] { return TopToast::current() != nullptr; }));
    auto *toast = TopToast::current()->findChild<QLabel *>(QStringLiteral("TopToastContent"));
    ASSERT_NE(toast, nullptr);
    // The message of the failure is shown to the user after the translated beginning of the text.
    EXPECT_EQ(toast->text(), QStringLiteral("Move failed: disk full"));
}

// The sheet lies over another dialog, so a second close request that hit whichever dialog is on
// top would close the wrong one.
TEST_F(BoardWidgets, TheSheetClosesOnceWhenTheTablesLastOrderIsPaidElsewhere)
{
    addTable("t-5", "5", "Salon");
    addOrder("a", QStringLiteral("t-5"), 10, 0, 30);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return occupied->state().value.size() == 1; }));
    // Shared: the dialog beneath answers once more when the fixture tears it down.
    auto finished = std::make_shared<int>(0);
    // A plain dialog stands beneath the sheet. Its callback counts how often it finishes, which
    // must be zero while the test runs.
    AppDialog *board = openAppDialog([](AppDialog &) -> QWidget * { return new QWidget; }, &window,
                                     [finished](std::optional<QVariant>) { ++*finished; });
    TableOrdersDialog::show(&window, QStringLiteral("t-5"),
                            TableSheetSources{.occupiedTables = occupied.get(),
                                              .tables = tables.get(),
                                              .auth = [] { return AuthState(); }});
    AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("tableOrdersDialog"));
    ASSERT_NE(dialog, nullptr);
    // Both the sheet and its dialog are expected to vanish during the test, so they are followed
    // by guarded pointers.
    QPointer<TableOrdersDialog> sheet = qobject_cast<TableOrdersDialog *>(dialog->content());
    QPointer<AppDialog> sheetDialog = dialog;
    // Another terminal's payment arrives through the pull.
    waitOrThrow(db->orders().update(
            OrdersCompanion{.status = QStringLiteral("PAID"), .paidAmount = 10.0},
            db->orders().col(QStringLiteral("id")).eq("a")));
    // Nobody presses anything here: the paid order leaves the feed, the table is no longer
    // occupied, and the sheet must close and its dialog be deleted by themselves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetDialog.isNull(); }));
    if (sheet)
        sheet->closeOnce(); // a late action's close
    // Time for a stray close to reach the dialog beneath before the counter is read.
    QTest::qWait(50);
    EXPECT_EQ(*finished, 0) << "the dialog beneath stays open";
    EXPECT_TRUE(board->isVisible());
}

// Two events compete: the feed reports the table empty, which normally closes the sheet, while the
// action that emptied it has not answered yet. The sheet has to wait for the answer so that the
// success message can be shown.
TEST_F(BoardWidgets, FreeingTheTableSaysSoEvenWhenTheTableEmptiesFirst)
{
    addTable("t-5", "5", "Salon");
    addOrder("a", QStringLiteral("t-5"), 10, 0, 30);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return occupied->state().value.size() == 1; }));
    Gate answered;
    AuthState cashier;
    // A cashier is one of the roles that are offered the action.
    cashier.role = QStringLiteral("CASHIER");
    TableOrdersDialog::show(
            &window, QStringLiteral("t-5"),
            TableSheetSources{.occupiedTables = occupied.get(),
                              .tables = tables.get(),
                              .auth = [cashier] { return cashier; },
                              .freeTable = [&](QList<QString>) -> QCoro::Task<FreeTableOutcome> {
                                  // The order is closed here before the answer comes back.
                                  co_await db->orders().update(
                                          OrdersCompanion{.status = QStringLiteral("PAID"),
                                                          .paidAmount = 10.0},
                                          db->orders().col(QStringLiteral("id")).eq("a"));
                                  // The order is already paid in the store at this point, but the
                                  // sheet does not get its answer until the test opens the gate.
                                  co_await answered.passed();
                                  co_return FreeTableOutcome{.freed = 1};
                              },
                              .confirmFree = [](QWidget *, const OccupiedTable &,
                                                std::function<void(bool)> done) { done(true); }});
    AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("tableOrdersDialog"));
    ASSERT_NE(dialog, nullptr);
    QPointer<TableOrdersDialog> sheet = qobject_cast<TableOrdersDialog *>(dialog->content());
    sheet->freeTable();
    // From here on the sheet has the usual reason to close, with its own action still pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return occupied->state().value.isEmpty(); }));
    // Long enough for a closing sheet to be gone.
    (void)QTest::qWaitFor([&] { return sheet.isNull(); }, 1500);
    // When the sheet behaves, the wait above runs its full 1500 ms and its result is ignored,
    // because a timeout is the wanted outcome.
    ASSERT_FALSE(sheet.isNull()) << "the sheet went before its action answered";
    answered.open();
    // Either state counts as closed: the sheet may already be deleted when the condition is next
    // looked at, so the null check has to come first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || sheet->isClosed(); }));
    ASSERT_TRUE(QTest::qWaitFor([] { return TopToast::current() != nullptr; }));
    auto *toast = TopToast::current()->findChild<QLabel *>(QStringLiteral("TopToastContent"));
    ASSERT_NE(toast, nullptr);
    // The message still names table 5, although that table has left the occupied feed by now.
    EXPECT_EQ(toast->text(), t(tr::opsFreeTableDone).arg(QStringLiteral("5")));
}

// The same table is opened once for each role, and only the role in the sign-in state differs
// between the runs.
TEST_F(BoardWidgets, FreeingIsOfferedOnlyToStaffAllowedTo)
{
    addTable("t-5", "5", "Salon");
    addOrder("a", QStringLiteral("t-5"), 10, 0, 30);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return occupied->state().value.size() == 1; }));
    const std::pair<const char *, bool> cases[] = {
            {"CASHIER", true}, {"MANAGER", true}, {"WAITER", false}, {"KITCHEN", false}};
    for (const auto &[role, offered] : cases) {
        SCOPED_TRACE(role);
        AuthState auth;
        auth.role = QString::fromUtf8(role);
        TableOrdersDialog::show(&window, QStringLiteral("t-5"),
                                TableSheetSources{.occupiedTables = occupied.get(),
                                                  .tables = tables.get(),
                                                  .auth = [auth] { return auth; }});
        AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("tableOrdersDialog"));
        ASSERT_NE(dialog, nullptr);
        // The button must be missing altogether for the other roles; a disabled one would fail
        // this check.
        EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("sheetFree")) != nullptr,
                  offered);
        // Removed before the next round, so that the search by name can only find the new sheet.
        delete dialog;
    }
}

// Builds an order with equal subtotal and total and no lines or payments; callers that need those
// fill them in afterwards. The opening time is 11:55 today, just before the noon used for the
// rendered details.
OrderSnapshot snapshotOf(const QString &id, double total, double paid,
                         const QString &status = QStringLiteral("SERVED"))
{
    return OrderSnapshot{OrderEntity(OrderEntity::Data{
                                 .id = id,
                                 .serverId = QStringLiteral("srv-") + id,
                                 .tenantId = kWidgetTenant,
                                 .orderType = QStringLiteral("DINE_IN"),
                                 .status = status,
                                 .subtotal = total,
                                 .totalAmount = total,
                                 .paidAmount = paid,
                                 .openedAt = QDateTime(QDate::currentDate(), QTime(11, 55))}),
                         {},
                         {},
                         {}};
}

// The local order has a total of 20 with 5 paid. Each case gives the server another view of it and
// states how many payment dialogs and pulls must follow from a double press on pay.
TEST_F(BoardWidgets, PayingOpensOneDialogAndNoneForAnOrderPaidElsewhere)
{
    struct Case
    {
        const char *name;
        // Empty when the server gives no answer, in which case payment goes ahead on the local
        // copy.
        std::optional<QJsonObject> server;
        int dialogs;
        int pulls;
    };
    // Only a server amount above the local 5 causes a pull. With 20 paid nothing is left and no
    // dialog opens; with 12 paid the pull comes first and the dialog opens on the remaining 8.
    const Case cases[] = {
            {"no answer", std::nullopt, 1, 0},
            {"server knows the same",
             QJsonObject{{"status", "SERVED"}, {"totalAmount", 20}, {"paidAmount", 5}}, 1, 0},
            {"paid elsewhere",
             QJsonObject{{"status", "PAID"}, {"totalAmount", 20}, {"paidAmount", 20}}, 0, 1},
            {"more paid elsewhere",
             QJsonObject{{"status", "SERVED"}, {"totalAmount", 20}, {"paidAmount", 12}}, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto gate = std::make_shared<Gate>();
        int dialogs = 0;
        int pulls = 0;
        // A value no case expects, so a dialog that never received an order cannot pass by chance.
        double remainderShown = -1;
        double localPaid = 5;
        // Keeps the callback of the payment dialog, so the test decides when that dialog closes.
        std::function<void(std::optional<bool>)> closePayment;
        OrderDetailSources sources{
                .read = [&localPaid](
                                QString id) -> QCoro::Task<Result<std::optional<OrderSnapshot>>> {
                    // Built anew on every read from the current paid amount, so a read after the
                    // pull sees what the pull brought.
                    co_return std::optional<OrderSnapshot>(snapshotOf(id, 20, localPaid));
                },
                .serverOrder = [gate, server = c.server](QString, std::optional<int> timeout)
                        -> QCoro::Task<std::optional<QJsonObject>> {
                    if (timeout) // the pay check waits; the deleted lines do not
                        co_await gate->passed();
                    co_return server;
                },
                .auth =
                        [] {
                            AuthState auth;
                            auth.role = QStringLiteral("CASHIER");
                            return auth;
                        },
                .online = [] { return true; },
                .pullOpenOrders = [&pulls, &localPaid, server = c.server]() -> QCoro::Task<> {
                    ++pulls;
                    // Plays the effect of a pull by taking over the server's amount. It relies on
                    // the server having answered, which holds because the case without an answer
                    // expects no pull.
                    localPaid = server->value("paidAmount").toDouble();
                    co_return;
                },
                .pay =
                        [&](QWidget *, OrderEntity order,
                            std::function<void(std::optional<bool>)> done) {
                            ++dialogs;
                            // Taken from the order that is handed to the payment, which shows
                            // whether it was read again after a pull.
                            remainderShown = order.totalAmount() - order.paidAmount();
                            closePayment = done;
                        }};
        OrderDetailDialog::show(&window, QStringLiteral("o-1"), sources);
        AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("orderDetailDialog"));
        ASSERT_NE(dialog, nullptr);
        auto *detail = qobject_cast<OrderDetailDialog *>(dialog->content());
        // Paying needs the order, and the dialog appears before its first read has finished.
        ASSERT_TRUE(QTest::qWaitFor([&] { return detail->snapshot().has_value(); }));
        detail->pay();
        detail->pay(); // the double press
        // The paying state must begin with the press, not with the server's answer, which is still
        // held at the gate.
        EXPECT_TRUE(detail->isPaying());
        auto *button = detail->findChild<QPushButton *>(QStringLiteral("detailPay"));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled());
        gate->open();
        // The condition below is met as soon as the counts match, so this pause lets a surplus
        // dialog or pull from the second press show up first.
        QTest::qWait(50);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs == c.dialogs && pulls == c.pulls; }));
        if (c.dialogs == 1) {
            // 15 when nothing was pulled, and 8 after the pull that raised the paid amount to 12.
            EXPECT_DOUBLE_EQ(remainderShown, 20 - localPaid);
            EXPECT_TRUE(detail->isPaying()) << "disabled until the payment dialog closes";
            closePayment(false);
        }
        // Without a payment dialog nothing calls the callback, so in the "paid elsewhere" case the
        // detail must leave the paying state by itself.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !detail->isPaying(); }));
        delete dialog;
    }
}

// The board, the sheet, the detail and the table picker at the terminal's
// size, kept under the build's test output for people to look at.
TEST_F(BoardWidgets, RendersAreKeptForReview)
{
    const QString out = testOutputPath(QStringLiteral("screens"));
    ASSERT_TRUE(QDir().mkpath(out));
    // The theme is applied to the whole application before the widgets are built, so the pictures
    // show the themed look.
    applyThemeToApplication(AppTheme::current());
    addTable("t-1", "1", "Terrace");
    addTable("t-2", "2", "Terrace");
    addTable("t-10", "10", "Bar");
    addTable("t-3", "3", "Bar", QStringLiteral("FREE"));
    addOrder("a1b2c3d4", QStringLiteral("t-1"), 24.5, 10, 125);
    addOrder("b", QStringLiteral("t-2"), 12, 0, 40);
    addOrder("c", QStringLiteral("t-10"), 8.5, 0, 5);
    addOrder("takeaway1", std::nullopt, 6, 0, 12, QStringLiteral("TAKEAWAY"));
    addOrder("delivery1", std::nullopt, 18, 0, 30, QStringLiteral("DELIVERY"));
    ASSERT_TRUE(settled());
    // Table 3 is free and has no order, so four tables give three occupied ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return occupied->state().value.size() == 3; }));

    auto *board = new OpenOrdersScreen({.openOrders = openOrders.get(),
                                        .occupiedTables = occupied.get(),
                                        .refresh = []() -> QCoro::Task<> { co_return; }},
                                       &window);
    board->setGeometry(0, 0, 1366, 768);
    board->show();
    // Lets pending layout and loading finish before the window is captured. The dialogs further
    // down are captured through the same window.
    QTest::qWait(100);
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/open_orders_board.png")));

    TableOrdersDialog::show(
            board, QStringLiteral("t-1"),
            TableSheetSources{.occupiedTables = occupied.get(),
                              .tables = tables.get(),
                              .auth =
                                      [] {
                                          AuthState auth;
                                          auth.role = QStringLiteral("CASHIER");
                                          return auth;
                                      },
                              .lines = [](QString orderId) -> QCoro::Task<QList<OrderItemEntity>> {
                                  // One line with a fractional quantity: 1.5 at 10.00 makes 15.00.
                                  co_return QList<OrderItemEntity>{
                                          OrderItemEntity(OrderItemEntity::Data{
                                                  .id = QStringLiteral("l1"),
                                                  .orderId = orderId,
                                                  .productId = QStringLiteral("p"),
                                                  .productName = QStringLiteral("Plov"),
                                                  .quantity = 1.5,
                                                  .unitPrice = 10,
                                                  .totalAmount = 15})};
                              }});
    AppDialog *sheet = dialogOnScreen(3000, QStringLiteral("tableOrdersDialog"));
    ASSERT_NE(sheet, nullptr);
    QTest::qWait(100);
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/open_orders_sheet.png")));
    // Each dialog is deleted before the next one opens, so a picture never shows two of them.
    delete sheet;

    // The picker gets the full list here, occupied tables included, and its answer is ignored
    // because only the picture matters.
    showTablePickerDialog(board, tables->state().value, QStringLiteral("Pick a new table"),
                          QStringLiteral("Cancel"), [](std::optional<RestaurantTableEntity>) {});
    AppDialog *picker = dialogOnScreen(3000, QStringLiteral("tablePickerDialog"));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/open_orders_table_picker.png")));
    delete picker;

    // A fixed hour keeps the clock times and waiting times in the pictures the same from run to
    // run; only the date follows the present day.
    const QDateTime noon(QDate::currentDate(), QTime(12, 0, 0));
    // Makes a line of 2 × 4.00 created the given number of minutes after noon. A sent one went to
    // the kitchen five seconds after that, and an unsent one has no sent time at all.
    auto line = [&](const char *id, const char *name, int minute, bool sent) {
        return OrderItemEntity(OrderItemEntity::Data{
                .id = QString::fromUtf8(id),
                .orderId = QStringLiteral("o"),
                .productId = QStringLiteral("p"),
                .productName = QString::fromUtf8(name),
                .quantity = 2,
                .unitPrice = 4,
                .totalAmount = 8,
                .status = sent ? QStringLiteral("SENT") : QStringLiteral("NEW"),
                .createdAt = noon.addSecs(60 * minute),
                .sentAt = sent ? std::optional<QDateTime>(noon.addSecs(60 * minute + 5))
                               : std::nullopt});
    };
    const struct
    {
        const char *file;
        QString status;
        double paid;
    } details[] = {{"open_orders_detail_batches", QStringLiteral("PREPARING"), 0},
                   {"open_orders_detail_paid", QStringLiteral("PAID"), 24}};
    for (const auto &d : details) {
        OrderSnapshot snapshot = snapshotOf(QStringLiteral("o"), 24, d.paid, d.status);
        // Three lines of 8.00 make the total of 24. The first two share the minute 12:00 and the
        // third belongs to 12:14, which gives two batches; the third is unsent as long as nothing
        // is paid.
        snapshot.lines = {line("l1", "Plov", 0, true), line("l2", "Dolma", 0, true),
                          line("l3", "Çay", 14, d.paid > 0)};
        if (d.paid > 0)
            snapshot.payments = {
                    PaymentEntity(PaymentEntity::Data{.id = QStringLiteral("p1"),
                                                      .orderId = QStringLiteral("o"),
                                                      .method = QStringLiteral("CASH"),
                                                      .amount = 14,
                                                      .paidByName = QStringLiteral("Leyla")}),
                    PaymentEntity(PaymentEntity::Data{.id = QStringLiteral("p2"),
                                                      .orderId = QStringLiteral("o"),
                                                      .method = QStringLiteral("CARD"),
                                                      .amount = 10})};
        // The clock passed in stands at 12:40, so the lines sent at 12:00:05 have been waiting for
        // 39 full minutes. In the paid picture the payments of 14 and 10 add up to the total of
        // 24.
        OrderDetailDialog::show(
                board, QStringLiteral("o"),
                OrderDetailSources{.read = [snapshot](QString)
                                           -> QCoro::Task<Result<std::optional<OrderSnapshot>>> {
                                       co_return std::optional<OrderSnapshot>(snapshot);
                                   },
                                   .auth =
                                           [] {
                                               AuthState auth;
                                               auth.role = QStringLiteral("MANAGER");
                                               return auth;
                                           },
                                   .now = [noon] { return noon.addSecs(40 * 60); }});
        AppDialog *detail = dialogOnScreen(3000, QStringLiteral("orderDetailDialog"));
        ASSERT_NE(detail, nullptr);
        QTest::qWait(100);
        EXPECT_TRUE(window.grab().save(out + QLatin1Char('/') + QString::fromUtf8(d.file)
                                       + QStringLiteral(".png")));
        delete detail;
    }
    // The board was given raw pointers to the feeds, so it goes before the fixture resets them.
    delete board;
}

} // namespace
