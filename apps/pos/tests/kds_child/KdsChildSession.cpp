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

// The terminal's half of the kitchen display's end-to-end test, which starts
// this program against its demo back end: the cashier sends two products to
// the kitchen from the selling screen, then the terminal waits until its own
// stored order reads "READY" and then "SERVED" as the cook bumps it. Each
// step is appended as a line to the file the display's test names, which it
// reads while this run goes on.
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
    AppDatabase &db = AppDatabase::instance();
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

    AuthService &auth = AuthService::instance();
    ASSERT_NO_FATAL_FAILURE(demorun::signInDemoCashier(auth));
    SyncService &sync = SyncService::instance();
    AppDatabase &db = AppDatabase::instance();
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

} // namespace
