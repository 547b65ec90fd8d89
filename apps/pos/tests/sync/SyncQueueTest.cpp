/*
 * Checks the outgoing queue end to end: rows are written to the store, the service pushes them to
 * a fake back end, and the tests compare the recorded requests with what became of the rows. An
 * entry leaves the queue's open set in one of two ways: the server accepts it and it becomes
 * "processed", or it is parked as "failed" with a retry count of 15. Transport and server failures
 * leave the rows untouched. Several tests run a table of cases and renew the world or empty the
 * queue between them, so that no case sees another's rows.
 */
#include "fixtures/SyncFixture.h"

#include "core/sync/SyncPush.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// The outgoing queue: what goes into a push, and what each answer does to the rows.
namespace {

class SyncQueueTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        // The base call builds a new secure store, so the token can only be stored after it. For
        // the same reason a test that calls resetWorld() itself has to sign in again.
        SyncFixture::SetUp();
        signIn();
    }

    QJsonObject success(const QString &clientId, const QString &serverId = {})
    {
        QJsonObject result{{"clientId", clientId}, {"status", "success"}};
        // An empty id leaves the key out altogether; a test that needs `serverId` present but
        // empty builds the object by hand.
        if (!serverId.isEmpty())
            result.insert("serverId", serverId);
        return result;
    }
    void answerWith(const QJsonArray &results)
    {
        // The same results go to every push, whatever it carried, so a test can answer for entries
        // that were not sent.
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

// 120 rows make batches of 50, 50 and 20. The first holds seconds 0 to 4, the second 5 to 9, the
// third 10 and 11. The rows of second 11 have the lowest ids, so sorting by id alone would send
// them first, while sorting by time alone would leave the order within a second open.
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
    // The empty push shows in the count of batches below, which stays at three.
    EXPECT_EQ(waitOrThrow(service->pushPending()), 0); // nothing left: no request

    const QList<QStringList> batches = pushedBatches();
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches.at(0) + batches.at(1) + batches.at(2), expected);
    for (const SyncQueueEntity &r : rows()) {
        EXPECT_EQ(r.status(), "processed");
        // The clock has not moved since the rows were written, so the time of processing is
        // exactly its value.
        EXPECT_EQ(r.processedAt(), clock);
    }
}

