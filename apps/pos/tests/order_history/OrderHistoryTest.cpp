// The order history: the day's orders read a page at a time with their
// summary, the rows' labels, the picker's limits and the screen at the
// terminal's size.
#include "core/database/AppDatabase.h"
#include "core/database/DatabaseMigration.h"
#include "orders/SqlValue.h"
#include "core/orders/OrderHistory.h"
#include "core/orders/TablesFeed.h"
#include "theme/AppTheme.h"
#include "features/orders/OrderHistoryRows.h"
#include "features/orders/OrderHistoryScreen.h"
#include "uikit/ThemeApplication.h"

#include "TaskWait.h"
#include "TestPaths.h"

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

const QString kHistoryTenant = QStringLiteral("tnt_demo_0001");
// A fixed day, so the expected bounds and sums don't depend on when the tests run. Only the screen
// test uses the real date.
const QDate kDay(2026, 3, 14);

// Each test gets its own store file in its own temporary folder. The folder is declared before the
// store, so the store is closed first even if a test ends early.
class OrderHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("velmora.sqlite")));
    }
    void TearDown() override { db.reset(); }

    // The status, total and opening time given here overwrite those in more, so more is only for
    // the other columns, such as the table or the tip. A failed insert throws and ends the test.
    void addOrder(const QString &id, const QDateTime &openedAt, const QString &status, double total,
                  OrdersCompanion more = {})
    {
        more.status = status;
        more.totalAmount = total;
        more.openedAt = openedAt;
        waitOrThrow(db->orders().insert(
                OrdersCompanion::insert(id, kHistoryTenant, QStringLiteral("DINE_IN"), more)));
    }
    QStringList ids(const QList<OrderEntity> &orders)
    {
        QStringList list;
        for (const OrderEntity &order : orders)
            list << order.id();
        return list;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
};

} // namespace

// Four orders sit one second apart or less from the bounds: the start belongs to the day and the
// end does not. The order at the next midnight must turn up on the next day, so none is lost or
// listed twice.
TEST_F(OrderHistoryTest, ADayRunsFromItsLocalMidnightToTheNext)
{
    const QDateTime start = kDay.startOfDay();
    const QDateTime next = kDay.addDays(1).startOfDay();
    addOrder("before", start.addSecs(-1), "PAID", 1);
    addOrder("first", start, "PAID", 2);
    addOrder("last", next.addSecs(-1), "OPEN", 3);
    addOrder("next-midnight", next, "PAID", 4);
    const Result<QList<OrderEntity>> today =
            waitOrThrow(readHistoryPage(*db, kDay, HistoryFilter::all, std::nullopt, 100));
    ASSERT_TRUE(today);
    // Newest first: "last" at one second before midnight comes ahead of "first" at the day's
    // start.
    EXPECT_EQ(ids(today.value()), (QStringList{"last", "first"}));
    const Result<QList<OrderEntity>> tomorrow = waitOrThrow(
            readHistoryPage(*db, kDay.addDays(1), HistoryFilter::all, std::nullopt, 100));
    EXPECT_EQ(ids(tomorrow.value()), (QStringList{"next-midnight"}));
    // The bounds are the local midnights, whatever the length of the day.
    const HistoryDay day = HistoryDay::of(kDay);
    EXPECT_EQ(day.end - day.start, start.secsTo(next));
}

TEST_F(OrderHistoryTest, TheSummaryFollowsTheFilter)
{
    const QDateTime noon(kDay, QTime(12, 0));
    addOrder("p1", noon, "PAID", 10.5, {.paidAmount = 13.5, .tipAmount = 3.0});
    addOrder("p2", noon.addSecs(60), "PAID", 4.25);
    addOrder("v1", noon.addSecs(120), "VOID", 7);
    addOrder("o1", noon.addSecs(180), "OPEN", 9);
    addOrder("s1", noon.addSecs(240), "SERVED", 1);
    addOrder("other-day", noon.addDays(-1), "PAID", 100);
    struct Case
    {
        HistoryFilter filter;
        HistorySummary summary;
        QStringList firstPage; // newest first, two at most
    };
    // Under "all", the open and served orders count among the five but in neither the paid nor the
    // voided number. The page of two then holds the newest, s1 at 240 seconds and o1 at 180.
    const Case cases[] = {{HistoryFilter::all, {5, 2, 1, 14.75}, {"s1", "o1"}},
                          {HistoryFilter::paid, {2, 2, 0, 14.75}, {"p2", "p1"}},
                          {HistoryFilter::voided, {1, 0, 1, 0}, {"v1"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.filter));
        const Result<HistorySummary> read = waitOrThrow(readHistorySummary(*db, kDay, c.filter));
        ASSERT_TRUE(read);
        EXPECT_EQ(read.value(), c.summary);
        // The summary and the first page read together agree with each read alone.
        const Result<HistoryFirstPage> first =
                waitOrThrow(readHistoryFirstPage(*db, kDay, c.filter, 2));
        ASSERT_TRUE(first);
        EXPECT_EQ(first.value().summary, c.summary);
        EXPECT_EQ(ids(first.value().rows), c.firstPage);
    }
}

