// A sale made on a terminal without internet reaching the server through the
// master: sold and paid by the slave's order service, handed over on the
// local network, shown on the master, pushed on by the master's sync service
// to the demo back end, which holds it paid once, even when the slave later
// pushes the same entries itself.
#include "fixtures/DemoSync.h"
#include "fixtures/ProgramPrintPeers.h"

#include "core/lan/LanClient.h"
#include "core/lan/LanDatagram.h"
#include "core/lan/LanDiscoveryService.h"
#include "core/lan/LanRelayHandOver.h"
#include "core/lan/LanServer.h"
#include "core/orders/OrderService.h"

#include "fixtures/CatalogSeed.h"
#include "fixtures/ProgramServices.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <TempHome.h>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

const QString kDemoTenant = QStringLiteral("tnt_demo_0001");
const QString kDemoMaster = QStringLiteral("pos-relay-master");
const QString kDemoSlave = QStringLiteral("pos-relay-slave");
const QString kDemoTable = QStringLiteral("tbl_salon_1");

CartItem demoLine(const QString &productId, const QString &name, double price, double quantity)
{
    CartItem item;
    item.product = CartProduct{.id = productId,
                               .tenantId = kDemoTenant,
                               .categoryId = QStringLiteral("cat_hot"),
                               .name = name,
                               .price = price,
                               .vatRate = 18.0};
    item.quantity = quantity;
    return item;
}

// The master's discovery and HTTP interface on loopback, over the master's store.
struct LoopbackMaster
{
    explicit LoopbackMaster(AppDatabase &db)
        : discovery(nullptr, discoveryOptions())
        , server(db, discovery, serverOptions())
    {
        discovery.setKey(key);
        discovery.start(kDemoMaster);
        waitOrThrow(server.start(kDemoMaster, LanRestaurant{kDemoTenant, key}));
    }
    ~LoopbackMaster() { waitOrThrow(server.stop()); }

    // The slave announces itself; true once the master hears it.
    bool hearsTheSlave()
    {
        QUdpSocket announcer;
        announcer.writeDatagram(LanDatagram::encode({.deviceId = kDemoSlave,
                                                     .ip = QStringLiteral("127.0.0.1"),
                                                     .startedAt = QDateTime::currentDateTime(),
                                                     .uptime = 0,
                                                     .ts = 1},
                                                    key),
                                QHostAddress(QHostAddress::LocalHost), discovery.boundPort());
        return QTest::qWaitFor([&] { return !discovery.peers().isEmpty(); });
    }

    // Hands the slave's whole queue to this master as the slave's sync does.
    int handOver(AppDatabase &slaveDb)
    {
        LanClient::Options clientOptions;
        clientOptions.port = server.port();
        LanClient client(clientOptions);
        client.setIdentity(key, kDemoSlave);
        client.setMaster(QStringLiteral("127.0.0.1"));
        return waitOrThrow(LanRelayHandOver::handOverAll(
                slaveDb, client, kDemoSlave, [] { return QDateTime::currentDateTime(); }));
    }

    static LanDiscoveryService::Options discoveryOptions()
    {
        LanDiscoveryService::Options options;
        options.bindAddress = QHostAddress(QHostAddress::LocalHost);
        options.port = 0;
        options.destinations = [] { return QList<LanDiscoveryService::Endpoint>{}; };
        options.period = std::chrono::hours(1);
        return options;
    }
    static LanServer::Options serverOptions()
    {
        LanServer::Options options;
        options.address = QHostAddress(QHostAddress::LocalHost);
        options.port = 0;
        return options;
    }

    const LanKey key = *LanKey::fromTenantId(kDemoTenant);
    LanDiscoveryService discovery;
    LanServer server;
};

} // namespace

class LanRelayDemoTest : public TempHomeTest
{
};

