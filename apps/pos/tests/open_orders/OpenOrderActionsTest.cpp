// Freeing a table and asking for an order's server copy: what reaches the back
// end, and what is refused before it could.
#include "fixtures/SyncFixture.h"

#include "core/orders/OpenOrderActions.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// Runs freeTableOrders and fetchServerOrder against a fake back end and judges them twice: by the
// result they return and by the request paths the back end recorded. Both checks are needed,
// because an order can fail either before a request is sent or after the server answers. The
// fixture signs in and accepts every pushed queue entry by default; a test that needs a refusal
// installs its own answer. Orders must be stored before they are freed, and routes registered
// before the call that uses them.
class OpenOrderActionsTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        signIn();
        // The reply repeats the entry's own clientId, which ties each result to the entry that was
        // pushed.
        answerPushes([](const QJsonObject &item) {
            return QJsonObject{{"clientId", item.value("clientId")}, {"status", "success"}};
        });
    }

    // Without a serverId the order is addressed by its local id in the free-table path; with one,
    // as for o-2 and srv-2 below, the server id takes its place.
    void storeOrder(const QString &id, std::optional<QString> serverId = std::nullopt)
    {
        waitOrThrow(db->orders().insert(
                OrdersCompanion::insert(id, QStringLiteral("tenant"), QStringLiteral("DINE_IN"),
                                        {.serverId = serverId, .totalAmount = 10.0})));
    }

    // Keeps the order of sending and the encoded form of each path, so a test can compare the
    // whole list; the suffix filter leaves pushes out.
    QStringList freePathsSent() const
    {
        QStringList paths;
        for (const RecordedRequest &request : backend.requests())
            if (request.encodedPath.endsWith(QStringLiteral("/free-table")))
                paths << request.encodedPath;
        return paths;
    }
};

