// Orders a waiter's handheld posts to the master: checked whole, stored once,
// announced on every post.
#include "LanServerFixture.h"

#include "core/orders/IncomingNotifications.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace velmora::pos;

// Drives the waiter route over HTTP and checks each post on three sides: the reply, the rows in
// the orders table and the notifications handed to the announceOrder callback. SetUp puts that
// callback into the options before the server starts, then makes the client, so a test only has to
// post. The callback appends to a list in the fixture, which the tests read once the reply has
// arrived. A refused body must leave table and list empty, while a repeated order adds a
// notification but no second row.
class LanWaiterOrderTest : public LanServerTest
{
protected:
    void SetUp() override
    {
        LanServerTest::SetUp();
        LanServer::Options options = serverOptions();
        options.announceOrder = [this](const QrOrderNotification &order) { announced << order; };
        startServer(std::move(options));
        makeClient();
    }

    LanReply post(const QByteArray &body)
    {
        return waitOrThrow(
                client->request(QByteArrayLiteral("POST"), QStringLiteral("/waiter/orders"), body));
    }
    // Counts the whole table without a filter, so a row stored under an unexpected id or tenant is
    // noticed too.
    int orderRows()
    {
        return wait(db().customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM orders")))
                .first()
                .value(QStringLiteral("n"))
                .toInt();
    }

    QList<QrOrderNotification> announced;
};

TEST_F(LanWaiterOrderTest, ABodyWithAnyFaultIsRefusedBeforeAnythingIsWritten)
{
    // Order id and tenant are valid here, so the 201 lines, one above the limit, are the only
    // fault. The first line gets no comma before it, which keeps the JSON well formed.
    QByteArray manyLines = R"({"orderId":"w-1","tenantId":"tnt_demo_0001","items":[)";
    for (int i = 0; i < 201; ++i)
        manyLines += QByteArray(i ? "," : "") + R"({"name":"Çay","qty":1})";
    manyLines += "]}";
    // An empty error means that only the status is checked for that case.
    const struct
    {
        const char *name;
        QByteArray body;
        int status;
        QString error;
    } cases[] = {
            {"no order id", R"({"tenantId":"tnt_demo_0001"})", 400,
             QStringLiteral("orderId və tenantId tələb olunur")},
            {"a null tenant id", R"({"orderId":"w-1","tenantId":null})", 400,
             QStringLiteral("orderId və tenantId tələb olunur")},
            {"another restaurant", R"({"orderId":"w-1","tenantId":"tnt_other"})", 403, {}},
            {"not an object", R"(["w-1"])", 400, {}},
            {"an order id that is a number",
             R"({"orderId":7,"tenantId":"tnt_demo_0001"})",
             400,
             {}},
            {"guests as a text",
             R"({"orderId":"w-1","tenantId":"tnt_demo_0001","guestCount":"3"})",
             400,
             {}},
            {"a line that is not an object",
             R"({"orderId":"w-1","tenantId":"tnt_demo_0001","items":[{"name":"Çay"},"x"]})",
             400,
             {}},
            {"a line name that is a number",
             R"({"orderId":"w-1","tenantId":"tnt_demo_0001","items":[{"name":5}]})",
             400,
             {}},
            {"more than 200 lines", manyLines, 400, {}},
    };
    // The cases share one server and one database, so a row written by one case also fails the
    // cases after it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LanReply reply = post(c.body);
        EXPECT_EQ(reply.status, c.status);
        if (!c.error.isEmpty())
            EXPECT_EQ(QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("error")),
                      c.error);
        EXPECT_EQ(orderRows(), 0);
        EXPECT_TRUE(announced.isEmpty());
    }
}

