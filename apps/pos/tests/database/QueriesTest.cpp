/*
 * Exercises the local store through its typed tables, joins and raw SQL, and checks what callers
 * rely on: row order, limits, rollback, wiping, watches and literal search. Jobs run on the
 * store's worker, and wait() holds a test until the outcome is back. Watch results arrive through
 * the event loop instead, so tests about them also call spin(). Rows go in through companions,
 * which carry the values to write, and come back as entities.
 */
#include "fixtures/StoreFixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using namespace velmora::pos;

namespace {

// Runs the event loop for the given time, so that queued results can be delivered; a plain sleep
// on this thread would hold them back.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

const QDateTime kBase(QDate(2024, 6, 1), QTime(12, 0, 0));

// The time passed as `at` replaces any createdAt already set in `others`; its remaining fields are
// kept.
SyncQueueCompanion entry(const QString &clientId, const QDateTime &at,
                         SyncQueueCompanion others = {})
{
    others.createdAt = at;
    return SyncQueueCompanion::insert(clientId, "order", "create", "{}", others);
}

} // namespace

using QueriesTest = StoreTest;

TEST_F(QueriesTest, PendingBatchTakesTheOldest50InWrittenOrderAndSkipsSpentEntries)
{
    wait(db().transaction([this](Session &s) {
        const auto &q = db().syncQueue();
        // Written newest first, so the key order differs from the time order.
        for (int i = 59; i >= 0; --i)
            q.insert(s, entry(QStringLiteral("p%1").arg(i), kBase.addSecs(10 + i)));
        // The pair marks the retry limit: a failed entry with 14 tries is still taken, one with 15
        // is not. Both have the same time, so only the count separates them.
        q.insert(s, entry("failed14", kBase.addSecs(1), {.status = "failed", .retryCount = 14}));
        q.insert(s, entry("failed15", kBase.addSecs(1), {.status = "failed", .retryCount = 15}));
        q.insert(s, entry("processed", kBase, {.status = "processed"}));
        // The same second: an order's creation before its payment.
        q.insert(s,
                 SyncQueueCompanion::insert("o", "order", "create", "{}",
                                            {.createdAt = kBase.addSecs(2)}));
        q.insert(s,
                 SyncQueueCompanion::insert("o", "payment", "create", "{}",
                                            {.createdAt = kBase.addSecs(2)}));
    }));
    // Of the 65 rows, 63 qualify: failed14, the two "o" entries and p0 to p59. Sorted by time,
    // failed14 is at index 0, the "o" pair at 1 and 2, and p0 at 3, so the limit of 50 ends at
    // index 49 with p46.
    const auto batch = wait(db().getPendingSyncItems());
    ASSERT_EQ(batch.size(), 50);
    EXPECT_EQ(batch[0].clientId(), "failed14");
    EXPECT_EQ(batch[1].entityType(), "order");
    EXPECT_EQ(batch[2].entityType(), "payment");
    EXPECT_EQ(batch[3].clientId(), "p0");
    EXPECT_EQ(batch[49].clientId(), "p46");
    for (const auto &e : batch) {
        EXPECT_NE(e.clientId(), "failed15");
        EXPECT_NE(e.clientId(), "processed");
    }
    EXPECT_EQ(wait(db().syncQueue().count()), 65) << "nothing is removed by reading the batch";
}

TEST_F(QueriesTest, OrderItemsComeInTimeOrderThenInsertionOrder)
{
    const auto &items = db().orderItems();
    // An unknown order gives an empty list, not a failure.
    EXPECT_TRUE(wait(db().getOrderItems("none")).isEmpty());
    wait(db().transaction([&](Session &s) {
        // The three share one time and are written out of alphabetical order, so sorting by id
        // would give a, m, z and be noticed.
        for (const char *id : {"z", "a", "m"})
            items.insert(s,
                         OrderItemsCompanion::insert(id, "o1", "p", "Tea", 1, 1, 1,
                                                     {.createdAt = kBase}));
        // Written last but five seconds older, so it has to come first.
        items.insert(s,
                     OrderItemsCompanion::insert("early", "o1", "p", "Tea", 1, 1, 1,
                                                 {.createdAt = kBase.addSecs(-5)}));
        items.insert(s, OrderItemsCompanion::insert("other", "o2", "p", "Tea", 1, 1, 1));
    }));
    QStringList ids;
    for (const auto &line : wait(db().getOrderItems("o1")))
        ids << line.id();
    EXPECT_EQ(ids, (QStringList{"early", "z", "a", "m"}));
}