// pushPending() sends one batch, whereas a cycle goes on while batches come back full and without
// refusals. The refusal here is entry 60, inside the second batch of 50: that batch is full, but
// the cycle stops after it, with 50 + 49 = 99 entries processed and the last 20 not sent. Going on
// after a refusal could send the refused entry again and again within one cycle.
TEST_F(SyncQueueTest, OneCycleDrainsABacklogUntilABatchIsShortOrHasARefusal)
{
    constexpr int kBatch = SyncService::kBatchSize;
    constexpr int kEntries = 2 * kBatch + 20;
    // Padded to four digits, as in "e-0060", so the names also sort in the order of writing.
    const auto idOf = [](int n) { return QStringLiteral("e-%1").arg(n, 4, 10, QLatin1Char('0')); };
    struct Case
    {
        const char *name;
        QString refused; // the one entry the server answers "error" for
        QList<int> batchSizes;
        int processedAfterOneCycle;
    };
    const QList<Case> cases{
            {"every entry taken: the whole backlog in one cycle",
             {},
             {kBatch, kBatch, 20},
             kEntries},
            {"a refusal in the second batch: the rest waits for the next cycle",
             idOf(kBatch + 10),
             {kBatch, kBatch},
             2 * kBatch - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty condition matches every row. The same service and store serve both cases, and
        // rows left from the first would spoil the count of processed entries.
        waitOrThrow(db->syncQueue().deleteWhere(Expr()));
        backend.clearRequests();
        for (int i = 0; i < kEntries; ++i)
            queueRow(idOf(i));
        const QString refused = c.refused;
        answerPushes([refused](const QJsonObject &item) {
            const QString id = item.value("clientId").toString();
            return QJsonObject{{"clientId", id}, {"status", id == refused ? "error" : "success"}};
        });

        QCoro::waitFor(service->syncNow());

        QList<int> sizes;
        // Only the sizes are compared; the order of the entries is the subject of the test before.
        for (const QStringList &batch : pushedBatches())
            sizes << int(batch.size());
        EXPECT_EQ(sizes, c.batchSizes);
        EXPECT_EQ(waitOrThrow(db->syncQueue().count(db->syncQueue().col("status").eq("processed"))),
                  c.processedAfterOneCycle);
    }
}

// A push stays small enough to leave the HTTP client in one write, unless its
// oldest entry alone is larger; batches cut short by either cap are not the
// end of the backlog.
TEST_F(SyncQueueTest, OneCycleDrainsABacklogWhoseBatchesAreCutByTheByteCaps)
{
    acceptAll();
    struct Case
    {
        const char *name;
        qsizetype payloadBytes;
        qsizetype bodyCap;
    };
    // Each payload is an eighth of the cap plus the twelve characters around the filler, so at
    // most seven fit into one body. Sixty entries therefore need at least nine pushes, each well
    // below the limit of 50 entries. A cycle that took a batch of fewer than 50 for the last one
    // would stop after the first.
    const Case cases[] = {
            {"small entries: bodies of one write", SyncService::kOneWritePushBytes / 8,
             SyncService::kOneWritePushBytes},
            {"entries over one write: bodies up to the request cap", SyncService::kMaxPushBytes / 8,
             SyncService::kMaxPushBytes},
    };
    constexpr int kEntries = SyncService::kBatchSize + 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        waitOrThrow(db->syncQueue().deleteWhere(Expr()));
        backend.clearRequests();
        // The filler is plain ASCII, so one character is one byte in the body.
        const QString payload =
                QStringLiteral("{\"notes\":\"%1\"}").arg(QString(c.payloadBytes, u'n'));
        QStringList expected;
        for (int i = 0; i < kEntries; ++i) {
            expected << QStringLiteral("e-%1").arg(i, 3, 10, QLatin1Char('0'));
            queueRow(expected.last(), "order", std::nullopt, 0, "pending", payload);
        }

        QCoro::waitFor(service->syncNow());

        const QList<QStringList> batches = pushedBatches();
        ASSERT_GT(batches.size(), 2);
        QStringList arrived;
        for (const QStringList &batch : batches) {
            // More than one entry shows that entries are still grouped, and fewer than the batch
            // size that the byte cap ended the batch and not the count.
            EXPECT_GT(batch.size(), 1);
            EXPECT_LT(batch.size(), SyncService::kBatchSize);
            arrived += batch;
        }
        EXPECT_EQ(arrived, expected);
        EXPECT_EQ(waitOrThrow(db->syncQueue().count(db->syncQueue().col("status").eq("processed"))),
                  kEntries);
        for (const RecordedRequest &request : backend.requestsTo("/api/v1/sync/push"))
            EXPECT_LE(request.body.size(), c.bodyCap);
    }
}

// The stored payload text has to go into the body as it is. Parsed into a QJsonObject and written
// out again, its keys would come out sorted and 2.0 would become 2. The rest of each item is built
// around it, with quotes in a clientId escaped and the time written with milliseconds and no zone.
TEST_F(SyncQueueTest, TheBodyCarriesEachStoredPayloadByteForByte)
{
    acceptAll();
    store(SecureStoreKeys::kDeviceId, "pos-1741356309000");
    const QString payload =
            QStringLiteral(R"({"orderType":"DINE_IN","tableId":null,"guestCount":2,)"
                           R"("subtotal":2.0,"totalAmount":12.5,"items":[]})");
    queueRow("ord-1", "order", QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9)), 0, "pending",
             payload);
    // A "failed" row with 3 refusals is still below the limit, so it is sent along with the
    // pending one. Its later time puts it second.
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

