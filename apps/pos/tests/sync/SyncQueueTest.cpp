#include "SyncFixture.h"

#include "core/sync/SyncPush.h"

#include <gtest/gtest.h>

// The outgoing queue: what goes into a push, and what each answer does to the rows.
namespace {

class SyncQueueTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        signIn();
    }

    QJsonObject success(const QString &clientId, const QString &serverId = {})
    {
        QJsonObject result{{"clientId", clientId}, {"status", "success"}};
        if (!serverId.isEmpty())
            result.insert("serverId", serverId);
        return result;
    }
    void answerWith(const QJsonArray &results)
    {
        backend.onJson("POST", "/api/v1/sync/push", 200, QJsonObject{{"data", results}});
    }
    void insertOrder(const QString &id)
    {
        waitOrThrow(db->orders().insert(OrdersCompanion::insert(id, "tenant", "DINE_IN")));
    }
    OrderEntity order(const QString &id)
    {
        return *waitOrThrow(db->orders().getSingleOrNull(db->orders().col("id").eq(id)));
    }
};

TEST_F(SyncQueueTest, ABacklogDrainsFiftyAtATimeOldestFirstAndInInsertionOrderWithinASecond)
{
    acceptAll();
    // Written newest first, with runs of rows in one second: the batches follow
    // the time, then the order of writing.
    QStringList expected;
    for (int second = 11; second >= 0; --second) {
        for (int i = 0; i < 10; ++i) {
            const QString id = QStringLiteral("s%1-%2").arg(second).arg(i);
            queueRow(id, "order", clock.addSecs(second));
        }
    }
    for (int second = 0; second < 12; ++second)
        for (int i = 0; i < 10; ++i)
            expected << QStringLiteral("s%1-%2").arg(second).arg(i);

    EXPECT_EQ(waitOrThrow(service->pushPending()), 50);
    EXPECT_EQ(waitOrThrow(service->pushPending()), 50);
    EXPECT_EQ(waitOrThrow(service->pushPending()), 20);
    EXPECT_EQ(waitOrThrow(service->pushPending()), 0); // nothing left: no request

    const QList<QStringList> batches = pushedBatches();
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches.at(0) + batches.at(1) + batches.at(2), expected);
    for (const SyncQueueEntity &r : rows()) {
        EXPECT_EQ(r.status(), "processed");
        EXPECT_EQ(r.processedAt(), clock);
    }
}

TEST_F(SyncQueueTest, TheBodyCarriesEachStoredPayloadByteForByte)
{
    acceptAll();
    store(SecureStoreKeys::kDeviceId, "pos-1741356309000");
    const QString payload =
            QStringLiteral(R"({"orderType":"DINE_IN","tableId":null,"guestCount":2,)"
                           R"("subtotal":2.0,"totalAmount":12.5,"items":[]})");
    queueRow("ord-1", "order", QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9)), 0, "pending",
             payload);
    queueRow("pay-\"1\"", "payment", QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), 3, "failed",
             R"({"amount":7.0})");

    waitOrThrow(service->pushPending());
    const QList<RecordedRequest> pushes = backend.requestsTo("/api/v1/sync/push");
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(pushes.at(0).body,
              QByteArray(R"({"deviceId":"pos-1741356309000","items":[)"
                         R"({"clientId":"ord-1","entityType":"order","operation":"create",)"
                         R"("payload":{"orderType":"DINE_IN","tableId":null,"guestCount":2,)"
                         R"("subtotal":2.0,"totalAmount":12.5,"items":[]},)"
                         R"("timestamp":"2025-03-07T14:05:09.000"},)"
                         R"({"clientId":"pay-\"1\"","entityType":"payment","operation":"create",)"
                         R"("payload":{"amount":7.0},"timestamp":"2025-12-31T23:59:59.000"}]})"));
    EXPECT_EQ(pushes.at(0).header("content-type"), "application/json");
    EXPECT_EQ(pushes.at(0).header("authorization"), "Bearer token-1");
}