TEST_F(OpenOrderActionsTest, HostileIdsAreOneEncodedSegmentOrNoRequest)
{
    const QString prefix = QStringLiteral("/api/v1/orders/");
    struct Case
    {
        QString id;
        std::optional<QString> sent;
    };
    // Traced by character: / becomes %2F, ? becomes %3F, # becomes %23 and % becomes %25, so the
    // id stays one segment. The letter ə is two UTF-8 bytes, hence %C9%99. Dots are left alone by
    // percent-encoding, so ".." would still mean the parent path and has to be refused instead.
    const Case cases[] = {
            {QStringLiteral("ord/1?x#%"), prefix + QStringLiteral("ord%2F1%3Fx%23%25/free-table")},
            {QStringLiteral(".."), std::nullopt},
            {QStringLiteral("ə 1"), prefix + QStringLiteral("%C9%99%201/free-table")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // The path list is compared exactly, so each case needs a world without the previous
        // case's requests; the sign-in has to be repeated after the reset.
        resetWorld();
        signIn();
        storeOrder(c.id);
        // The route is registered under the decoded path, while the check below reads the encoded
        // one. For a refused id no route exists and the expected list is empty.
        if (c.sent)
            backend.onJson("POST", QUrl::fromPercentEncoding(c.sent->toUtf8()), 200,
                           QJsonObject{{"data", QJsonObject{}}});
        const FreeTableOutcome outcome = waitOrThrow(freeTableOrders(*db, *api, *service, {c.id}));
        EXPECT_EQ(freePathsSent(), c.sent ? QStringList{*c.sent} : QStringList{});
        EXPECT_EQ(outcome.freed, c.sent ? 1 : 0);
        EXPECT_EQ(outcome.failed, c.sent ? 0 : 1);
    }
}

TEST_F(OpenOrderActionsTest, TheServerCopyIsAskedForByOneEncodedSegment)
{
    struct Case
    {
        QString id;
        std::optional<QString> sent;
    };
    // An empty id is refused as well: with nothing after the last slash, the path would no longer
    // name a single order.
    const Case cases[] = {
            {QStringLiteral("ord/1?x#%"), QStringLiteral("/api/v1/orders/ord%2F1%3Fx%23%25")},
            {QStringLiteral(".."), std::nullopt},
            {QStringLiteral(""), std::nullopt},
            {QStringLiteral("ə 1"), QStringLiteral("/api/v1/orders/%C9%99%201")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // Clearing the record is enough here, since fetchServerOrder is given only the api and no
        // order is stored.
        backend.clearRequests();
        if (c.sent)
            backend.onJson("GET", QUrl::fromPercentEncoding(c.sent->toUtf8()), 200,
                           QJsonObject{{"data", QJsonObject{{"status", "PAID"}}}});
        const std::optional<QJsonObject> copy = waitOrThrow(fetchServerOrder(*api, c.id, 3000));
        QStringList paths;
        for (const RecordedRequest &request : backend.requests())
            paths << request.encodedPath;
        EXPECT_EQ(paths, c.sent ? QStringList{*c.sent} : QStringList{});
        EXPECT_EQ(copy.has_value(), c.sent.has_value());
        if (copy)
            EXPECT_EQ(copy->value("status").toString(), QStringLiteral("PAID"));
    }
}

TEST_F(OpenOrderActionsTest, AnOrderWithAnEntryTheServerRefusedIsNotFreed)
{
    storeOrder(QStringLiteral("o-1"), QStringLiteral("srv-1"));
    storeOrder(QStringLiteral("o-2"), QStringLiteral("srv-2"));
    // A payment of o-1 the server keeps refusing, and one of o-2 it takes.
    queueRow(QStringLiteral("pay-1"), QStringLiteral("payment"), std::nullopt, 0,
             QStringLiteral("pending"), QStringLiteral("{\"orderId\":\"o-1\",\"amount\":5.0}"));
    queueRow(QStringLiteral("pay-2"), QStringLiteral("payment"), std::nullopt, 0,
             QStringLiteral("pending"), QStringLiteral("{\"orderId\":\"o-2\",\"amount\":5.0}"));
    // Replaces the accepting answer from SetUp. Both replies carry an error text, so only the
    // status tells the refused pay-1 from the accepted pay-2.
    answerPushes([](const QJsonObject &item) {
        const bool refused = item.value("clientId") == QStringLiteral("pay-1");
        return QJsonObject{{"clientId", item.value("clientId")},
                           {"status", refused ? "error" : "success"},
                           {"error", "no"}};
    });
    backend.onJson("POST", QStringLiteral("/api/v1/orders/srv-2/free-table"), 200,
                   QJsonObject{{"data", QJsonObject{}}});
    const FreeTableOutcome outcome =
            waitOrThrow(freeTableOrders(*db, *api, *service, {"o-1", "o-2"}));
    EXPECT_EQ(outcome.freed, 1);
    EXPECT_EQ(outcome.failed, 1);
    // The queue went out before the bills were closed.
    ASSERT_GE(backend.requests().size(), 2);
    EXPECT_EQ(backend.requests().first().encodedPath, QStringLiteral("/api/v1/sync/push"));
    // The count of failures alone would not prove that o-1 was held back, because srv-1 has no
    // route and a request for it would fail too. The exact list shows that only srv-2 was asked
    // for.
    EXPECT_EQ(freePathsSent(), QStringList{QStringLiteral("/api/v1/orders/srv-2/free-table")});
}

TEST_F(OpenOrderActionsTest, ARefusedOrUnansweredFreeCountsAsFailed)
{
    storeOrder(QStringLiteral("o-1"));
    storeOrder(QStringLiteral("o-2"));
    backend.onJson("POST", QStringLiteral("/api/v1/orders/o-1/free-table"), 403,
                   QJsonObject{{"message", "no"}});
    // o-2 has no route: the fake back end answers 404.
    const FreeTableOutcome outcome =
            waitOrThrow(freeTableOrders(*db, *api, *service, {"o-1", "o-2"}));
    EXPECT_EQ(outcome.freed, 0);
    EXPECT_EQ(outcome.failed, 2);
    // A refusal of o-1 must not end the run: two recorded paths show that o-2 was still tried
    // after the 403.
    EXPECT_EQ(freePathsSent().size(), 2) << "each order is tried, one after another";
}

} // namespace