// Two open rows share the clientId "ord-1", so the results are matched by position among equals:
// the first closes the create row, the second the status row. Looking up by clientId alone would
// let the refusal land on the order that was accepted.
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
    // One refusal adds one to the count, and the row stays open for the next push.
    EXPECT_EQ(row(status).retryCount(), 1);
    EXPECT_EQ(row(status).errorMessage(), "bad status");
    // An unknown clientId changes nothing and does not stop the others.
    EXPECT_EQ(row(payment).status(), "processed");
    const OrderEntity stored = order("ord-1");
    EXPECT_EQ(stored.serverId(), "srv-77");
    EXPECT_TRUE(stored.isSynced());
    EXPECT_EQ(stored.syncedAt(), clock);
}

// The order is marked as synced only together with a server id. An accepted order without an id
// has its queue entry closed, but the order itself keeps `isSynced` false. The last case shares
// the order's clientId under another entity type, so the type has to be checked as well.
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

// Starting at 13 refusals saves sending the entry fifteen times: the first push makes it 14, the
// second 15. The status is "failed" before and after, so it is the count that tells a parked row
// from one to be sent again.
TEST_F(SyncQueueTest, TheFifteenthRefusalParksTheEntryAndSaysSo)
{
    const qint64 id = queueRow("ord-1", "order", std::nullopt, 13, "failed");
    answerWith({QJsonObject{{"clientId", "ord-1"}, {"status", "error"}, {"error", "no table"}}});

    // The fourteenth refusal: still sent again.
    waitOrThrow(service->pushPending());
    EXPECT_EQ(row(id).retryCount(), 14);
    // Refusals below the limit are recorded on the row only, without a diagnostics entry.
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
    // The alert is sent by a task of its own that may outlast the push, so the test has to let
    // events run until it arrives.
    settle([this] { return backend.countOf("POST", "/api/v1/alerts/pos-event") == 1; });
    // If no alert came, value(0) yields a default request instead of reading past the end, and the
    // comparisons below fail.
    const QJsonObject alert = backend.requestsTo("/api/v1/alerts/pos-event").value(0).json();
    EXPECT_EQ(alert.value("type").toString(), "sync_error");
    EXPECT_EQ(alert.value("message").toString(), "Sinxron qeydi serverdə 15 dəfə rədd edildi");
    EXPECT_EQ(alert.value("details").toString(), "order ord-1: no table");

    // Never sent again; the status events count it as failed.
    EXPECT_EQ(waitOrThrow(service->pushPending()), 0);
    // Two requests for three calls: the last one found nothing to send.
    EXPECT_EQ(backend.countOf("POST", "/api/v1/sync/push"), 2);
    QCoro::waitFor(service->syncNow());
    // A parked entry counts as failed and no longer as pending, and it does not keep the cycle
    // from ending as "idle" with a time of last sync.
    EXPECT_EQ(described().last(), "idle p=0 f=1 last");
}

// Results are applied in order up to the malformed one. What was accepted before it is kept, so
// "a" is not sent twice. "c" stays pending even though the server took it, and will go out again
// with the next push.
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