TEST_F(SyncQueueTest, EachResultClosesTheFirstOpenRowWithItsClientId)
{
    insertOrder("ord-1");
    const qint64 create = queueRow("ord-1", "order");
    const qint64 status = queueRow("ord-1", "order_status");
    const qint64 payment = queueRow("pay-1", "payment");
    answerWith({success("ord-1", "srv-77"),
                QJsonObject{{"clientId", "ord-1"}, {"status", "error"}, {"error", "bad status"}},
                success("nobody-sent-this"), success("pay-1")});

    waitOrThrow(service->pushPending());

    EXPECT_EQ(row(create).status(), "processed");
    EXPECT_EQ(row(status).status(), "failed");
    EXPECT_EQ(row(status).retryCount(), 1);
    EXPECT_EQ(row(status).errorMessage(), "bad status");
    // An unknown clientId changes nothing and does not stop the others.
    EXPECT_EQ(row(payment).status(), "processed");
    const OrderEntity stored = order("ord-1");
    EXPECT_EQ(stored.serverId(), "srv-77");
    EXPECT_TRUE(stored.isSynced());
    EXPECT_EQ(stored.syncedAt(), clock);
}

TEST_F(SyncQueueTest, ServerIdsAreTakenOnlyFromAcceptedOrderResults)
{
    const struct
    {
        const char *name;
        QString entityType;
        QJsonObject result;
        std::optional<QString> serverId;
    } cases[] = {
            {"accepted order with a server id", "order", success("ord-1", "srv-1"), "srv-1"},
            {"accepted order without one", "order", success("ord-1"), std::nullopt},
            {"an empty server id is none", "order",
             QJsonObject{{"clientId", "ord-1"}, {"status", "success"}, {"serverId", ""}},
             std::nullopt},
            {"a refused order", "order",
             QJsonObject{{"clientId", "ord-1"}, {"status", "error"}, {"serverId", "srv-2"}},
             std::nullopt},
            {"another entity with the order's clientId", "order_status", success("ord-1", "srv-3"),
             std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        signIn();
        insertOrder("ord-1");
        queueRow("ord-1", c.entityType);
        answerWith({c.result});
        waitOrThrow(service->pushPending());
        EXPECT_EQ(order("ord-1").serverId(), c.serverId);
        EXPECT_EQ(order("ord-1").isSynced(), c.serverId.has_value());
    }
}

TEST_F(SyncQueueTest, TheFifteenthRefusalParksTheEntryAndSaysSo)
{
    const qint64 id = queueRow("ord-1", "order", std::nullopt, 13, "failed");
    answerWith({QJsonObject{{"clientId", "ord-1"}, {"status", "error"}, {"error", "no table"}}});

    // The fourteenth refusal: still sent again.
    waitOrThrow(service->pushPending());
    EXPECT_EQ(row(id).retryCount(), 14);
    EXPECT_TRUE(diagnostics->entries().isEmpty());

    // The fifteenth: parked, with a problem entry and an alert.
    waitOrThrow(service->pushPending());
    EXPECT_EQ(row(id).status(), "failed");
    EXPECT_EQ(row(id).retryCount(), 15);
    EXPECT_EQ(row(id).errorMessage(), "no table");
    ASSERT_EQ(diagnostics->entries().size(), 1);
    const DiagEntry entry = diagnostics->entries().first();
    EXPECT_EQ(entry.category, "sync");
    EXPECT_EQ(entry.level, "error");
    EXPECT_EQ(entry.message, "Sinxron qeydi serverdə 15 dəfə rədd edildi");
    EXPECT_EQ(entry.details, "order ord-1: no table");
    settle([this] { return backend.countOf("POST", "/api/v1/alerts/pos-event") == 1; });
    const QJsonObject alert = backend.requestsTo("/api/v1/alerts/pos-event").value(0).json();
    EXPECT_EQ(alert.value("type").toString(), "sync_error");
    EXPECT_EQ(alert.value("message").toString(), "Sinxron qeydi serverdə 15 dəfə rədd edildi");
    EXPECT_EQ(alert.value("details").toString(), "order ord-1: no table");

    // Never sent again; the status events count it as failed.
    EXPECT_EQ(waitOrThrow(service->pushPending()), 0);
    EXPECT_EQ(backend.countOf("POST", "/api/v1/sync/push"), 2);
    QCoro::waitFor(service->syncNow());
    EXPECT_EQ(described().last(), "idle p=0 f=1 last");
}

TEST_F(SyncQueueTest, AResultWithoutClientIdOrStatusFailsThePushAfterTheResultsBeforeIt)
{
    const qint64 first = queueRow("a");
    const qint64 second = queueRow("b");
    const qint64 third = queueRow("c");
    answerWith({success("a"), QJsonObject{{"clientId", "b"}}, success("c")});

    EXPECT_NE(waitForFailure(service->pushPending()), nullptr);
    EXPECT_EQ(row(first).status(), "processed");
    EXPECT_EQ(row(second).status(), "pending");
    EXPECT_EQ(row(third).status(), "pending");
}

TEST_F(SyncQueueTest, AFailedRequestOrAnAnswerWithoutResultsChangesNoRow)
{
    const struct
    {
        const char *name;
        FakeResponse response;
    } cases[] = {
            {"server error", FakeResponse::json(500, QJsonObject{{"message", "down"}})},
            {"no data list", FakeResponse::json(200, QJsonObject{{"data", QJsonObject{}}})},
            {"a list without the data key", FakeResponse::json(200, QJsonArray{success("a")})},
            {"hang-up", FakeResponse{.hangUp = true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        signIn();
        const qint64 id = queueRow("a");
        backend.on("POST", "/api/v1/sync/push", c.response);
        EXPECT_NE(waitForFailure(service->pushPending()), nullptr);
        EXPECT_EQ(row(id).status(), "pending");
        EXPECT_EQ(row(id).retryCount(), 0);
    }
}

TEST_F(SyncQueueTest, AnEntryWhosePayloadIsNotAnObjectIsParkedAndDoesNotHoldBackTheRest)
{
    acceptAll();
    const qint64 broken = queueRow("bad", "order", std::nullopt, 0, "pending", "[1,2]");
    const qint64 good = queueRow("good");
    EXPECT_EQ(waitOrThrow(service->pushPending()), 1);
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{{"good"}}));
    EXPECT_EQ(row(broken).status(), "failed");
    EXPECT_EQ(row(broken).retryCount(), 15);
    EXPECT_EQ(row(good).status(), "processed");
    ASSERT_EQ(diagnostics->entries().size(), 1);
    EXPECT_EQ(diagnostics->entries().first().category, "sync");
}

TEST_F(SyncQueueTest, AnEntryAndTheChangeItDescribesCommitTogetherOrNotAtAll)
{
    network.kinds = {"none"};
    SyncJson payload;
    payload.text("orderType", "DINE_IN").amount("totalAmount", 4);

    waitOrThrow(db->transaction([&](Session &s) {
        db->orders().insert(s, OrdersCompanion::insert("ord-1", "tenant", "DINE_IN"));
        service->enqueueIn(s, "ord-1", SyncEntity::order, SyncOperation::create, payload);
    }));
    // A second order with the same id fails its insert: its entry is not kept either.
    EXPECT_NE(waitForFailure(db->transaction([&](Session &s) {
                  service->enqueueIn(s, "ord-1", SyncEntity::order, SyncOperation::create, payload);
                  db->orders().insert(s, OrdersCompanion::insert("ord-1", "tenant", "DINE_IN"));
              })),
              nullptr);
    QCoro::waitFor(service->entriesQueued());

    const QList<SyncQueueEntity> queued = rows();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued.first().entityType(), "order");
    EXPECT_EQ(queued.first().operation(), "create");
    EXPECT_EQ(queued.first().payload(), R"({"orderType":"DINE_IN","totalAmount":4.0})");
    // Offline: no request, the status of the moment with the new count.
    EXPECT_EQ(described(), (QStringList{"offline p=1 f=0"}));
    EXPECT_EQ(backend.countOf("POST", "/api/v1/sync/push"), 0);
}