TEST_F(QueriesTest, WipeEmptiesTenTablesKeepsTwoAndNeverReusesAQueueId)
{
    wait(db().orders().insert(OrdersCompanion::insert("o1", "t", "DINE_IN")));
    wait(db().customers().insert(CustomersCompanion::insert("c1", "t", "Aysel")));
    wait(db().orderItemDeletions().insert(
            OrderItemDeletionsCompanion::insert("i1", "o1", "Tea", 1, 2, 2)));
    wait(db().customInsert("INSERT OR IGNORE INTO printed_batches (key, printed_at) VALUES (?, ?)",
                           {"batch-1", QDateTime::currentDateTime()}));
    // Ends up as the id of the last of three queue entries, for comparison after the wipe.
    qint64 lastId = 0;
    for (int i = 0; i < 3; ++i)
        lastId = wait(
                db().syncQueue().insert(SyncQueueCompanion::insert("x", "order", "create", "{}")));

    wait(db().wipeAll());

    for (const char *table :
         {"sync_queue", "payments", "order_items", "orders", "restaurant_tables", "combos",
          "combo_categories", "products", "categories", "customers"})
        EXPECT_EQ(rawScalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    EXPECT_EQ(wait(db().orderItemDeletions().count()), 1);
    EXPECT_EQ(wait(db().printedBatches().count()), 1);
    // A counter restarted by the wipe would hand out a low id again, and one already used could
    // then stand for two different entries.
    EXPECT_GT(
            wait(db().syncQueue().insert(SyncQueueCompanion::insert("y", "order", "create", "{}"))),
            lastId);
}

TEST_F(QueriesTest, FailedTransactionRollsBackEverything)
{
    wait(db().orders().insert(OrdersCompanion::insert("o1", "t", "DINE_IN")));
    // The delete succeeds before the insert is refused. The count of 1 afterwards shows that it
    // was undone together with the failed step; without the rollback it would be 0.
    EXPECT_THROW(wait(db().transaction([this](Session &s) {
                     db().orders().deleteAll(s);
                     db().orders().insert(s,
                                          OrdersCompanion{.id = "o2"}); // refused: missing values
                 })),
                 InvalidDataException);
    EXPECT_EQ(wait(db().orders().count()), 1);
}

TEST_F(QueriesTest, WatchedSelectIsToldOncePerTransaction)
{
    QObject context;
    QList<int> deliveries;
    const auto &q = db().syncQueue();
    // The watch delivers its current result once at the start, here 0 rows, and again after a
    // write to its table.
    q.watch(Query{.where = q.col("status").eq("pending")}, &context,
            [&](const QList<SyncQueueEntity> &rows) { deliveries << int(rows.size()); });
    QElapsedTimer timer;
    timer.start();
    // The first result has to be in before anything is written; otherwise it could already include
    // the new rows and the expected 0 would never be seen.
    while (deliveries.isEmpty() && timer.elapsed() < 5000)
        spin(5);
    ASSERT_EQ(deliveries, QList<int>{0});

    // Three inserts in one transaction must give a single delivery of 3, not 1, 2 and 3.
    wait(db().transaction([&](Session &s) {
        for (int i = 0; i < 3; ++i)
            q.insert(s, SyncQueueCompanion::insert("x", "order", "create", "{}"));
    }));
    wait(db().orders().insert(
            OrdersCompanion::insert("o1", "t", "DINE_IN"))); // another table: not told
    wait(db().customStatement("SELECT 1"));
    // Leaves time for a surplus delivery to turn up before the list is compared.
    spin(100);
    EXPECT_EQ(deliveries, (QList<int>{0, 3}));
}

// An awaited job hands back its value or its failure, the watchers of its
// writes hear of them before the caller goes on, and a caller whose store is
// closed while its job waits on the worker still gets the job's outcome (the
// store finishes every job it took before it closes).
TEST_F(QueriesTest, AnAwaitedJobHandsBackItsOutcomeAfterTellingTheWatchers)
{
    wait(db().customSelect("SELECT 1")); // the store opened
    QStringList heard;
    QObject::connect(db().connection(), &DatabaseConnection::tablesUpdated, db().connection(),
                     [&heard](const QSet<QString> &tables) {
                         heard << QStringLiteral("told %1").arg(tables.values().join(','));
                     });
    const auto &q = db().syncQueue();
    // The closure called here lasts until the end of the whole statement, so its reference
    // captures stay valid while wait() runs the suspended coroutine.
    wait([&]() -> QCoro::Task<> {
        const qint64 id = co_await db().transaction([&q](Session &s) {
            return q.insert(s, SyncQueueCompanion::insert("x", "order", "create", "{}"));
        });
        heard << QStringLiteral("resumed with %1").arg(id);
    }());
    EXPECT_EQ(heard, (QStringList{"told sync_queue", "resumed with 1"}));

    // An SQL error on the worker reaches the caller as an exception, and the count that follows
    // shows the store still works afterwards.
    EXPECT_THROW(wait(db().run([](Session &s) { s.execute("SELECT * FROM no_such_table"); })),
                 DatabaseException);
    EXPECT_EQ(wait(db().run([&q](Session &s) { return q.count(s); })), 1);

    std::optional<int> counted;
    bool failed = false;
    // The sleep holds up the worker, so this job is still unfinished and the next one waiting when
    // the store is reopened.
    const auto countAfterAWhile = [&q](Session &s) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return q.count(s);
    };
    // The lambda captures nothing and takes what it needs as parameters. A coroutine keeps its
    // parameters in its own frame, whereas captures would be gone with the temporary closure once
    // this statement ends. `counted` and `failed` are references, so they must outlive both tasks.
    QCoro::Task<> pending = [](auto job, AppDatabase &store,
                               std::optional<int> &out) -> QCoro::Task<> {
        out = co_await store.run(job);
    }(countAfterAWhile, db(), counted);
    QCoro::Task<> refused = [](AppDatabase &store, bool &out) -> QCoro::Task<> {
        try {
            co_await store.run([](Session &s) { s.execute("SELECT * FROM no_such_table"); });
        } catch (const DatabaseException &) {
            out = true;
        }
    }(db(), failed);
    reopen(); // waits for both jobs on the worker
    QElapsedTimer timer;
    timer.start();
    // The outcomes may be ready while the coroutines still have to resume on this thread, so the
    // event loop runs until both have, or five seconds pass.
    while ((!counted || !failed) && timer.elapsed() < 5000)
        spin(5);
    EXPECT_EQ(counted, 1);
    EXPECT_TRUE(failed);
}