// Failures of this kind say nothing about single entries. Counting them as refusals would park
// good entries after an outage long enough for fifteen attempts, and splitting the batch would
// only multiply the requests. So the push fails as a whole and the rows stay as they were.
TEST_F(SyncQueueTest, AFailureWorthRepeatingChangesNoRowAndSplitsNothing)
{
    const QByteArray portalPage = "<html><body>Sign in to the guest Wi-Fi</body></html>";
    // The last case differs from a stray unknown clientId among known ones, which is skipped: here
    // no result names an entry that was sent, so the answer as a whole is not believed. The 403
    // and 422 cases count as repeatable because their bodies give no reason in JSON.
    const struct
    {
        const char *name;
        FakeResponse response;
    } cases[] = {
            {"server error", FakeResponse::json(500, QJsonObject{{"message", "down"}})},
            {"unavailable", FakeResponse::json(503, QJsonObject{{"message", "later"}})},
            {"token refused", FakeResponse::json(401, QJsonObject{{"message", "expired"}})},
            {"request time-out", FakeResponse::json(408, QJsonObject{{"message", "slow"}})},
            {"too many requests", FakeResponse::json(429, QJsonObject{{"message", "wait"}})},
            {"hang-up", FakeResponse{.hangUp = true}},
            // Not the server's word about the entries: a captive portal, a
            // proxy or a maintenance page answers so.
            {"a refusal without a reason", FakeResponse{.status = 403}},
            {"a proxy's refusal page",
             FakeResponse{.status = 422, .body = portalPage, .contentType = "text/html"}},
            {"a success that is a web page",
             FakeResponse{.status = 200, .body = portalPage, .contentType = "text/html"}},
            {"an empty success", FakeResponse{.status = 200}},
            {"a cut answer",
             FakeResponse{.status = 200,
                          .body = R"({"data":[{"clientId":"a","status":"succ)",
                          .contentType = "application/json"}},
            {"a success without a list of results", FakeResponse::json(200, QJsonObject{})},
            {"a success whose results are no list",
             FakeResponse::json(200, QJsonObject{{"data", QJsonObject{}}})},
            {"a success whose results name none of the entries",
             FakeResponse::json(200,
                                QJsonObject{{"data",
                                             QJsonArray{QJsonObject{{"clientId", "zz"},
                                                                    {"status", "error"}}}}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        signIn();
        const qint64 first = queueRow("a");
        const qint64 second = queueRow("b");
        backend.on("POST", "/api/v1/sync/push", c.response);
        EXPECT_NE(waitForFailure(service->pushPending()), nullptr);
        // Never split (Qt itself sends a request once more after a hang-up).
        const QList<QStringList> batches = pushedBatches();
        EXPECT_FALSE(batches.isEmpty());
        // Every request is compared, and not their number, because the hang-up case may record the
        // same batch twice.
        for (const QStringList &batch : batches)
            EXPECT_EQ(batch, (QStringList{"a", "b"}));
        for (const qint64 id : {first, second}) {
            EXPECT_EQ(row(id).status(), "pending");
            // Still zero, so these failures do not bring an entry closer to being parked.
            EXPECT_EQ(row(id).retryCount(), 0);
        }
        EXPECT_TRUE(diagnostics->entries().isEmpty());
    }
}

// The push route answers `refusal` to every push that carries `poison`, and
// accepts every entry of the others.
FakeResponse refuseWholeWhenCarrying(const RecordedRequest &request, const QString &poison,
                                     const FakeResponse &refusal)
{
    QJsonArray results;
    for (const QJsonValue &item : request.json().value(QStringLiteral("items")).toArray()) {
        const QString clientId = item.toObject().value(QStringLiteral("clientId")).toString();
        // Returns at once and drops the results gathered so far: entries ahead of the refused one
        // are not accepted either, as with a server that rejects the request before it looks at
        // the items.
        if (clientId == poison)
            return refusal;
        results << QJsonObject{{"clientId", clientId}, {"status", "success"}};
    }
    return FakeResponse::json(200, QJsonObject{{"data", results}});
}

// When the refusal covers the whole request, the entry at fault is found by halving. Five entries
// split into 2 and 3, the three into 1 and 2, the two into 1 and 1, which makes seven requests in
// all. A request refused with a single entry in it names the culprit, which is parked at once; the
// others go through.
TEST_F(SyncQueueTest, ARequestRefusedAsAWholeIsSplitDownToTheEntryItRefusesWhichIsParked)
{
    const QString longMessage(4000, u'x');
    // The reason is the status followed by `message`, or by `error` where there is no message; a
    // list is written as JSON. A 413 needs no readable body, unlike the 422 web page in the test
    // before. The cut reason is 200 characters long: 10 for "HTTP 422: ", 189 of the text and the
    // ellipsis.
    const struct
    {
        const char *name;
        FakeResponse refusal;
        QString reason;
    } cases[] = {
            {"body too large",
             FakeResponse::json(413,
                                QJsonObject{{"statusCode", 413},
                                            {"error", "Payload Too Large"},
                                            {"message", "Request body is too large"}}),
             "HTTP 413: Request body is too large"},
            {"body too large for a proxy: the status is the reason",
             FakeResponse{
                     .status = 413, .body = "<html>too large</html>", .contentType = "text/html"},
             "HTTP 413"},
            {"bad request with a list of messages",
             FakeResponse::json(400, QJsonObject{{"message", QJsonArray{"items.2 is invalid"}}}),
             R"(HTTP 400: ["items.2 is invalid"])"},
            {"a reason given as an error text",
             FakeResponse::json(400, QJsonObject{{"error", "item 3: payload cannot be read"}}),
             "HTTP 400: item 3: payload cannot be read"},
            {"a long reason is cut to a log line",
             FakeResponse::json(422, QJsonObject{{"message", longMessage}}),
             "HTTP 422: " + QString(189, u'x') + QChar(0x2026)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        signIn();
        // Two orders' entries, interleaved; the server will not take "o2-add".
        const QStringList ids{"o1", "o2", "o1-add", "o2-add", "o1-paid"};
        QList<qint64> rowIds;
        for (const QString &id : ids)
            rowIds << queueRow(id);
        backend.on("POST", "/api/v1/sync/push",
                   [refusal = c.refusal](const RecordedRequest &request) {
                       return refuseWholeWhenCarrying(request, QStringLiteral("o2-add"), refusal);
                   });

        // The parked entry is counted too, since the push has settled it: four taken and one
        // refused for good.
        EXPECT_EQ(waitOrThrow(service->pushPending()), 5);

        // Halves in queue order, each settled before the next goes out.
        EXPECT_EQ(pushedBatches(),
                  (QList<QStringList>{{"o1", "o2", "o1-add", "o2-add", "o1-paid"},
                                      {"o1", "o2"},
                                      {"o1-add", "o2-add", "o1-paid"},
                                      {"o1-add"},
                                      {"o2-add", "o1-paid"},
                                      {"o2-add"},
                                      {"o1-paid"}}));
        for (qsizetype i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(ids.at(i).toStdString());
            const SyncQueueEntity stored = row(rowIds.at(i));
            if (ids.at(i) == "o2-add") {
                EXPECT_EQ(stored.status(), "failed");
                // Set straight to the limit, although this was the entry's first push. That keeps
                // it out of later pushes without a status of its own.
                EXPECT_EQ(stored.retryCount(), 15);
                EXPECT_EQ(stored.errorMessage(), c.reason);
            } else {
                EXPECT_EQ(stored.status(), "processed");
            }
        }
        ASSERT_EQ(diagnostics->entries().size(), 1);
        const DiagEntry entry = diagnostics->entries().first();
        EXPECT_EQ(entry.category, "sync");
        EXPECT_EQ(entry.level, "error");
        EXPECT_EQ(entry.message, "Server sinxron qeydini qəbul etmədi");
        EXPECT_EQ(entry.details, "order o2-add: " + c.reason);
        // As with the fifteenth refusal, the alert travels apart from the push and has to be
        // waited for.
        settle([this] { return backend.countOf("POST", "/api/v1/alerts/pos-event") == 1; });
        const QJsonObject alert = backend.requestsTo("/api/v1/alerts/pos-event").value(0).json();
        EXPECT_EQ(alert.value("type").toString(), "sync_error");
        EXPECT_EQ(alert.value("details").toString(), "order o2-add: " + c.reason);

        // Parked for good: never sent again, counted as failed.
        EXPECT_EQ(waitOrThrow(service->pushPending()), 0);
        QCoro::waitFor(service->syncNow());
        EXPECT_EQ(described().last(), "idle p=0 f=1 last");
    }
}

// The batch of four is refused because of "c" and split, then the half {a, b} meets a 503. The
// push must end there: sending {c, d} would let later entries reach the server before earlier
// ones.
TEST_F(SyncQueueTest, AServerErrorInAHalfEndsThePushSoNothingBehindItOvertakesIt)
{
    const QStringList ids{"a", "b", "c", "d"};
    QList<qint64> rowIds;
    for (const QString &id : ids)
        rowIds << queueRow(id);
    const FakeResponse tooLarge = FakeResponse::json(413, QJsonObject{{"message", "too large"}});
    // The handler captures this by reference, so clearing it below brings the server back without
    // setting a new route.
    bool failing = true;
    backend.on("POST", "/api/v1/sync/push", [&](const RecordedRequest &request) {
        // Down for the first half of the split batch.
        if (failing && request.json().value("items").toArray().size() == 2)
            return FakeResponse::json(503, QJsonObject{{"message", "restarting"}});
        return refuseWholeWhenCarrying(request, QStringLiteral("c"), tooLarge);
    });

    EXPECT_NE(waitForFailure(service->pushPending()), nullptr);
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{{"a", "b", "c", "d"}, {"a", "b"}}));
    for (const qint64 id : rowIds) {
        // The 413 for the whole batch leaves no trace on the rows either; only a request with a
        // single entry leads to parking.
        EXPECT_EQ(row(id).status(), "pending");
        EXPECT_EQ(row(id).retryCount(), 0);
    }

    // Back: the next push starts again at the oldest entry.
    failing = false;
    backend.clearRequests();
    // The split is not remembered: the full batch goes out again, {a, b} passes, {c, d} is refused
    // and halved, "c" is parked and "d" is taken. All four are settled, hence 4.
    EXPECT_EQ(waitOrThrow(service->pushPending()), 4);
    EXPECT_EQ(pushedBatches(),
              (QList<QStringList>{{"a", "b", "c", "d"}, {"a", "b"}, {"c", "d"}, {"c"}, {"d"}}));
    EXPECT_EQ(row(rowIds.at(2)).status(), "failed");
    EXPECT_EQ(row(rowIds.at(2)).errorMessage(), "HTTP 413: too large");
    for (const int i : {0, 1, 3})
        EXPECT_EQ(row(rowIds.at(i)).status(), "processed");
}

// "big" and "half" together come to 5/4 of the cap, so the first batch ends after "big". "small"
// would still fit beside it, but would then overtake "half". "half" and "small" share the second
// body. "oversized" exceeds the cap by itself and goes alone, since waiting for room would block
// the queue for ever.
TEST_F(SyncQueueTest, OnePushBodyStaysWithinTheByteCapWithoutReorderingTheEntries)
{
    acceptAll();
    // A payload of about `bytes` bytes.
    const auto payload = [](qsizetype bytes) {
        return QStringLiteral("{\"notes\":\"%1\"}").arg(QString(bytes, u'n'));
    };
    const qsizetype cap = SyncService::kMaxPushBytes;
    queueRow("big", "order", std::nullopt, 0, "pending", payload(cap * 3 / 4));
    queueRow("half", "order", std::nullopt, 0, "pending", payload(cap / 2));
    queueRow("small", "order", std::nullopt, 0, "pending", payload(100));
    queueRow("oversized", "order", std::nullopt, 0, "pending", payload(cap + 1000));
    queueRow("after", "order", std::nullopt, 0, "pending", payload(100));

    int pushes = 0;
    // Four pushes are expected, and a fifth that returns 0. The limit of ten ends the test if an
    // entry is sent over and over.
    while (waitOrThrow(service->pushPending()) > 0)
        ASSERT_LT(++pushes, 10);

    // The small entry never jumps ahead of the one before it; the entry over
    // the cap on its own goes out alone.
    EXPECT_EQ(pushedBatches(),
              (QList<QStringList>{{"big"}, {"half", "small"}, {"oversized"}, {"after"}}));
    for (const RecordedRequest &request : backend.requestsTo("/api/v1/sync/push")) {
        // The cap binds only bodies with several entries, because a single entry cannot be made
        // smaller.
        if (request.json().value("items").toArray().size() > 1)
            EXPECT_LE(request.body.size(), cap);
    }
    for (const SyncQueueEntity &r : rows())
        EXPECT_EQ(r.status(), "processed");
}

// A payload that is no JSON object is caught before sending, so the server sees only "good" and
// the push counts one entry. The broken row goes straight to the limit of 15; left open, it would
// be picked up as the oldest entry every time.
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

// enqueueIn() writes the entry through the caller's session, so it shares the fate of the change
// beside it. entriesQueued() is called after the transactions are over, when the new row is there
// to be counted.
TEST_F(SyncQueueTest, AnEntryAndTheChangeItDescribesCommitTogetherOrNotAtAll)
{
    // Without a network nothing is pushed, so the row can be examined while it is still in the
    // queue.
    network.kinds = {"none"};
    SyncJson payload;
    payload.text("orderType", "DINE_IN").amount("totalAmount", 4);

    waitOrThrow(db->transaction([&](Session &s) {
        db->orders().insert(s, OrdersCompanion::insert("ord-1", "tenant", "DINE_IN"));
        service->enqueueIn(s, "ord-1", SyncEntity::order, SyncOperation::create, payload);
    }));
    // A second order with the same id fails its insert: its entry is not kept either.
    EXPECT_NE(waitForFailure(db->transaction([&](Session &s) {
                  // The entry is written before the insert that fails, so only the rollback can
                  // remove it. In the opposite order the entry would never have been written and
                  // the test would prove nothing.
                  service->enqueueIn(s, "ord-1", SyncEntity::order, SyncOperation::create, payload);
                  db->orders().insert(s, OrdersCompanion::insert("ord-1", "tenant", "DINE_IN"));
              })),
              nullptr);
    QCoro::waitFor(service->entriesQueued());

    const QList<SyncQueueEntity> queued = rows();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued.first().entityType(), "order");
    EXPECT_EQ(queued.first().operation(), "create");
    // The amount was given as 4 and is stored as 4.0, so whole amounts keep a decimal in the
    // payload text.
    EXPECT_EQ(queued.first().payload(), R"({"orderType":"DINE_IN","totalAmount":4.0})");
    // Offline: no request, the status of the moment with the new count.
    EXPECT_EQ(described(), (QStringList{"offline p=1 f=0"}));
    EXPECT_EQ(backend.countOf("POST", "/api/v1/sync/push"), 0);
}