TEST_F(LanRelayDemoTest, AnOfflineSaleReachesTheServerThroughTheMasterPaidOnce)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString token = demo.signIn();
    QTemporaryDir dir;
    DemoSync master(demo.baseUrl(), token, dir.filePath(QStringLiteral("master.sqlite")));
    DemoSync slave(demo.baseUrl(), token, dir.filePath(QStringLiteral("slave.sqlite")));
    slave.network.kinds = {}; // the slave's internet is gone
    CatalogSeed::loadInto(master.db);
    CatalogSeed::loadInto(slave.db);
    QuietTones tones;
    PrintingOrderService orders(slave.db, *slave.service, programApi(), tones, programPrintPeers());

    LoopbackMaster lan(master.db);
    ASSERT_TRUE(lan.hearsTheSlave());
    const LanKey &key = lan.key;
    LanServer &server = lan.server;

    // Sold at a table and paid in cash on the slave.
    const Result<OrderEntity> sold = waitOrThrow(orders.createOrder(
            [] {
                CartState cart;
                cart.items = {
                        demoLine(QStringLiteral("prd_plov"), QStringLiteral("Şah plov"), 18.5, 2.0),
                        demoLine(QStringLiteral("prd_dolma"), QStringLiteral("Yarpaq dolması"), 9.0,
                                 1.0)};
                cart.tableId = kDemoTable;
                cart.orderType = QStringLiteral("DINE_IN");
                return cart;
            }(),
            QStringLiteral("cashier"), kDemoTenant, QStringLiteral("waiter"),
            QStringLiteral("Leyla"), 0.0));
    ASSERT_TRUE(sold);
    const QString orderId = sold.value().id();
    ASSERT_TRUE(waitOrThrow(orders.addPayment(QStringLiteral("pay-relay-1"), QStringLiteral("CASH"),
                                              orderId, std::nullopt, sold.value().totalAmount())));
    // Sold a while before the master is reached.
    waitOrThrow(slave.db.customStatement(
            QStringLiteral("UPDATE sync_queue SET created_at = created_at - 3600")));
    const QList<SyncQueueEntity> slaveRows = waitOrThrow(LanRelayHandOver::batch(slave.db));
    ASSERT_EQ(slaveRows.size(), 3); // the order, its payment, "PAID"

    // Handed to the master.
    LanClient::Options clientOptions;
    clientOptions.port = server.port();
    LanClient client(clientOptions);
    client.setIdentity(key, kDemoSlave);
    client.setMaster(QStringLiteral("127.0.0.1"));
    const LanReply reply = waitOrThrow(client.request(
            "POST", QStringLiteral("/sync/push"), LanRelayHandOver::body(kDemoSlave, slaveRows)));
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    waitOrThrow(LanRelayHandOver::mark(
            slave.db, LanRelayHandOver::readResults(reply.body, kDemoSlave, slaveRows),
            QDateTime::currentDateTime()));
    EXPECT_TRUE(waitOrThrow(LanRelayHandOver::batch(slave.db)).isEmpty());

    // The master shows it paid, its lines named, its table free.
    const std::optional<OrderEntity> shown = waitOrThrow(
            master.db.orders().getSingleOrNull(master.db.orders().col("id").eq(orderId)));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status(), QStringLiteral("PAID"));
    QStringList names;
    for (const OrderItemEntity &line : waitOrThrow(master.db.getOrderItems(orderId)))
        names << line.productName();
    names.sort();
    EXPECT_EQ(names, (QStringList{"Yarpaq dolması", "Şah plov"}));
    EXPECT_EQ(waitOrThrow(master.db.restaurantTables().getSingleOrNull(
                                  master.db.restaurantTables().col("id").eq(kDemoTable)))
                      ->status(),
              QStringLiteral("FREE"));

    // The master, online, pushes them on.
    int pushes = 0;
    while (waitOrThrow(master.service->pushPending()) > 0 && ++pushes < 5) { }
    // The slave's answer was lost after all: once online, it pushes the same
    // entries itself, exactly as it queued them.
    waitOrThrow(slave.db.customStatement(
            QStringLiteral("UPDATE sync_queue SET status = 'pending', processed_at = NULL")));
    slave.network.kinds = {QStringLiteral("wifi")};
    while (waitOrThrow(slave.service->pushPending()) > 0 && ++pushes < 10) { }
    ASSERT_TRUE(waitOrThrow(LanRelayHandOver::batch(slave.db)).isEmpty());

    const std::optional<OrderEntity> pushed = waitOrThrow(
            master.db.orders().getSingleOrNull(master.db.orders().col("id").eq(orderId)));
    ASSERT_TRUE(pushed && pushed->serverId());
    const DemoBackendProcess::Reply held =
            demo.request("GET", QStringLiteral("/orders/") + *pushed->serverId(), {}, token);
    ASSERT_EQ(held.status, 200);
    const QJsonObject order = held.body.toObject().value("data").toObject();
    EXPECT_EQ(order.value("status").toString(), QStringLiteral("PAID"));
    const QJsonArray payments = order.value("payments").toArray();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_DOUBLE_EQ(payments.first().toObject().value("amount").toDouble(),
                     sold.value().totalAmount());
    EXPECT_EQ(order.value("items").toArray().size(), 2);
    // Every arrival is one of the slave's entries; a repeat is identical.
    QHash<QString, QJsonObject> firstOf;
    for (const QJsonValue &value : demo.received()) {
        QJsonObject item = value.toObject();
        item.remove(QStringLiteral("deviceId"));
        const QString name = item.value("entityType").toString() + QLatin1Char('/')
                + item.value("clientId").toString() + QLatin1Char('/')
                + item.value("operation").toString();
        if (firstOf.contains(name))
            EXPECT_EQ(QJsonDocument(item).toJson(QJsonDocument::Compact).toStdString(),
                      QJsonDocument(firstOf.value(name))
                              .toJson(QJsonDocument::Compact)
                              .toStdString());
        else
            firstOf.insert(name, item);
    }
    EXPECT_EQ(firstOf.size(), 3);
}

