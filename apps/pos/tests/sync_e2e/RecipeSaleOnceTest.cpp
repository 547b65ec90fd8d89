#include "fixtures/DemoOrdersTest.h"
#include "fixtures/ProgramPrintPeers.h"
#include "fixtures/KilledChild.h"

#include "core/orders/OrderService.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

// The server takes a sale's stock by recipe; the terminal only pushes. A push
// the server applied but whose answer never came is pushed again by the next
// cycle, and the stock is still taken once.
namespace {

using RecipeSaleOnce = DemoOrdersTest;

CartState twoTeas()
{
    CartItem tea;
    tea.product = CartProduct{.id = QStringLiteral("prd_tea"),
                              .tenantId = QStringLiteral("tnt_demo_0001"),
                              .categoryId = QStringLiteral("cat_drinks"),
                              .name = QStringLiteral("Çay"),
                              .price = 1.5};
    tea.quantity = 2;
    CartState cart;
    cart.items = {tea};
    return cart;
}

// An item's stock on the demo in whole thousandths (-1: not listed).
qint64 stockOnServer(DemoBackendProcess &demo, const QString &token, const QString &id)
{
    const DemoBackendProcess::Reply reply = demo.request("GET", "/inventory/stock", {}, token);
    for (const QJsonValue &item : reply.body.toObject().value("data").toArray())
        if (item.toObject().value("id").toString() == id)
            return qRound64(item.toObject().value("stockQuantity").toDouble() * 1000);
    return -1;
}

double sugarOnServer(DemoBackendProcess &demo, const QString &token)
{
    return double(stockOnServer(demo, token, QStringLiteral("stk_sugar"))) / 1000;
}

TEST_F(RecipeSaleOnce, APushWhoseAnswerWasLostTakesTheStockOnce)
{
    const QString manager = demo.signIn(QStringLiteral("2222"));
    const QJsonObject recipe{
            {"productId", "prd_tea"},
            {"yieldQuantity", 1.0},
            {"ingredients",
             QJsonArray{QJsonObject{{"productId", "stk_sugar"}, {"quantity", 0.018}}}}};
    ASSERT_EQ(demo.request("POST", "/inventory/recipes", recipe, manager).status, 201);
    const double before = sugarOnServer(demo, manager);

    SyncService &sync = *m_terminal->service;
    const Result<OrderEntity> created = waitOrThrow(
            m_orders->createOrder(twoTeas(), "usr", "tnt_demo_0001", "usr", "Orxan", 0));
    ASSERT_TRUE(created);
    ASSERT_TRUE(waitOrThrow(m_orders->updateStatus(created.value().id(), OrderStatus::paid)));

    ASSERT_EQ(demo.request("POST", "/control/sync/drop-next-answer").status, 200);
    // The client may repeat the lost request at once or fail this push and
    // leave the entries for the next: either way they reach the server twice.
    try {
        waitOrThrow(sync.pushPending());
    } catch (const std::exception &) {
    }
    for (int cycle = 0; cycle < 3 && waitOrThrow(sync.pushPending()) > 0; ++cycle) { }
    ASSERT_EQ(waitOrThrow(sync.pushPending()), 0) << "every entry was accepted";
    int orderCreates = 0;
    for (const QJsonValue &item : demo.received())
        if (item.toObject().value("entityType").toString() == QStringLiteral("order")
            && item.toObject().value("operation").toString() == QStringLiteral("create"))
            ++orderCreates;
    EXPECT_EQ(orderCreates, 2) << "the push whose answer was lost was sent again";
    EXPECT_EQ(qRound((before - sugarOnServer(demo, manager)) * 1000), 36);

    const DemoBackendProcess::Reply sales =
            demo.request("GET", "/inventory/stock/movements?type=SALE", {}, manager);
    const QJsonArray movements = sales.body.toObject().value("data").toArray();
    ASSERT_EQ(movements.size(), 1);
    const std::optional<OrderEntity> stored =
            waitOrThrow(m_orders->getOrderById(created.value().id())).value();
    ASSERT_TRUE(stored && stored->serverId());
    EXPECT_EQ(movements.at(0).toObject().value("referenceId").toString(), *stored->serverId());
    EXPECT_EQ(movements.at(0).toObject().value("quantity").toDouble(), 0.036);
}

const char *kPaidStoreVariable = "VELMORA_RECIPE_SALE_STORE";
const char *kPaidServerVariable = "VELMORA_RECIPE_SALE_SERVER";

// The terminal's files beside its store, the same for the killed run and the next.
SyncService::Options sameHome(const QString &store)
{
    SyncService::Options options;
    options.pendingWritesFile = store + QStringLiteral(".pending.json");
    return options;
}

// Two teas (by recipe, 0.018 kq of sugar each) and an ayran (tracked, no
// recipe: it takes itself).
CartState teasAndAyran()
{
    CartState cart = twoTeas();
    CartItem ayran;
    ayran.product = CartProduct{.id = QStringLiteral("prd_ayran"),
                                .tenantId = QStringLiteral("tnt_demo_0001"),
                                .categoryId = QStringLiteral("cat_drinks"),
                                .name = QStringLiteral("Ayran"),
                                .price = 1.2};
    cart.items << ayran;
    return cart;
}

// The SALE movements the demo holds for the order `serverId`, by stock item id.
QMultiHash<QString, QJsonObject> salesOfOrder(DemoBackendProcess &demo, const QString &token,
                                              const QString &serverId)
{
    QMultiHash<QString, QJsonObject> found;
    const DemoBackendProcess::Reply sales =
            demo.request("GET", "/inventory/stock/movements?type=SALE&limit=200", {}, token);
    for (const QJsonValue &value : sales.body.toObject().value("data").toArray())
        if (value.toObject().value("referenceId").toString() == serverId)
            found.insert(value.toObject().value("productId").toString(), value.toObject());
    return found;
}

// A terminal killed after its payment was stored and before anything was
// pushed: started again on the same store, it pushes the paid order, and
// each line takes its stock once.
TEST(RecipeSaleKilled, ATerminalKilledAfterPayingPushesTheSaleOnceWhenStartedAgain)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString manager = demo.signIn(QStringLiteral("2222"));
    const QJsonObject recipe{
            {"productId", "prd_tea"},
            {"yieldQuantity", 1.0},
            {"ingredients",
             QJsonArray{QJsonObject{{"productId", "stk_sugar"}, {"quantity", 0.018}}}}};
    ASSERT_EQ(demo.request("POST", "/inventory/recipes", recipe, manager).status, 201);
    const qint64 sugarBefore = stockOnServer(demo, manager, QStringLiteral("stk_sugar"));
    const qint64 ayranBefore = stockOnServer(demo, manager, QStringLiteral("prd_ayran"));
    ASSERT_GE(sugarBefore, 0);
    ASSERT_GE(ayranBefore, 0);

    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("velmora.sqlite"));
    {
        AppDatabase db(store);
        CatalogSeed::loadInto(db);
    }
    const KilledChildRun child = runChildUntilKilled(
            QStringLiteral("RecipeSaleKilledChild.*"),
            {{kPaidStoreVariable, store}, {kPaidServerVariable, demo.baseUrl()}}, 1, 50);
    ASSERT_TRUE(child.started) << child.output.toStdString();
    EXPECT_TRUE(demo.received().isEmpty()) << "the child pushed nothing before it was killed";
    EXPECT_EQ(stockOnServer(demo, manager, QStringLiteral("stk_sugar")), sugarBefore);

    // Started again on the same store: the paid order and its entries are there.
    useInMemorySecureStore();
    const QString waiter = demo.signIn(QStringLiteral("4444"));
    const auto pushAll = [&](DemoSync &terminal) {
        for (int cycle = 0; cycle < 3 && waitOrThrow(terminal.service->pushPending()) > 0;
             ++cycle) { }
        return waitOrThrow(terminal.service->pushPending());
    };
    QString serverId;
    {
        DemoSync terminal(demo.baseUrl(), waiter, store, sameHome(store));
        terminal.network.kinds = {"none"};
        const QList<OrderEntity> orders = waitOrThrow(terminal.db.orders().select());
        ASSERT_EQ(orders.size(), 1);
        EXPECT_EQ(orders.at(0).status(), orderStatusWord(OrderStatus::paid));
        ASSERT_EQ(pushAll(terminal), 0) << "every entry was accepted";
        QuietTones tones;
        PrintingOrderService reopened(terminal.db, *terminal.service, programApi(), tones,
                                      programPrintPeers());
        const std::optional<OrderEntity> stored =
                waitOrThrow(reopened.getOrderById(orders.at(0).id())).value();
        ASSERT_TRUE(stored && stored->serverId());
        serverId = *stored->serverId();
    }
    const auto expectTakenOnce = [&] {
        const QMultiHash<QString, QJsonObject> sales = salesOfOrder(demo, manager, serverId);
        EXPECT_EQ(sales.size(), 2) << "one SALE per line";
        ASSERT_EQ(sales.count(QStringLiteral("stk_sugar")), 1);
        ASSERT_EQ(sales.count(QStringLiteral("prd_ayran")), 1);
        EXPECT_EQ(sales.value(QStringLiteral("stk_sugar")).value("quantity").toDouble(), 0.036);
        EXPECT_EQ(sales.value(QStringLiteral("prd_ayran")).value("quantity").toDouble(), 1.0);
        EXPECT_EQ(stockOnServer(demo, manager, QStringLiteral("stk_sugar")), sugarBefore - 36);
        EXPECT_EQ(stockOnServer(demo, manager, QStringLiteral("prd_ayran")), ayranBefore - 1000);
    };
    expectTakenOnce();

    // Started a third time: nothing is left to send, and nothing is taken again.
    {
        DemoSync terminal(demo.baseUrl(), waiter, store, sameHome(store));
        terminal.network.kinds = {"none"};
        EXPECT_EQ(pushAll(terminal), 0);
    }
    expectTakenOnce();
}