// Queueing through the service while online sends the entry without waiting for the next cycle.
TEST_F(SyncQueueTest, QueueingOnlineStartsAnImmediatePushThatEndsWithTheStatusOfTheMoment)
{
    acceptAll();
    SyncJson payload;
    payload.text("status", "PAID");
    QCoro::waitFor(
            service->enqueue("ord-1", SyncEntity::orderStatus, SyncOperation::update, payload));
    // Both conditions are needed: a service that is not busy may not have started the push yet,
    // and the status event marks its end.
    settle([this] { return !service->isBusy() && !progress.isEmpty(); });
    EXPECT_EQ(pushedBatches(), (QList<QStringList>{{"ord-1"}}));
    // There is no "last", because an immediate push is not a full cycle and does not set the time
    // of last sync. Nor does it announce "syncing".
    EXPECT_EQ(described(), (QStringList{"idle p=0 f=0"}));
}

// Offline, only a signed-in slave with a peer passes its entries over the local network. A master
// does not, even with three peers. In each case the push ends quietly, without a status event or a
// request to the back end.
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
        // Set after resetWorld(), which puts the network back to wifi and the local network back
        // to its defaults.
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

// The answers of one push land in one commit: the rows, refused or taken,
// and the server's id on the order.
TEST_F(SyncQueueTest, TheAnswersOfOnePushLandInOneCommit)
{
    insertOrder("ord-1");
    queueRow("ord-1", "order");
    queueRow("ord-2", "order");
    queueRow("pay-1", "payment");
    answerWith({success("ord-1", "srv-1"),
                QJsonObject{{"clientId", "ord-2"}, {"status", "error"}, {"error", "no"}},
                success("pay-1")});
    QList<QSet<QString>> commits;
    // Declared after `commits`, so it is destroyed first and ends the connection while the list
    // still exists.
    QObject receiver;
    // Connected after the rows are written, so that their own commits are not counted.
    QObject::connect(db->connection(), &DatabaseConnection::tablesUpdated, &receiver,
                     [&commits](const QSet<QString> &tables) { commits << tables; });

    // Three answers, the refused one included; an entry counts as settled by the push whether it
    // was taken or not.
    EXPECT_EQ(waitOrThrow(service->pushPending()), 3);
    // Lets notifications that are still on their way arrive. Without it a second commit could come
    // in after the check and go unnoticed.
    pump(20);
    ASSERT_EQ(commits.size(), 1);
    // Both tables in one notification: a crash between the two writes cannot leave a closed entry
    // whose order lacks its server id.
    EXPECT_EQ(commits.first(), (QSet<QString>{"sync_queue", "orders"}));
    EXPECT_EQ(order("ord-1").serverId(), "srv-1");
}