// Pages of seven are cut across groups of five orders with equal times. The first page runs from
// o24 to o18, which shares its second with o15 to o19, so the next must begin at o17. A cursor of
// time alone would skip or repeat the rest of that group.
TEST_F(OrderHistoryTest, PagesFollowEachOtherWithoutGapsOrRepeatsAtEqualTimes)
{
    const QDateTime noon(kDay, QTime(12, 0));
    QStringList expected;
    for (int i = 0; i < 25; ++i) {
        // Five orders share each second.
        const QString id = QStringLiteral("o%1").arg(i, 2, 10, QLatin1Char('0'));
        addOrder(id, noon.addSecs(i / 5), i % 3 ? "PAID" : "OPEN", 1);
    }
    std::optional<HistoryCursor> after;
    QStringList seen;
    // 25 orders make pages of 7, 7, 7 and 4, and the short fourth page ends the loop. The limit of
    // ten stops a cursor that doesn't move on from looping forever.
    for (int page = 0; page < 10; ++page) {
        const QList<OrderEntity> rows =
                waitOrThrow(readHistoryPage(*db, kDay, HistoryFilter::all, after, 7)).value();
        seen << ids(rows);
        if (rows.size() < 7)
            break;
        // The cursor is the last row's place in the order: its time in the store's seconds, then
        // its id to settle equal times.
        after = HistoryCursor{SqlValue::secondsOf(rows.last().openedAt()), rows.last().id()};
    }
    QStringList all;
    // Ids are padded to two digits, so descending text order is the same as descending number.
    for (int i = 24; i >= 0; --i)
        all << QStringLiteral("o%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(seen, all);
}

// Drives the list model through a filter change, a second page and a change made in the store
// behind its back.
TEST_F(OrderHistoryTest, TheModelReadsAgainAfterAChangeAndKeepsWhatWasLoaded)
{
    const QDateTime noon(kDay, QTime(12, 0));
    // One full page and 15 rows more, so a single further fetch loads the rest.
    const int count = OrderHistoryModel::kPageSize + 15;
    for (int i = 0; i < count; ++i)
        addOrder(QStringLiteral("o%1").arg(i, 3, 10, QLatin1Char('0')), noon.addSecs(i), "OPEN", 2);
    OrderHistoryModel model(*db);
    // All orders are open, so the paid filter gives no rows but still a summary. Starting there
    // also shows that switching the filter brings the rows in.
    model.show(kDay, HistoryFilter::paid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.loaded() && model.summary(); }));
    EXPECT_EQ(model.rowCount(), 0);
    model.show(kDay, HistoryFilter::all);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.loaded() && model.summary(); }));
    EXPECT_EQ(model.rowCount(), OrderHistoryModel::kPageSize);
    EXPECT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == count; }));
    EXPECT_FALSE(model.canFetchMore({}));

    // A payment elsewhere: the row and the summary follow, all rows stay loaded.
    const QString last = QStringLiteral("o000");
    // Written straight to the store without telling the model, which has to notice the change by
    // itself.
    waitOrThrow(db->orders().update(OrdersCompanion{.status = QStringLiteral("PAID")},
                                    db->orders().col(QStringLiteral("id")).eq(last)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.summary() && model.summary()->paid == 1; }));
    // o000 is the oldest and therefore the last row, beyond the first page. Had the model read
    // only its first page again, the count would have dropped to kPageSize and this row would be
    // gone.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return model.rowCount() == count && model.orderAt(count - 1).status() == "PAID";
    }));
    // One paid order at 2; the open ones add nothing.
    EXPECT_DOUBLE_EQ(model.summary()->revenue, 2);
}