// A watch may go (its screen closed) just as its select finishes on the
// worker: the result is dropped and nothing touches the watch that is gone (a
// touch of its freed memory crashes now and then, and always in the sanitizer
// build). Each round lets the select run a little longer before the watch goes.
TEST_F(QueriesTest, AWatchGoneWhileItsSelectFinishesIsLeftAlone)
{
    const auto &q = db().syncQueue();
    for (int i = 0; i < 20; ++i)
        wait(q.insert(SyncQueueCompanion::insert("x", "order", "create", "{}")));
    int late = 0; // results delivered once their watch was gone
    for (int round = 0; round < 400; ++round) {
        auto context = std::make_unique<QObject>();
        // Shared with the callback, which may outlive the round; a plain local would then be read
        // after its end.
        auto gone = std::make_shared<bool>(false);
        q.watch(Query{}, context.get(), [&late, gone](const QList<SyncQueueEntity> &) {
            if (*gone)
                ++late;
        });
        QElapsedTimer running;
        running.start();
        // A busy wait of 0 to 195 microseconds in steps of 5, repeated every 40 rounds. It must
        // not run the event loop, or the result could be delivered before the watch goes.
        while (running.nsecsElapsed() < (round % 40) * 5000) { }
        context.reset();
        *gone = true;
    }
    wait(db().customStatement("SELECT 1")); // after every select of the rounds
    // Gives results still on their way a chance to arrive, so a late one would be counted.
    spin(50);
    EXPECT_EQ(late, 0);
}

