/*
 * Drives PendingServerWrites against a fake backend and checks which writes stay listed, which
 * requests go out and under which idempotency key. A write goes through add() into the list and
 * its JSON file, and replay() then sends the listed writes in order. A write taken or refused for
 * good leaves the list, while a 429, a 500 or a lost answer keeps it and stops the replay there. A
 * write that names a queue entry is passed over until that entry and the others of its order are
 * processed. The last tests use the list owned by the sync service, which replays it after its
 * push.
 */
#include "fixtures/SyncFixture.h"

#include "core/sync/PendingServerWrites.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora::pos;

// Server writes made here first: kept across restarts, sent in order, and
// dropped only when the server took or refused them.
namespace {

class PendingServerWritesTest : public SyncFixture
{
protected:
    QString file() const { return documentsPath() + QStringLiteral("/pending-writes.json"); }
    // Each call builds a new object over the same file, so a second call stands for a restart and
    // shows what was really saved.
    std::unique_ptr<PendingServerWrites> writes()
    {
        return std::make_unique<PendingServerWrites>(file(), *api, *db, *diagnostics);
    }
    // The part of the key before the colon is the kind, which selects refusal hooks and body
    // makers; the rest is the id. The body is built from the key alone, so two calls with one key
    // give equal bytes. `after` names the queue entry the write has to wait for.
    static PendingServerWrite post(const QString &key, const QString &path,
                                   std::optional<QString> after = std::nullopt)
    {
        return {key, "POST", path, QStringLiteral(R"({"key":"%1","amount":2.0})").arg(key).toUtf8(),
                after};
    }
    static QStringList keys(const PendingServerWrites &list)
    {
        QStringList out;
        for (const PendingServerWrite &write : list.entries())
            out << write.key;
        return out;
    }
    // The API prefix is cut off so that the results compare directly with the paths given to
    // post(). Repeated requests are kept in the list.
    QStringList sentPaths() const
    {
        QStringList out;
        for (const RecordedRequest &request : backend.requests())
            out << request.path.mid(QStringLiteral("/api/v1").size());
        return out;
    }
};

// Two writes are listed, "/a" before "/b". The answer under test goes to "/a" while "/b" would get
// a 201, so `sent` shows whether the replay went on past the first write.
struct ReplayCase
{
    const char *name;
    FakeResponse answer; // of the first write's path
    QStringList left;    // keys still listed after the replay
    QStringList sent;    // paths requested, in order
    bool refused;        // a diagnostics warning and the refusal hook
};

TEST_F(PendingServerWritesTest, EachAnswerDecidesWhetherTheWriteStays)
{
    const QList<ReplayCase> cases{
            {"201: taken", FakeResponse::json(201, QJsonObject{}), {}, {"/a", "/b"}, false},
            {"200: taken", FakeResponse::json(200, QJsonObject{}), {}, {"/a", "/b"}, false},
            {"400: refused, dropped",
             FakeResponse::json(400, QJsonObject{{"message", "bad"}}),
             {},
             {"/a", "/b"},
             true},
            {"404: refused, dropped",
             FakeResponse::json(404, QJsonObject{}),
             {},
             {"/a", "/b"},
             true},
            {"422: refused, dropped",
             FakeResponse::json(422, QJsonObject{}),
             {},
             {"/a", "/b"},
             true},
            {"429: kept, and nothing overtakes it",
             FakeResponse::json(429, QJsonObject{}),
             {"table:a", "combo:b"},
             {"/a"},
             false},
            {"500: kept",
             FakeResponse::json(500, QJsonObject{}),
             {"table:a", "combo:b"},
             {"/a"},
             false},
            {"no answer: kept",
             FakeResponse{.hangUp = true},
             {"table:a", "combo:b"},
             {"/a"},
             false},
    };
    for (const ReplayCase &c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        // The cases that keep their writes leave both keys in the file, and the next list would
        // load them.
        QFile::remove(file());
        backend.on("POST", "/api/v1/a", c.answer);
        backend.onJson("POST", "/api/v1/b", 201, QJsonObject{});
        auto list = writes();
        QStringList hooked;
        // Hooks are chosen by kind and get the id without it: a 400 for "table:a" is recorded as
        // "a 400". The "combo" hook must stay silent, since "/b" is only ever answered with 201.
        list->setRefusalHook("table",
                             [&](const PendingServerWrite &write, int status, const QString &) {
                                 hooked << write.id() + QLatin1Char(' ') + QString::number(status);
                             });
        list->setRefusalHook("combo", [&](const PendingServerWrite &, int, const QString &) {
            hooked << "combo";
        });
        ASSERT_TRUE(list->add(post("table:a", "/a")));
        ASSERT_TRUE(list->add(post("combo:b", "/b")));

        waitOrThrow(list->replay());

        EXPECT_EQ(keys(*list), c.left);
        EXPECT_EQ(keys(*writes()), c.left); // the file says the same
        // The network layer may repeat a request whose connection closed unanswered.
        QStringList sent = sentPaths();
        // Keeps the first occurrence of each path, so "/a", "/a" becomes "/a" and the order can
        // still be compared.
        sent.removeDuplicates();
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(hooked,
                  c.refused ? QStringList({"a " + QString::number(c.answer.status)})
                            : QStringList());
        // A refusal drops the write for good, so it must leave one warning that names the key; a
        // kept write leaves none.
        EXPECT_EQ(diagnostics->entries().size(), c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_EQ(diagnostics->entries().first().category, "sync");
            EXPECT_EQ(diagnostics->entries().first().level, "warn");
            EXPECT_TRUE(diagnostics->entries().first().message.contains("table:a"));
        }
    }
}

TEST_F(PendingServerWritesTest, AWriteWaitsUntilItsQueueEntryWasProcessed)
{
    backend.onJson("POST", "/api/v1/loyalty/redeem", 201, QJsonObject{});
    backend.onJson("POST", "/api/v1/tables", 201, QJsonObject{});
    const qint64 entry = queueRow("order-1");
    auto list = writes();
    ASSERT_TRUE(list->add(post("loyalty:order-1", "/loyalty/redeem", "order-1")));
    // This write names no queue entry, so it may pass the one held before it. That differs from a
    // failed request such as a 429, which stops everything behind it.
    ASSERT_TRUE(list->add(post("table:t9", "/tables")));

    waitOrThrow(list->replay());
    EXPECT_EQ(keys(*list), QStringList({"loyalty:order-1"}));
    EXPECT_EQ(sentPaths(), QStringList({"/tables"}));

    waitOrThrow(db->syncQueue().update(SyncQueueCompanion{.status = QStringLiteral("failed")},
                                       db->syncQueue().col("id").eq(entry)));
    waitOrThrow(list->replay());
    EXPECT_EQ(keys(*list), QStringList({"loyalty:order-1"})); // refused entries are not sent

    // Only "processed" releases the write. The expected paths below also show that "/tables", sent
    // by the first replay, is not sent again.
    waitOrThrow(db->syncQueue().update(SyncQueueCompanion{.status = QStringLiteral("processed")},
                                       db->syncQueue().col("id").eq(entry)));
    waitOrThrow(list->replay());
    EXPECT_TRUE(list->isEmpty());
    EXPECT_EQ(sentPaths(), QStringList({"/tables", "/loyalty/redeem"}));
}

// Each case adds one queue entry and tells whether it holds back a write about order-1, whose
// server id is srv-1.
struct WaitCase
{
    const char *name;
    QString clientId; // of the one entry not processed
    QString entityType;
    QString payload;
    QString status;
    bool waits;
};

// A write about an order waits for every entry of it the server must have
// first: the order's own under its local or server id and the payments
// naming it, whether waiting, refused for now or being pushed.
TEST_F(PendingServerWritesTest, AWriteWaitsForEveryEntryOfItsOrder)
{
    const QList<WaitCase> cases{
            {"the order itself", "order-1", "order", "{}", "pending", true},
            {"its status under the server id", "srv-1", "order_status", R"({"status":"PAID"})",
             "pending", true},
            {"a payment naming it", "pay-1", "payment", R"({"orderId":"order-1","amount":2.0})",
             "pending", true},
            {"a refused payment naming its server id", "pay-2", "payment",
             R"({"orderId":"srv-1","amount":2.0})", "failed", true},
            {"another order's payment", "pay-3", "payment", R"({"orderId":"order-2","amount":2.0})",
             "pending", false},
            {"a line added to it", "line-add-1", "order_items",
             R"({"orderId":"srv-1","items":[{"productId":"p1","quantity":1}]})", "pending", true},
            {"a line deletion parked", "line-del-1", "order_items",
             R"({"orderId":"order-1","itemIds":["i1"]})", "failed", true},
            {"another order's line", "line-add-2", "order_items",
             R"({"orderId":"order-2","items":[]})", "pending", false},
            {"another order's entry", "order-2", "order", "{}", "pending", false},
            {"all processed", "order-1", "order", "{}", "processed", false},
    };
    // This row ties order-1 to srv-1. Without it, the entries that name only srv-1 could not be
    // recognised as belonging to the order.
    waitOrThrow(db->orders().insert(OrdersCompanion::insert(
            QStringLiteral("order-1"), QStringLiteral("tnt-1"), QStringLiteral("TAKEAWAY"),
            {.serverId = QStringLiteral("srv-1"), .status = QStringLiteral("PAID")})));
    backend.onJson("POST", "/api/v1/loyalty/award-for-order/order-1", 200, QJsonObject{});
    for (const WaitCase &c : cases) {
        SCOPED_TRACE(c.name);
        waitOrThrow(db->syncQueue().deleteWhere(Expr()));
        backend.clearRequests();
        // The order's own entry is already processed, so the entry added next decides alone. In
        // the first case both rows carry the client id "order-1", and one processed row must not
        // hide the pending one.
        queueRow("order-1", "order", std::nullopt, 0, "processed");
        queueRow(c.clientId, c.entityType, std::nullopt, 0, c.status, c.payload);
        auto list = writes();
        ASSERT_TRUE(
                list->add(post("loyalty:order-1", "/loyalty/award-for-order/order-1", "order-1")));
        waitOrThrow(list->replay());
        EXPECT_EQ(list->isEmpty(), !c.waits);
        EXPECT_EQ(backend.requests().size(), c.waits ? 0 : 1);
        // A write that waited is still in the file and would be loaded by the next case's list.
        list->clear();
    }
}

// Every try of a kept write carries the key made for it, across restarts, so
// the server makes it once however often its answer is lost.
TEST_F(PendingServerWritesTest, EveryReplayOfAWriteSendsTheSameIdempotencyKey)
{
    // The 500 keeps "table:a" listed and stops the replay before "/b", so the first list sends a
    // single request.
    backend.onJson("POST", "/api/v1/a", 500, QJsonObject{});
    {
        auto list = writes();
        ASSERT_TRUE(list->add(post("table:a", "/a")));
        // add() makes a key when the write has none, but must keep one that is given: a write
        // already tried directly has to be repeated under the key of that try.
        PendingServerWrite given = post("table:b", "/b");
        given.idempotencyKey = QStringLiteral("tried-directly");
        ASSERT_TRUE(list->add(given));
        EXPECT_FALSE(list->entries().at(0).idempotencyKey.isEmpty());
        EXPECT_EQ(list->entries().at(1).idempotencyKey, QStringLiteral("tried-directly"));
        waitOrThrow(list->replay());
    }
    auto reopened = writes();
    backend.onJson("POST", "/api/v1/a", 201, QJsonObject{});
    backend.onJson("POST", "/api/v1/b", 201, QJsonObject{});
    waitOrThrow(reopened->replay());
    // The first "/a" comes from the first list, the second "/a" and "/b" from the reopened one.
    // The header checks below depend on these positions.
    ASSERT_EQ(sentPaths(), QStringList({"/a", "/a", "/b"}));
    const QList<RecordedRequest> sent = backend.requests();
    EXPECT_FALSE(sent.at(0).header("Idempotency-Key").isEmpty());
    EXPECT_EQ(sent.at(1).header("Idempotency-Key"), sent.at(0).header("Idempotency-Key"));
    EXPECT_EQ(sent.at(2).header("Idempotency-Key"), QByteArray("tried-directly"));
}

TEST_F(PendingServerWritesTest, AWriteKeptBeforeKeysGetsOneThatStays)
{
    {
        // An entry written by hand without an idempotency key. The block closes the file before it
        // is read, so the bytes are on disk by then.
        QFile old(file());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(R"([{"key":"table:a","method":"POST","path":"/a","body":"{}"}])");
    }
    const QString made = writes()->entries().at(0).idempotencyKey;
    EXPECT_FALSE(made.isEmpty());
    // This is a second load of the file. The keys match only if the first load saved the key it
    // made instead of holding it in memory.
    EXPECT_EQ(writes()->entries().at(0).idempotencyKey, made);
}

// A body made anew when sent: the stored body goes under the kept key; a body
// a newer local state changed is a new write, under a key of its own that its
// own repeats share.
TEST_F(PendingServerWritesTest, AMadeBodyKeepsTheKeyOnlyWhileItIsTheStoredOne)
{
    // The 500 keeps the write listed, so the same entry can be replayed three times.
    backend.onJson("POST", "/api/v1/a", 500, QJsonObject{});
    auto list = writes();
    // Starts equal to the stored body, so the first replay goes out under "k-1". The maker holds a
    // reference, so the assignment further down changes what the later replays send.
    QByteArray current = post("combo:a", "/a").body;
    list->setBodyMaker("combo",
                       [&current](PendingServerWrite) -> QCoro::Task<std::optional<QByteArray>> {
                           co_return QByteArray(current); // a copy: co_return would move from it
                       });
    PendingServerWrite write = post("combo:a", "/a");
    write.idempotencyKey = QStringLiteral("k-1");
    ASSERT_TRUE(list->add(write));
    waitOrThrow(list->replay());
    current = R"({"name":"newer"})";
    waitOrThrow(list->replay());
    waitOrThrow(list->replay());
    const QList<RecordedRequest> sent = backend.requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.at(0).header("Idempotency-Key"), QByteArray("k-1"));
    // The changed body gets a key that starts with "k-1." and is not "k-1" itself. The third
    // request has the same body as the second and must repeat its key, or a lost answer could lead
    // to a second write.
    EXPECT_TRUE(sent.at(1).header("Idempotency-Key").startsWith("k-1."));
    EXPECT_EQ(sent.at(2).header("Idempotency-Key"), sent.at(1).header("Idempotency-Key"));
}

