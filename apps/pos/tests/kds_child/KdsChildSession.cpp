#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/sync/SyncService.h"
#include "features/pos/CatalogColumn.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CategorySelector.h"

#include "fixtures/DemoTerminalRun.h"
#include "fixtures/StandInFrame.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::pos;

// The terminal's halves of the kitchen display's end-to-end tests, which
// start this program against their demo back end. In the first the cashier
// sends two products to the kitchen from the selling screen, then the
// terminal waits until its own stored order reads "READY" and then "SERVED"
// as the cook bumps it; in the second the cashier takes the money first: a
// table's order is paid the moment it is sent, and a take-away is paid
// straight from the cart. Each step is appended as a line to the file the
// display's test names, which it reads while this run goes on.
namespace {

const char *const kKdsSessionVariable = "VELMORA_KDS_CHILD_SESSION";
const char *const kKdsProgressVariable = "VELMORA_KDS_CHILD_PROGRESS";

void report(const QString &line)
{
    QFile progress(qEnvironmentVariable(kKdsProgressVariable));
    ASSERT_TRUE(progress.open(QIODevice::WriteOnly | QIODevice::Append));
    progress.write((line + '\n').toUtf8());
}

std::optional<OrderEntity> storedOrder(const QString &serverId)
{
    AppDatabase &db = TerminalServices::current().database();
    const OrdersTable &orders = db.orders();
    return waitOrThrow(orders.getSingleOrNull(orders.col(QStringLiteral("server_id")).eq(serverId)
                                              || orders.col(QStringLiteral("id")).eq(serverId)));
}

// Pulls the open orders until the stored order has `status`.
bool pullUntil(SyncService &sync, const QString &serverId, const QString &status)
{
    return QTest::qWaitFor(
            [&] {
                waitOrThrow(sync.pullOpenOrders());
                const std::optional<OrderEntity> order = storedOrder(serverId);
                return order && order->status() == status;
            },
            demorun::kWaitMs);
}

TEST(KdsChildSession, SendsTwoProductsThenSeesTheCookReadyAndServeThem)
{
    if (!qEnvironmentVariableIsSet(kKdsSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run the kitchen display's test starts";

    AuthService &auth = TerminalServices::current().authService();
    ASSERT_NO_FATAL_FAILURE(demorun::signInDemoCashier(auth));
    SyncService &sync = TerminalServices::current().sync();
    AppDatabase &db = TerminalServices::current().database();
    waitOrThrow(sync.syncNow());

    FakeRawPrinter kitchen, receipts;
    ASSERT_NO_FATAL_FAILURE(demorun::printTo(kitchen, receipts));
    StandInFrame frame;
    std::unique_ptr<PosScreen> screen;
    ASSERT_NO_FATAL_FAILURE(demorun::showSellingScreen(auth, frame.pos(), screen));
    CatalogColumn &catalog = *screen->catalog();
    CartNotifier &cart = screen->cart();

    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return catalog.categorySelector()->findChild<QWidget *>("chip-cat_breakfast"); },
            demorun::kWaitMs));
    demorun::tap(catalog.categorySelector()->findChild<QWidget *>("chip-cat_breakfast"));
    ASSERT_NO_FATAL_FAILURE(demorun::tapProduct(catalog, QStringLiteral("Omlet")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().items.size() == 1; }, demorun::kWaitMs));
    ASSERT_NO_FATAL_FAILURE(demorun::tapProduct(catalog, QStringLiteral("Pendir boşqabı")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().items.size() == 2; }, demorun::kWaitMs));
    cart.setTable(QStringLiteral("tbl_salon_1"));

    QWidget *send = screen->cartPanel()->findChild<QWidget *>(QStringLiteral("cartSend"));
    ASSERT_NO_FATAL_FAILURE(demorun::tap(send));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().isEmpty(); }, demorun::kWaitMs));
    ASSERT_NO_FATAL_FAILURE(demorun::pushEverything(sync));
    const QList<OrderEntity> orders = waitOrThrow(db.orders().select(Query{}));
    ASSERT_EQ(orders.size(), 1);
    ASSERT_TRUE(orders.first().serverId().has_value());
    const QString serverId = *orders.first().serverId();
    ASSERT_NO_FATAL_FAILURE(report(QStringLiteral("sent ") + serverId));

    ASSERT_TRUE(pullUntil(sync, serverId, QStringLiteral("READY")));
    ASSERT_NO_FATAL_FAILURE(report(QStringLiteral("stored READY")));
    ASSERT_TRUE(pullUntil(sync, serverId, QStringLiteral("SERVED")));
    ASSERT_NO_FATAL_FAILURE(report(QStringLiteral("stored SERVED")));
}