TEST_F(SyncQueueTest, QueueingOnlineStartsAnImmediatePushThatEndsWithTheStatusOfTheMoment)
{
    acceptAll();
    SyncJson payload;
    payload.text("status", "PAID");
    QCoro::waitFor(
            service->enqueue("ord-1", SyncEntity::orderStatus, SyncOperation::update, payload));
    settle([this] { return !service->isBusy() && !progress.isEmpty(); });
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{{"ord-1"}}));
    EXPECT_EQ(described(), (QStringList{"idle p=0 f=0"}));
}

TEST_F(SyncQueueTest, AnImmediatePushWithoutNetworkHandsOverOnlyAsASlave)
{
    const struct
    {
        const char *name;
        bool signedIn;
        int peers;
        LanRole role;
        int handOvers;
    } cases[] = {
            {"slave with peers", true, 1, LanRole::slave, 1},
            {"master", true, 3, LanRole::master, 0},
            {"no peers", true, 0, LanRole::standalone, 0},
            {"signed out", false, 1, LanRole::slave, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        if (c.signedIn)
            signIn();
        queueRow("a");
        network.kinds = {"none"};
        lan.current.peerCount = c.peers;
        lan.currentRole = c.role;
        QCoro::waitFor(service->pushNow());
        EXPECT_EQ(lan.handOvers, c.handOvers);
        EXPECT_TRUE(progress.isEmpty());
        EXPECT_EQ(backend.countOf("POST", "/api/v1/sync/push"), 0);
    }
}

} // namespace