// The child: an offline terminal takes a cash payment for the order, says so
// once the payment is stored, and waits to be killed.
TEST(RecipeSaleKilledChild, PaysThenWaitsToBeKilled)
{
    const QString store = qEnvironmentVariable(kPaidStoreVariable);
    const QString server = qEnvironmentVariable(kPaidServerVariable);
    if (store.isEmpty() || server.isEmpty())
        GTEST_SKIP() << "runs only as the child of RecipeSaleKilled";
    useInMemorySecureStore();
    const QString token = [&] {
        ApiClient api(server, programSecureStorage());
        const QJsonValue answer = waitOrThrow(api.post(
                "/auth/login", QJsonObject{{"pin", "4444"}, {"tenantSlug", "velmora-demo"}}));
        return answer["data"]["tokens"]["accessToken"].toString();
    }();
    ASSERT_FALSE(token.isEmpty());
    DemoSync terminal(server, token, store, sameHome(store));
    terminal.network.kinds = {"none"}; // nothing goes out before the kill
    QuietTones tones;
    PrintingOrderService orders(terminal.db, *terminal.service, programApi(), tones,
                                programPrintPeers());
    const Result<OrderEntity> created = waitOrThrow(
            orders.createOrder(teasAndAyran(), "usr", "tnt_demo_0001", "usr", "Orxan", 0));
    ASSERT_TRUE(created);
    ASSERT_TRUE(waitOrThrow(orders.addPayment(newUuid(), "CASH", created.value().id(), {},
                                              created.value().totalAmount())));
    const std::optional<OrderEntity> paid =
            waitOrThrow(orders.getOrderById(created.value().id())).value();
    ASSERT_TRUE(paid && paid->status() == orderStatusWord(OrderStatus::paid));
    printf("writing\n");
    fflush(stdout);
    for (;;)
        QThread::msleep(100);
}

} // namespace