TEST_F(PendingServerWritesTest, TheListSurvivesARestartInOrderAndANewerWriteReplacesItsKey)
{
    // With a mask of 022 a plainly created file would be 0644, readable by group and others. The
    // permission check below therefore passes only if the list narrows the access itself. The old
    // mask is put back because it belongs to the whole process.
    const mode_t umaskBefore = ::umask(022);
    {
        auto list = writes();
        ASSERT_TRUE(list->add(post("combo:c1", "/menu/products")));
        ASSERT_TRUE(list->add(post("table:t1", "/tables", "order-7")));
        PendingServerWrite newer = post("combo:c1", "/menu/products");
        // "z" stands before "a" and the value is not ASCII. Parsing and rewriting this with
        // QJsonObject would sort the members, so the body check at the end proves that the bytes
        // are kept as given.
        newer.body = R"({"z":1,"a":"Ə"})";
        ASSERT_TRUE(list->add(newer));
    }
    ::umask(umaskBefore);
    // The kept bodies may name customers: the file is its user's alone.
    EXPECT_EQ(QFile::permissions(file()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto reopened = writes();
    // "combo:c1" was added first, but its replacement goes to the end of the list, so the table
    // now comes before it.
    EXPECT_EQ(keys(*reopened), QStringList({"table:t1", "combo:c1"}));
    EXPECT_EQ(reopened->entries().at(0).afterClientId, QStringLiteral("order-7"));
    EXPECT_EQ(reopened->unconfirmedIds("combo"), QSet<QString>({"c1"}));
    EXPECT_EQ(reopened->unconfirmedIds("table"), QSet<QString>({"t1"}));

    // A pending entry for order-7 holds back "table:t1", though it is first in the list.
    queueRow("order-7");
    backend.onJson("POST", "/api/v1/menu/products", 201, QJsonObject{});
    waitOrThrow(reopened->replay());
    ASSERT_EQ(backend.requests().size(), 1); // the table waits for its order
    EXPECT_EQ(backend.requests().first().body, QByteArray(R"({"z":1,"a":"Ə"})"));
}

TEST_F(PendingServerWritesTest, AnUnwritableFileRefusesTheWrite)
{
    // A directory at this path makes saving fail. add() must then return false and keep nothing in
    // memory, so that a caller is not told a write is kept when a restart would lose it.
    QDir().mkpath(file()); // a folder where the file should be
    auto list = writes();
    EXPECT_FALSE(list->add(post("combo:c1", "/menu/products")));
    EXPECT_TRUE(list->isEmpty());
}

TEST_F(PendingServerWritesTest, OverlappingReplaysSendEachWriteOnce)
{
    // The answer takes 200 ms, so the first request is still open when the other replays are asked
    // for.
    backend.onJson("POST", "/api/v1/a", 201, QJsonObject{}, 200);
    auto list = writes();
    ASSERT_TRUE(list->add(post("table:a", "/a")));
    // A QCoro task runs at once up to its first suspension, so all three replays have begun before
    // the first wait.
    QCoro::Task<> first = list->replay();
    QCoro::Task<> second = list->replay();
    QCoro::Task<> third = list->replay();
    waitOrThrow(std::move(first));
    waitOrThrow(std::move(second));
    waitOrThrow(std::move(third));
    EXPECT_EQ(backend.countOf("POST", "/api/v1/a"), 1);
    EXPECT_TRUE(list->isEmpty());
    EXPECT_FALSE(list->isReplaying());
}

TEST_F(PendingServerWritesTest, TheCycleReplaysAfterItsPush)
{
    signIn();
    acceptAll();
    backend.onJson("POST", "/api/v1/loyalty/redeem", 201, QJsonObject{});
    queueRow("order-1");
    // The write waits for order-1, which the push of the same cycle marks as processed. Were the
    // list replayed before the push, the write would be held and still be listed at the end.
    ASSERT_TRUE(
            service->pendingWrites().add(post("loyalty:order-1", "/loyalty/redeem", "order-1")));

    waitOrThrow(service->syncNow());

    // The cycle makes other requests too; only the two whose order matters are compared.
    QStringList sent = sentPaths();
    sent.removeIf(
            [](const QString &path) { return path != "/sync/push" && path != "/loyalty/redeem"; });
    EXPECT_EQ(sent, QStringList({"/sync/push", "/loyalty/redeem"}));
    EXPECT_TRUE(service->pendingWrites().isEmpty());
}

TEST_F(PendingServerWritesTest, AWipeOfTheLocalDataForgetsThePendingWrites)
{
    ASSERT_TRUE(service->pendingWrites().add(post("combo:c1", "/menu/products")));
    service->forgetServerState();
    EXPECT_TRUE(service->pendingWrites().isEmpty());
    makeService(); // as after a restart: the file is empty too
    EXPECT_TRUE(service->pendingWrites().isEmpty());
}

} // namespace
