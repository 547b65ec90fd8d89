/*
 * Runs PosSocketService over a real connection to a server process that the fixture owns. SetUp
 * signs in over HTTP, puts both tokens into the program's secure storage and only then builds the
 * service on that storage. The test provokes events through HTTP requests and polls for their
 * effects, because they arrive through the event loop some time after the reply. The pulls counter
 * runs through the whole test, so each wait names the total so far.
 */
#include "platform/api/ApiClient.h"
#include "core/realtime/PosSocketService.h"
#include "core/realtime/RealtimeAddress.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"

#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// The realtime client with the real Socket.IO client against the demo back
// end: signed in, it connects; an event the server emits reaches the order
// listeners; a push that creates an order on the server comes back as that
// server's order event, which shows nothing (a terminal's own order) but
// starts the open-orders pull.
namespace {

class RealtimeDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves only SetUp; gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        const DemoBackendProcess::Reply login =
                demo.request("POST", QStringLiteral("/auth/login"),
                             QJsonObject{{"pin", "3333"}, {"tenantSlug", "velmora-demo"}});
        ASSERT_EQ(login.status, 200);
        // A missing level in the reply reads as an empty object and a missing token as an empty
        // string, so the check on accessToken below covers the whole path.
        const QJsonObject tokens =
                login.body.toObject().value("data").toObject().value("tokens").toObject();
        accessToken = tokens.value("accessToken").toString();
        ASSERT_FALSE(accessToken.isEmpty());
        waitOrThrow(programSecureStorage().write(SecureStoreKeys::kAccessToken, accessToken));
        waitOrThrow(programSecureStorage().write(SecureStoreKeys::kRefreshToken,
                                                 tokens.value("refreshToken").toString()));

        api = std::make_unique<ApiClient>(demo.baseUrl(), programSecureStorage());
        // Only the origin, the refresh and the pull are set; unlike in SocketHarness, the
        // connection, delay and watchdog hooks keep their defaults.
        PosSocketService::Environment env;
        // With no configured address the origin is cut from the server's base URL, so the socket
        // goes to the same host and port as the HTTP requests.
        env.origin = resolveRealtimeOrigin(QString(), demo.baseUrl());
        env.refresh = [this](QString refreshToken) {
            return api->sharedRefresh(std::move(refreshToken));
        };
        // The pull is only counted; no orders are fetched.
        env.pullOpenOrders = [this] { ++pulls; };
        service = std::make_unique<PosSocketService>(programApi(), programSecureStorage(),
                                                     std::move(env));
    }
    void TearDown() override
    {
        // The service is still null when an ASSERT in SetUp returned early.
        if (service)
            service->dispose();
        service.reset();
        // The storage is not part of the fixture, so the tokens would outlive this test if they
        // were not removed.
        waitOrThrow(programSecureStorage().remove(SecureStoreKeys::kAccessToken));
        waitOrThrow(programSecureStorage().remove(SecureStoreKeys::kRefreshToken));
    }

    // Members are destroyed in reverse order: the service goes before the api that its refresh
    // callback uses, and the server process goes last.
    DemoBackendProcess demo;
    QString accessToken;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<PosSocketService> service;
    int pulls = 0;
};

} // namespace

TEST_F(RealtimeDemo, ServerEventsReachTheListenersAndOrderPushesStartThePull)
{
    QList<QrOrderNotification> orders;
    service->addOrderListener([&](const QrOrderNotification &o) { orders.append(o); });

    // The end of connect() does not mean that the socket is up, hence the separate wait for
    // isConnected().
    waitOrThrow(service->connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->isConnected(); }, 10000));

    const DemoBackendProcess::Reply emitted = demo.request(
            "POST", QStringLiteral("/control/realtime/emit"),
            QJsonObject{{"event", "order.created"},
                        {"payload",
                         QJsonObject{{"data",
                                      QJsonObject{{"orderId", "qr-1"},
                                                  {"orderNumber", "#41"},
                                                  {"source", "QR_MENU"},
                                                  {"totalAmount", "18.5"},
                                                  {"items",
                                                   QJsonArray{QJsonObject{{"productName", "Plov"},
                                                                          {"quantity", 2}}}}}}}}});
    ASSERT_EQ(emitted.status, 200) << emitted.body.toVariant().toString().toStdString();
    // This must be an ASSERT, as first() below may not be called on an empty list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !orders.isEmpty(); }, 10000));
    EXPECT_EQ(orders.first().id, QStringLiteral("qr-1"));
    EXPECT_EQ(orders.first().orderNumber, QStringLiteral("41"));
    EXPECT_EQ(orders.first().source, QStringLiteral("QR_MENU"));
    EXPECT_DOUBLE_EQ(orders.first().totalAmount, 18.5);
    ASSERT_EQ(orders.first().items.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pulls == 1; }, 5000));

    // Another terminal's push: the server's "order.created" from "POS".
    const QJsonObject order{
            {"orderType", "DINE_IN"},
            {"totalAmount", 5.0},
            {"items",
             QJsonArray{QJsonObject{
                     {"clientItemId", "l-1"}, {"productId", "p-1"}, {"quantity", 1.0}}}}};
    // The access token goes along as the last argument, since the push is made as the signed-in
    // user, under a device id of its own.
    const DemoBackendProcess::Reply pushed =
            demo.request("POST", QStringLiteral("/sync/push"),
                         QJsonObject{{"deviceId", "pos-other"},
                                     {"items",
                                      QJsonArray{QJsonObject{{"clientId", "other-order-1"},
                                                             {"entityType", "order"},
                                                             {"operation", "create"},
                                                             {"payload", order}}}}},
                         accessToken);
    ASSERT_EQ(pushed.status, 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pulls == 2; }, 10000));
    // Nothing signals that a notification did not come. The extra 200 ms of event loop give a
    // stray one time to arrive before the count is checked.
    QTest::qWait(200);
    EXPECT_EQ(orders.size(), 1);
}