// Turns a new store back into one of version 10 without the index, opens it again and checks that
// the upgrade brings the index back and that SQLite uses it for a day's query.
TEST_F(OrderHistoryTest, AStoreOfTheLastVersionGetsTheDayIndex)
{
    // A first query has the store created with its tables before it is closed and altered.
    waitOrThrow(db->orders().count());
    db.reset();
    {
        // In a block of its own so that this connection is closed before the store is opened
        // again; the changed version number is read on that next opening.
        AppDatabase reopened(dir.filePath(QStringLiteral("velmora.sqlite")));
        waitOrThrow(reopened.customStatement(QStringLiteral("DROP INDEX orders_opened_at")));
        waitOrThrow(reopened.customStatement(QStringLiteral("PRAGMA user_version = 10")));
    }
    db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("velmora.sqlite")));
    // SQLite only explains the query here and reads no orders, so the bounds 0 and 1 are mere
    // fillers. The plan names the index only if it exists and the planner picks it for both the
    // range and the order.
    const QList<SqlRow> plan = waitOrThrow(db->customSelect(
            QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM orders WHERE opened_at >= ? AND "
                           "opened_at < ? ORDER BY opened_at DESC, id DESC LIMIT 60"),
            {0, 1}));
    QString detail;
    for (const SqlRow &row : plan)
        detail += row.value(QStringLiteral("detail")).toString() + QLatin1Char('\n');
    EXPECT_TRUE(detail.contains(QStringLiteral("orders_opened_at"))) << detail.toStdString();
    // The upgrade must also record the current version, or the next opening would start again from
    // 10.
    EXPECT_EQ(waitOrThrow(db->customSelect(QStringLiteral("PRAGMA user_version")))
                      .first()
                      .values()
                      .first()
                      .toInt(),
              DatabaseMigration::schemaVersion);
}

// Labels of a row, case by case. Without an order number the first eight characters of the id
// stand in, in capitals: abcdef123456 gives ABCDEF12. The Salon floor is left out of the table
// label while another floor is added to it. A served order reads the same as an open one.
TEST(OrderHistoryRows, LabelsOfARow)
{
    const QList<RestaurantTableEntity> tables{
            RestaurantTableEntity(RestaurantTableEntity::Data{.id = QStringLiteral("t-salon"),
                                                              .number = QStringLiteral("5"),
                                                              .floor = QStringLiteral("Salon")}),
            RestaurantTableEntity(RestaurantTableEntity::Data{.id = QStringLiteral("t-terrace"),
                                                              .number = QStringLiteral("7"),
                                                              .floor = QStringLiteral("Terras")})};
    struct Case
    {
        const char *name;
        OrderEntity::Data order;
        // When false the look gets no table list at all, as while the tables are still loading.
        // That must give no table label, the same as a loaded list without the order's table.
        bool tablesLoaded;
        QString number;
        QString type;
        std::optional<QString> table;
        QString status;
    };
    const auto order = [](const char *type, const char *status) {
        return OrderEntity::Data{.id = QStringLiteral("abcdef123456"),
                                 .orderType = QString::fromLatin1(type),
                                 .status = QString::fromLatin1(status),
                                 .totalAmount = 12.5};
    };
    auto withNumber = order("DINE_IN", "PAID");
    withNumber.orderNumber = QStringLiteral("42");
    withNumber.tableId = QStringLiteral("t-salon");
    auto terrace = order("DINE_IN", "VOID");
    terrace.tableId = QStringLiteral("t-terrace");
    auto removedTable = order("DINE_IN", "OPEN");
    removedTable.tableId = QStringLiteral("t-gone");
    auto channel = order("TAKEAWAY", "SERVED");
    channel.salesChannelName = QStringLiteral("Wolt");
    // A channel name of spaces only counts as none, so the label is the plain order type.
    auto blankChannel = order("TAKEAWAY", "PAID");
    blankChannel.salesChannelName = QStringLiteral("  ");
    const QList<Case> cases{
            {"salon table", withNumber, true, "42", "Restoranda", "Masa 5", "ÖDƏNİLDİ"},
            {"tables loading", withNumber, false, "42", "Restoranda", std::nullopt, "ÖDƏNİLDİ"},
            {"terrace table", terrace, true, "ABCDEF12", "Restoranda", "Masa 7 · Terras", "LƏĞV"},
            {"removed table", removedTable, true, "ABCDEF12", "Restoranda", std::nullopt, "AÇIQ"},
            {"sales channel", channel, true, "ABCDEF12", "Wolt · Götür", std::nullopt, "AÇIQ"},
            {"blank channel", blankChannel, true, "ABCDEF12", "Götür", std::nullopt, "ÖDƏNİLDİ"},
            {"unknown type", order("CATERING", "PAID"), true, "ABCDEF12", "CATERING", std::nullopt,
             "ÖDƏNİLDİ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryRowLook look = historyRowLook(
                OrderEntity(c.order), c.tablesLoaded ? std::optional(tables) : std::nullopt);
        EXPECT_EQ(look.number, c.number);
        EXPECT_EQ(look.typeLabel, c.type);
        EXPECT_EQ(look.tableLabel, c.table);
        EXPECT_EQ(look.statusLabel, c.status);
        EXPECT_EQ(look.amount, QStringLiteral("12.50 ₼"));
        // An order type without a label of its own is shown as it stands, here CATERING, with the
        // receipt icon. The icon is checked for this case only.
        if (c.type == "CATERING")
            EXPECT_EQ(look.typeIcon, QStringLiteral("receipt"));
    }
}