// The owner sells on a terminal cut off from the internet; the master, where
// the waiter is signed in, pushes the sale on under the waiter's token. The
// sale stays the owner's on the server and on both terminals.
TEST_F(LanRelayDemoTest, ARelayedOrderKeepsTheStaffMemberWhoTookIt)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString waiterToken = demo.signIn(QStringLiteral("4444"));
    QTemporaryDir dir;
    // The two share the test's secure store: the master's sign-in is the waiter's.
    DemoSync master(demo.baseUrl(), waiterToken, dir.filePath(QStringLiteral("master.sqlite")));
    DemoSync slave(demo.baseUrl(), waiterToken, dir.filePath(QStringLiteral("slave.sqlite")));
    slave.network.kinds = {};
    CatalogSeed::loadInto(master.db);
    CatalogSeed::loadInto(slave.db);
    QuietTones tones;
    PrintingOrderService slaveOrders(slave.db, *slave.service, programApi(), tones,
                                     programPrintPeers());
    PrintingOrderService masterOrders(master.db, *master.service, programApi(), tones,
                                      programPrintPeers());
    LoopbackMaster lan(master.db);
    ASSERT_TRUE(lan.hearsTheSlave());

    const auto sell = [](OrderService &orders, const QString &staffId, const QString &name,
                         const QString &table) {
        CartState cart;
        cart.items = {demoLine(QStringLiteral("prd_plov"), QStringLiteral("Şah plov"), 18.5, 1.0)};
        cart.tableId = table;
        cart.orderType = QStringLiteral("DINE_IN");
        const Result<OrderEntity> sold =
                waitOrThrow(orders.createOrder(cart, staffId, kDemoTenant, staffId, name, 0.0));
        if (!sold)
            throw std::runtime_error(sold.failure().message.toStdString());
        return sold.value().id();
    };
    const QString ownersSale = sell(slaveOrders, QStringLiteral("usr_demo_owner"),
                                    QStringLiteral("Aysel Owner"), kDemoTable);
    // The waiter's own sale on the master is still the waiter's.
    const QString waitersSale = sell(masterOrders, QStringLiteral("usr_demo_waiter"),
                                     QStringLiteral("Orxan Waiter"), QStringLiteral("tbl_salon_2"));
    ASSERT_EQ(lan.handOver(slave.db), 1);

    const auto waiterOn = [](AppDatabase &db, const QString &id) {
        const std::optional<OrderEntity> order =
                waitOrThrow(db.orders().getSingleOrNull(db.orders().col("id").eq(id)));
        return order ? order->waiterName().value_or(QStringLiteral("(none)"))
                     : QStringLiteral("(missing)");
    };
    EXPECT_EQ(waiterOn(master.db, ownersSale), QStringLiteral("Aysel Owner"));

    int pushes = 0;
    while (waitOrThrow(master.service->pushPending()) > 0 && ++pushes < 5) { }
    const auto onServer = [&](const QString &id) {
        const DemoBackendProcess::Reply held =
                demo.request("GET", QStringLiteral("/orders/") + id, {}, waiterToken);
        return held.body.toObject().value("data").toObject();
    };
    EXPECT_EQ(onServer(ownersSale).value("waiterName").toString(), QStringLiteral("Aysel Owner"));
    EXPECT_EQ(onServer(ownersSale).value("createdById").toString(),
              QStringLiteral("usr_demo_owner"));
    EXPECT_EQ(onServer(waitersSale).value("waiterName").toString(), QStringLiteral("Orxan Waiter"));

    // Both terminals' boards, after taking the server's open orders.
    waitOrThrow(master.service->pullOpenOrders());
    slave.network.kinds = {QStringLiteral("wifi")};
    waitOrThrow(slave.service->pullOpenOrders());
    for (AppDatabase *db : {&master.db, &slave.db}) {
        EXPECT_EQ(waiterOn(*db, ownersSale), QStringLiteral("Aysel Owner"));
        const QList<OrderEntity> open = waitOrThrow(db->orders().select());
        QStringList waiters;
        for (const OrderEntity &order : open)
            waiters << order.waiterName().value_or(QString());
        waiters.sort();
        EXPECT_EQ(waiters, (QStringList{"Aysel Owner", "Orxan Waiter"}));
    }
}