// Processed entries are removed with a write-back once they are a week old,
// unless an order opened before them is still open (the open-orders pull and
// a line's removal still read the entries of open orders). Waiting and parked
// entries stay whatever their age. The removal runs with the first write-back
// of the program's run, then once a day.
TEST_F(SyncQueueTest, ProcessedEntriesAWeekOldGoWithAWriteBackUnlessAnOlderOrderIsStillOpen)
{
    struct Case
    {
        const char *name;
        std::optional<qint64> openOrderAgeDays; // an open order opened that long ago
        QStringList kept;
    };
    // The limit is the earlier of a week ago and the opening of the open order. With an order
    // opened 10 days ago, "done-12" goes but "done-8" stays. With one opened 2 days ago the week
    // decides, and both go. "parked-30" is the oldest of all and stays because it was never
    // processed.
    const QList<Case> cases{
            {"no open order", std::nullopt, {"parked-30", "done-6", "new"}},
            {"an order open for 10 days", 10, {"parked-30", "done-8", "done-6", "new"}},
            {"an order open for 2 days", 2, {"parked-30", "done-6", "new"}},
    };
    for (const Case &c : cases) {
        // Also brings a new service, so each case sees the removal that comes with the first
        // write-back.
        resetWorld();
        signIn();
        acceptAll();
        if (c.openOrderAgeDays)
            waitOrThrow(db->orders().insert(
                    OrdersCompanion::insert("open-1", "tenant", "DINE_IN",
                                            {.status = QStringLiteral("OPEN"),
                                             .openedAt = clock.addDays(-*c.openOrderAgeDays)})));
        // Written directly because queueRow() cannot set `processedAt`.
        const auto processed = [this](const QString &id, int daysAgo) {
            waitOrThrow(db->syncQueue().insert(
                    SyncQueueCompanion::insert(id, "order", "create", "{}",
                                               {.status = QStringLiteral("processed"),
                                                .createdAt = clock.addDays(-daysAgo),
                                                .processedAt = clock.addDays(-daysAgo)})));
        };
        processed("done-12", 12);
        queueRow("parked-30", "order", clock.addDays(-30), 15, "failed");
        processed("done-8", 8);
        processed("done-6", 6);
        queueRow("new", "order");

        // Only "new" is sent; its write-back is what starts the removal.
        EXPECT_EQ(waitOrThrow(service->pushPending()), 1) << c.name;
        QStringList kept;
        for (const SyncQueueEntity &r : rows())
            kept << r.clientId();
        EXPECT_EQ(kept, c.kept) << c.name;
    }

    // Within the day of the last removal a write-back removes nothing; a day later it does.
    resetWorld();
    signIn();
    acceptAll();
    queueRow("new", "order");
    waitOrThrow(service->pushPending());
    // Added after the first write-back has done its removal, so at 9 days old it has to wait for
    // the next one.
    waitOrThrow(db->syncQueue().insert(
            SyncQueueCompanion::insert("done-9", "order", "create", "{}",
                                       {.status = QStringLiteral("processed"),
                                        .createdAt = clock.addDays(-9),
                                        .processedAt = clock.addDays(-9)})));
    clock = clock.addSecs(23 * 60 * 60);
    queueRow("next", "order");
    waitOrThrow(service->pushPending());
    // After 23 hours "new", "done-9" and "next" are all still there.
    EXPECT_EQ(rows().size(), 3);
    // Now exactly 24 hours since the last removal, which is enough for the next: "done-9" goes,
    // while "new" is only a day old and stays.
    clock = clock.addSecs(60 * 60);
    queueRow("last", "order");
    waitOrThrow(service->pushPending());
    QStringList kept;
    for (const SyncQueueEntity &r : rows())
        kept << r.clientId();
    EXPECT_EQ(kept, (QStringList{"new", "next", "last"}));
}