// The range goes back to the same date a year earlier and takes in both ends; the time of day in
// now plays no part. Of the day's text only the day at the start and the year at the end are
// checked, not the month's wording.
TEST(OrderHistoryRows, ThePickerOffersAYearBackUpToToday)
{
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 30));
    const HistoryDayRange range = historyDayRange(now);
    EXPECT_EQ(range.last, QDate(2026, 3, 14));
    EXPECT_EQ(range.first, QDate(2025, 3, 14));
    EXPECT_EQ(historyDayText(QDate(2026, 3, 14)).left(2), QStringLiteral("14"));
    EXPECT_TRUE(historyDayText(QDate(2026, 3, 14)).endsWith(QStringLiteral("2026")));
}

TEST_F(OrderHistoryTest, TheScreenListsTheDayAndIsKeptForReview)
{
    // Read once and given to the screen as its clock, so the orders and the screen agree on the
    // day even if midnight passes during the test.
    const QDateTime now = QDateTime::currentDateTime();
    waitOrThrow(db->restaurantTables().insert(RestaurantTablesCompanion::insert(
            QStringLiteral("t-1"), kHistoryTenant, QStringLiteral("4"),
            {.floor = QStringLiteral("Terras")})));
    // Offsets of 9 to 11 hours from the day's start stay inside it even on a 23-hour day. It
    // doesn't matter if they lie ahead of now, since the list goes by the day's bounds.
    const QDateTime today = now.date().startOfDay();
    addOrder("paid-1", today.addSecs(9 * 3600), "PAID", 24.5,
             {.orderNumber = QStringLiteral("101"),
              .tableId = QStringLiteral("t-1"),
              .waiterName = QStringLiteral("Orxan")});
    addOrder("void-1", today.addSecs(10 * 3600), "VOID", 7, {.orderNumber = QStringLiteral("102")});
    addOrder("open-1", today.addSecs(11 * 3600), "OPEN", 13.2);
    QStringList opened;
    QWidget window;
    window.resize(1366, 768);
    applyThemeToApplication(AppTheme::current());
    auto *screen = new OrderHistoryScreen(
            {.db = db.get(),
             .openDetail = [&opened](QWidget *, QString orderId) { opened << orderId; },
             .now = [now] { return now; }},
            &window);
    screen->setGeometry(0, 0, 1366, 768);
    window.show();
    // The rows and the summary's labels are waited for separately, as the one being there doesn't
    // prove the other is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->model().rowCount() == 3; }));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return screen->findChild<QLabel *>(QStringLiteral("historyOrders"))->text() == "3";
    }));
    // Only the paid order counts: the void 7 and the open 13.2 are left out.
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("historyRevenue"))->text(),
              QStringLiteral("24.50 ₼"));
    // Gives the window time to lay out and paint before it is grabbed. The picture is only saved,
    // not compared with another.
    QTest::qWait(100);
    const QString out = testOutputPath(QStringLiteral("screens"));
    ASSERT_TRUE(QDir().mkpath(out));
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/order_history.png")));

    // A row opens its order.
    QListView *list = screen->list();
    const QRect first = list->visualRect(screen->model().index(0));
    // The row's rectangle is in the viewport's coordinates, so the click goes to the viewport and
    // not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    // open-1 is the latest of the three, 11 hours into the day, so it is the first row.
    EXPECT_EQ(opened, (QStringList{"open-1"}));

    // The voided filter shows only the void order.
    screen->findChild<QPushButton *>(QStringLiteral("historyFilter-2"))->click();
    // The summary follows the filter as well: one voided and no paid, though the day has a paid
    // order. All are polled together because the click only starts the reading.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return screen->model().loaded() && screen->model().rowCount() == 1
                && screen->findChild<QLabel *>(QStringLiteral("historyVoided"))->text() == "1"
                && screen->findChild<QLabel *>(QStringLiteral("historyPaid"))->text() == "0";
    }));
    // A day without orders shows the empty state.
    screen->showDay(now.date().addDays(-3));
    // The empty state is a page of its own in the stack, so the page's name is checked rather than
    // a row count of zero, which would also hold while loading.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return screen->findChild<QStackedWidget *>()->currentWidget()->objectName()
                == QStringLiteral("historyEmpty");
    }));
    // Deleting the screen takes it out of its parent window, so the window doesn't delete it a
    // second time, and it is gone before TearDown closes the store it reads.
    delete screen;
}