TEST(KdsChildSession, PaysATableAsItIsSentAndATakeAwayAtTheCounter)
{
    if (!qEnvironmentVariableIsSet(kKdsSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run the kitchen display's test starts";

    AuthService &auth = TerminalServices::current().authService();
    ASSERT_NO_FATAL_FAILURE(demorun::signInDemoCashier(auth));
    SyncService &sync = TerminalServices::current().sync();
    AppDatabase &db = TerminalServices::current().database();
    waitOrThrow(sync.syncNow());
    FakeRawPrinter kitchen, receipts;
    ASSERT_NO_FATAL_FAILURE(demorun::printTo(kitchen, receipts));
    StandInFrame frame;
    std::unique_ptr<PosScreen> screen;
    ASSERT_NO_FATAL_FAILURE(demorun::showSellingScreen(auth, frame.pos(), screen));

    // The table: sent to the kitchen, pushed, then paid in cash at once.
    OrderEntity table;
    ASSERT_NO_FATAL_FAILURE(demorun::sellAtTable(*screen, kitchen,
                                                 {.product = QStringLiteral("Omlet"),
                                                  .table = QStringLiteral("tbl_salon_1"),
                                                  .method = QStringLiteral("CASH")},
                                                 table));
    ASSERT_NO_FATAL_FAILURE(report(QStringLiteral("table ") + *table.serverId()));

    // The take-away: paid from the cart, never sent on its own.
    ASSERT_TRUE(demorun::waitShown(QStringLiteral("orderTypeTakeaway")));
    ASSERT_NO_FATAL_FAILURE(
            demorun::tap(demorun::shownWidget(QStringLiteral("orderTypeTakeaway"))));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return screen->cart().state().orderType == QLatin1String("TAKEAWAY"); },
            demorun::kWaitMs));
    ASSERT_NO_FATAL_FAILURE(demorun::addBreakfast(*screen, QStringLiteral("Pendir boşqabı")));
    ASSERT_NO_FATAL_FAILURE(
            demorun::tap(screen->cartPanel()->findChild<QWidget *>(QStringLiteral("cartPay"))));
    ASSERT_TRUE(demorun::waitShown(QStringLiteral("paymentMethod_CASH")));
    ASSERT_NO_FATAL_FAILURE(
            demorun::tap(demorun::shownWidget(QStringLiteral("paymentMethod_CASH"))));
    ASSERT_NO_FATAL_FAILURE(demorun::tap(demorun::shownWidget(QStringLiteral("paymentComplete"))));
    std::optional<OrderEntity> away;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const OrderEntity &o : waitOrThrow(db.orders().select(Query{})))
                    if (o.orderType() == QLatin1String("TAKEAWAY") && o.status() == "PAID")
                        away = o;
                return away.has_value();
            },
            demorun::kWaitMs));
    ASSERT_NO_FATAL_FAILURE(demorun::pushEverything(sync));
    away = demorun::storedOrder(away->id());
    ASSERT_TRUE(away->serverId().has_value());
    ASSERT_NO_FATAL_FAILURE(report(QStringLiteral("away ") + *away->serverId()));
}

} // namespace