TEST_F(LanWaiterOrderTest, AnOrderIsStoredOnceAndAnnouncedEachTimeItIsPosted)
{
    const QByteArray body =
            R"({"orderId":"w-1","tenantId":"tnt_demo_0001","orderNumber":"W-17",)"
            R"("tableId":"tbl_salon_2","waiterId":"stf_3","waiterName":"Aysel","guestCount":3,)"
            R"("totalAmount":"24.50","notes":"tez","items":[)"
            R"({"name":"Çay","productName":"Qara çay","qty":2,"quantity":9},)"
            R"({"productName":"Dolma\u001b@\ndouble","quantity":"1.5"},{}]})";
    // The second post repeats the same id and must get the same 200 reply, so a handheld that
    // sends again sees success. The underscore keeps the counter from hiding post(), which the
    // loop calls.
    for (int post_ = 0; post_ < 2; ++post_) {
        const LanReply reply = post(body);
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        EXPECT_EQ(reply.body, R"({"ok":true,"orderId":"w-1","orderNumber":"W-17"})");
    }
    EXPECT_EQ(orderRows(), 1);
    const auto stored = wait(db().orders().getSingleOrNull(
            db().orders().col(QStringLiteral("id")).eq(QStringLiteral("w-1"))));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->tenantId(), kMasterTenant);
    EXPECT_EQ(stored->orderType(), QStringLiteral("DINE_IN"));
    EXPECT_EQ(stored->orderNumber(), QStringLiteral("W-17"));
    EXPECT_EQ(stored->tableId(), QStringLiteral("tbl_salon_2"));
    EXPECT_EQ(stored->waiterName(), QStringLiteral("Aysel"));
    EXPECT_EQ(stored->guestCount(), 3);
    EXPECT_DOUBLE_EQ(stored->totalAmount(), 24.5);
    EXPECT_EQ(stored->status(), QStringLiteral("OPEN"));
    // Compared in whole seconds, unlike receivedAt below, which must equal now exactly.
    EXPECT_EQ(stored->openedAt().toSecsSinceEpoch(), now.toSecsSinceEpoch());
    EXPECT_FALSE(stored->isSynced());
    EXPECT_EQ(wait(db().syncQueue().select()).size(), 0) << "the server learns it elsewhere";

    ASSERT_EQ(announced.size(), 2);
    const QrOrderNotification &order = announced.last();
    EXPECT_EQ(order.id, QStringLiteral("w-1"));
    EXPECT_EQ(order.source, QStringLiteral("WAITER"));
    EXPECT_EQ(order.kind, QStringLiteral("order"));
    EXPECT_EQ(order.waiterId, QStringLiteral("stf_3"));
    EXPECT_DOUBLE_EQ(order.totalAmount, 24.5);
    EXPECT_EQ(order.receivedAt, now);
    ASSERT_EQ(order.items.size(), 3);
    EXPECT_EQ(order.items.at(0).productName, QStringLiteral("Çay"));
    EXPECT_DOUBLE_EQ(order.items.at(0).quantity, 2.0);
    // A printer command in a name prints as blanks.
    EXPECT_EQ(order.items.at(1).productName, QStringLiteral("Dolma @ double"));
    EXPECT_DOUBLE_EQ(order.items.at(1).quantity, 1.5);
    EXPECT_EQ(order.items.at(2).productName, QStringLiteral("Məhsul"));
    EXPECT_DOUBLE_EQ(order.items.at(2).quantity, 0.0);
}

TEST_F(LanWaiterOrderTest, LooseValuesTakeTheirDefaults)
{
    // One body with three loose values: a name of 250 characters is cut to 200, while the amount
    // "abc" and the quantity "two" both become 0 instead of causing a refusal.
    const QString longName(250, QLatin1Char('x'));
    const LanReply reply = post(R"({"orderId":"w-2","tenantId":"tnt_demo_0001",)"
                                R"("totalAmount":"abc","items":[{"name":")"
                                + longName.toUtf8() + R"(","qty":"two"}]})");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"ok":true,"orderId":"w-2","orderNumber":""})");
    const auto stored = wait(db().orders().getSingleOrNull(
            db().orders().col(QStringLiteral("id")).eq(QStringLiteral("w-2"))));
    ASSERT_TRUE(stored);
    // The missing number is stored as no value at all, although the reply writes it as an empty
    // string.
    EXPECT_FALSE(stored->orderNumber());
    EXPECT_DOUBLE_EQ(stored->totalAmount(), 0.0);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.first().items.first().productName, QString(200, QLatin1Char('x')));
    EXPECT_DOUBLE_EQ(announced.first().items.first().quantity, 0.0);
}
