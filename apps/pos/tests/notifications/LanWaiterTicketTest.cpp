// A waiter's handheld posting its order to the master over the local network:
// the master lists it once and prints one ticket, however often it is posted.
#include "NotificationFixture.h"

#include "core/lan/LanClient.h"
#include "core/lan/LanDiscoveryService.h"
#include "core/lan/LanKey.h"
#include "core/lan/LanServer.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// The key and the restaurant handed to the server both use this id. The posted body repeats it as
// literal text, so the two have to be changed together.
const QString kWaiterTenant = QStringLiteral("tnt_demo_0001");

} // namespace

// Joins a real LanServer and LanClient over loopback to the notification holder. A posted order
// passes from handheld to server, through announceOrder to the fake listeners, and from there to
// the notifier, which lists and prints it.
class LanWaiterTicketTest : public NotificationFixture
{
protected:
    void SetUp() override
    {
        NotificationFixture::SetUp();
        answerOrder();
        // The master, no printing terminal chosen.
        situation = {.role = LanRole::master};
        const LanKey key = *LanKey::fromTenantId(kWaiterTenant);
        LanDiscoveryService::Options discoveryOptions;
        discoveryOptions.bindAddress = QHostAddress(QHostAddress::LocalHost);
        // Port 0 lets the system pick a free port, so that runs side by side do not collide.
        discoveryOptions.port = 0;
        // With no destinations and a period of an hour, discovery plays no part in the test; the
        // handheld is given the master's address by hand below.
        discoveryOptions.destinations = [] { return QList<LanDiscoveryService::Endpoint>{}; };
        discoveryOptions.period = std::chrono::hours(1);
        discovery = std::make_unique<LanDiscoveryService>(nullptr, discoveryOptions);
        discovery->setKey(key);
        discovery->start(QStringLiteral("pos-master"));
        LanServer::Options options;
        options.address = QHostAddress(QHostAddress::LocalHost);
        options.port = 0;
        // As the terminal wires it: the socket service's incoming-order listeners.
        options.announceOrder = [this](const QrOrderNotification &order) {
            listeners.order(order);
        };
        server = std::make_unique<LanServer>(*db, *discovery, std::move(options));
        // Awaited because the port was left to the system: server->port() is read right after this
        // and needs the bound value.
        waitOrThrow(server->start(QStringLiteral("pos-master"), LanRestaurant{kWaiterTenant, key}));
        LanClient::Options clientOptions;
        clientOptions.port = server->port();
        handheld = std::make_unique<LanClient>(clientOptions);
        handheld->setIdentity(key, QStringLiteral("waiter-handheld-1"));
        handheld->setMaster(QStringLiteral("127.0.0.1"));
    }
    void TearDown() override
    {
        // The client goes before the server it talks to. The server is stopped and awaited before
        // it is freed, and discovery goes last because the server was built on a reference to it.
        handheld.reset();
        // TearDown() runs even when SetUp() broke off early, and then there may be no server to
        // stop.
        if (server)
            waitOrThrow(server->stop());
        server.reset();
        discovery.reset();
        NotificationFixture::TearDown();
    }

    std::unique_ptr<LanDiscoveryService> discovery;
    std::unique_ptr<LanServer> server;
    std::unique_ptr<LanClient> handheld;
};

TEST_F(LanWaiterTicketTest, AnOrderPostedTwicePrintsOneTicketAndIsListedOnce)
{
    // The raw string is cut in two so that kOrderId can be put in; the order then has the id whose
    // path is counted below.
    const QByteArray body = R"({"orderId":")" + kOrderId.toUtf8()
            + R"(","tenantId":"tnt_demo_0001","orderNumber":"42","tableId":"tbl_salon_2",)"
              R"("waiterName":"Orxan","totalAmount":5,"items":[{"name":"Çay","qty":2}]})";
    const auto post = [&] {
        const LanReply reply = waitOrThrow(handheld->request(
                QByteArrayLiteral("POST"), QStringLiteral("/waiter/orders"), body));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        // Waiting inside the helper makes the count final before it is read. It also means the
        // second post arrives after the first print has ended, so it is not held back merely by a
        // print still running.
        settlePrints();
    };
    post();
    // One ticket on each printer the order's lines go to.
    const int printed = printedCount();
    EXPECT_GT(printed, 0);
    // The order may go to several stations, so the total can be above one; the limit of one holds
    // for each printer.
    for (const FakeRawPrinter *station :
         {mainPrinter.get(), kitchenPrinter.get(), barPrinter.get(), grillPrinter.get()})
        EXPECT_LE(station->connectionCount(), 1);
    post();
    EXPECT_EQ(printedCount(), printed);
    // The order was fetched for the first post only; the second one stopped before that step.
    EXPECT_EQ(backend.countOf("GET", kOrderPath), 1);
    ASSERT_EQ(notifier->state().items.size(), 1);
    EXPECT_EQ(notifier->state().items.first().id, kOrderId);
    EXPECT_EQ(notifier->state().items.first().source, QStringLiteral("WAITER"));
    EXPECT_EQ(notifier->state().unreadCount(), 1);
}