TEST_F(QueriesTest, RawStatementsShareTheConnection)
{
    const QString mark = "INSERT OR IGNORE INTO printed_batches (key, printed_at) VALUES (?, ?)";
    // A minute in the past, so the check below can tell the first row from one overwritten by the
    // second insert.
    const QDateTime first = QDateTime::currentDateTime().addSecs(-60);
    EXPECT_EQ(wait(db().customInsert(mark, {"k", first})), 1);
    EXPECT_EQ(wait(db().customInsert(mark, {"k", QDateTime::currentDateTime()})), 0)
            << "an ignored insert adds no row";
    const auto batches = wait(db().printedBatches().select());
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches.first().printedAt().toSecsSinceEpoch(), first.toSecsSinceEpoch());

    wait(db().syncQueue().insert(SyncQueueCompanion::insert("a", "order", "create", "{}")));
    wait(db().syncQueue().insert(
            SyncQueueCompanion::insert("b", "order", "create", "{}", {.status = "failed"})));
    // The raw query sees rows written through the typed table. Entry "a" was given no status and
    // counts as pending, while "b" is failed, hence 1.
    const auto rows = wait(
            db().customSelect("SELECT COUNT(*) AS c FROM sync_queue WHERE status = 'pending'"));
    EXPECT_EQ(rows.first().value("c").toInt(), 1);
}

TEST_F(QueriesTest, SearchTextIsBoundAndTakenLiterally)
{
    const auto &c = db().customers();
    wait(c.insert(CustomersCompanion::insert("1", "t", "Ali 100%", {.phone = "+994"})));
    wait(c.insert(CustomersCompanion::insert("2", "t", "Aliyev",
                                             {.email = "x'); DROP TABLE customers; --"})));
    auto search = [&](const QString &text) {
        QStringList ids;
        // The three columns are joined by "or", so one match is enough, and a customer without a
        // phone or email can still be found by name.
        for (const auto &row : wait(c.select(Query{.where = c.col("full_name").contains(text)
                                                           || c.col("phone").contains(text)
                                                           || c.col("email").contains(text),
                               .limit = 20})))
            ids << row.id();
        return ids;
    };
    EXPECT_EQ(search("li"), (QStringList{"1", "2"}));
    EXPECT_EQ(search("0%"), QStringList{"1"});
    // Taken as a wildcard, "%" would match both customers; as plain text it is only in "Ali 100%".
    EXPECT_EQ(search("%"), QStringList{"1"});
    EXPECT_EQ(search("DROP TABLE customers"), QStringList{"2"});
    // The email that reads like SQL was stored and searched as text, so the table still has both
    // rows.
    EXPECT_EQ(wait(c.count()), 2);
}

TEST_F(QueriesTest, LeftOuterJoinKeepsLinesWhoseProductIsGone)
{
    wait(db().products().insert(ProductsCompanion::insert("p1", "t", "Tea", 2, {.cost = 0.5})));
    wait(db().orders().insert(OrdersCompanion::insert("o1", "t", "DINE_IN", {.status = "PAID"})));
    wait(db().orders().insert(OrdersCompanion::insert("o2", "t", "DINE_IN")));
    // The lines differ in one respect each: i1 has a paid order and a known product, i2 a product
    // that does not exist, and i3 an order that is not paid. The status filter drops i3, and the
    // outer join keeps i2.
    wait(db().orderItems().insert(OrderItemsCompanion::insert("i1", "o1", "p1", "Tea", 2, 2, 4)));
    wait(db().orderItems().insert(OrderItemsCompanion::insert("i2", "o1", "gone", "Old", 1, 3, 3)));
    wait(db().orderItems().insert(OrderItemsCompanion::insert("i3", "o2", "p1", "Tea", 1, 2, 2)));

    const auto items = db().orderItems();
    // Under an alias the columns must come from this object, and its rows are mapped with the same
    // "o" below.
    const auto orders = db().orders().createAlias("o");
    const auto products = db().products();
    const auto rows = wait(db().select(JoinQuery{
            .from = items.ref(),
            .joins = {orders.innerJoin(orders.col("id").eq(items.col("order_id"))),
                      products.leftOuterJoin(products.col("id").eq(items.col("product_id")))},
            .where = orders.col("status").eq("PAID"),
            .orderBy = {items.col("id").asc()},
    }));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(items.map(rows[0], items.aliasedName()).id(), "i1");
    EXPECT_EQ(orders.map(rows[0], "o").status(), "PAID");
    EXPECT_EQ(products.mapOrNull(rows[0], "products")->cost(), std::optional<double>(0.5));
    // For i2 the product side of the row is empty, so mapOrNull gives no value where a product
    // would otherwise be built from nulls.
    EXPECT_FALSE(products.mapOrNull(rows[1], "products").has_value());
    // A wrong column name is refused as soon as it is asked for, before any SQL is run.
    EXPECT_THROW(items.col("no_such_column"), std::invalid_argument);
}
