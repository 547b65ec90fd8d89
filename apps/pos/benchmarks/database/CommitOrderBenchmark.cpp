// One order with five lines and its sync entry committed in one transaction:
// through AppDatabase (worker thread, typed statements, awaiting the result on
// the event loop) against the same statements on bare sqlite3 with the same
// journal and sync settings, on a file on disk and on one in memory (tmpfs).
#include "../BenchPair.h"

#include "core/database/AppDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <QCoroTask>

#include <sqlite3.h>

#include <vector>

using namespace velmora::pos;

namespace {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

constexpr int kCommitsPerSample = 40;
constexpr int kRounds = 7;

// The store's own road; gives the median commit of one sample in ms.
class ThroughStore
{
public:
    explicit ThroughStore(const QString &path)
        : m_db(path)
    {
        QCoro::waitFor(m_db.customSelect(QStringLiteral("SELECT 1")));
    }

    double sample()
    {
        std::vector<double> each;
        for (int n = 0; n < kCommitsPerSample; ++n) {
            const QString orderId = newId();
            double onWorker = 0;
            QElapsedTimer timer;
            timer.start();
            // A transaction as AppDatabase::transaction runs it, timed on the worker too.
            QCoro::waitFor(m_db.run([db = &m_db, orderId, &onWorker](Session &s) {
                QElapsedTimer worker;
                worker.start();
                s.transaction([&] { writeOrder(*db, s, orderId); });
                onWorker = BenchPair::millisecondsOf(worker);
            }));
            each.push_back(BenchPair::millisecondsOf(timer));
            m_onWorker.push_back(onWorker);
        }
        return BenchPair::median(each);
    }

    // The median time of the commits of every sample on the worker itself,
    // from the start of the transaction to the end of its commit.
    double onWorker() const { return BenchPair::median(m_onWorker); }

    // The median of a job that does nothing, from submitting it on the event
    // loop to its end seen there: the bare hand-over to the worker and back.
    double emptyJob()
    {
        std::vector<double> each;
        for (int n = 0; n < kCommitsPerSample * kRounds; ++n) {
            QElapsedTimer timer;
            timer.start();
            QCoro::waitFor(m_db.run([](Session &) {}));
            each.push_back(BenchPair::millisecondsOf(timer));
        }
        return BenchPair::median(each);
    }

private:
    static void writeOrder(AppDatabase &db, Session &s, const QString &orderId)
    {
        db.orders().insert(s,
                           OrdersCompanion::insert(orderId, "tenant", "DINE_IN",
                                                   {.subtotal = 25.0, .totalAmount = 25.0}));
        for (int i = 0; i < 5; ++i) {
            const QString itemId = newId();
            db.orderItems().insert(s,
                                   OrderItemsCompanion::insert(itemId, orderId, "product", "Tea", 1,
                                                               5, 5, {.clientItemId = itemId}));
        }
        db.syncQueue().insert(s,
                              SyncQueueCompanion::insert(orderId, "order", "create", "{\"id\":1}"));
    }

    AppDatabase m_db;
    std::vector<double> m_onWorker;
};

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The same statements on bare sqlite3, on a file the store made (same schema,
// same journal mode), with the store's sync level.
class BareSqlite
{
public:
    explicit BareSqlite(const QString &path)
    {
        {
            AppDatabase store(path);
            QCoro::waitFor(store.customSelect(QStringLiteral("SELECT 1")));
        }
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_exec(m_db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(
                m_db,
                "INSERT INTO \"orders\" (\"id\", \"tenant_id\", \"order_type\", \"subtotal\", "
                "\"total_amount\") VALUES (?, ?, ?, ?, ?)",
                -1, &m_order, nullptr);
        sqlite3_prepare_v2(m_db,
                           "INSERT INTO \"order_items\" (\"id\", \"client_item_id\", "
                           "\"order_id\", \"product_id\", \"product_name\", \"quantity\", "
                           "\"unit_price\", \"total_amount\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &m_item, nullptr);
        sqlite3_prepare_v2(m_db,
                           "INSERT INTO \"sync_queue\" (\"client_id\", \"entity_type\", "
                           "\"operation\", \"payload\") VALUES (?, ?, ?, ?)",
                           -1, &m_entry, nullptr);
    }
    ~BareSqlite()
    {
        sqlite3_finalize(m_order);
        sqlite3_finalize(m_item);
        sqlite3_finalize(m_entry);
        sqlite3_close(m_db);
    }

    double sample()
    {
        std::vector<double> each;
        for (int n = 0; n < kCommitsPerSample; ++n) {
            QElapsedTimer timer;
            timer.start();
            commitOne();
            each.push_back(BenchPair::millisecondsOf(timer));
        }
        return BenchPair::median(each);
    }

private:
    void commitOne()
    {
        const QByteArray orderId = newId().toUtf8();
        check(sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr), m_db);
        sqlite3_bind_text(m_order, 1, orderId.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m_order, 2, "tenant", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_order, 3, "DINE_IN", -1, SQLITE_STATIC);
        sqlite3_bind_double(m_order, 4, 25.0);
        sqlite3_bind_double(m_order, 5, 25.0);
        check(sqlite3_step(m_order), m_db);
        sqlite3_reset(m_order);
        for (int i = 0; i < 5; ++i) {
            const QByteArray itemId = newId().toUtf8();
            sqlite3_bind_text(m_item, 1, itemId.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(m_item, 2, itemId.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(m_item, 3, orderId.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(m_item, 4, "product", -1, SQLITE_STATIC);
            sqlite3_bind_text(m_item, 5, "Tea", -1, SQLITE_STATIC);
            sqlite3_bind_double(m_item, 6, 1);
            sqlite3_bind_double(m_item, 7, 5);
            sqlite3_bind_double(m_item, 8, 5);
            check(sqlite3_step(m_item), m_db);
            sqlite3_reset(m_item);
        }
        sqlite3_bind_text(m_entry, 1, orderId.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m_entry, 2, "order", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_entry, 3, "create", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_entry, 4, "{\"id\":1}", -1, SQLITE_STATIC);
        check(sqlite3_step(m_entry), m_db);
        sqlite3_reset(m_entry);
        check(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), m_db);
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_order = nullptr;
    sqlite3_stmt *m_item = nullptr;
    sqlite3_stmt *m_entry = nullptr;
};

void compareOn(const QString &where, const QString &folderTemplate)
{
    QTemporaryDir storeDir(folderTemplate);
    QTemporaryDir bareDir(folderTemplate);
    ThroughStore store(storeDir.filePath(QStringLiteral("velmora.sqlite")));
    BareSqlite bare(bareDir.filePath(QStringLiteral("velmora.sqlite")));
    const BenchPair::Samples samples = BenchPair::alternate(
            kRounds, [&] { return store.sample(); }, [&] { return bare.sample(); });
    BenchPair::reportMedians(
            QStringLiteral("commit (") + where + QLatin1Char(')'), QStringLiteral("ms"), samples,
            QStringLiteral("order + 5 lines + entry, WAL, synchronous FULL; on the worker %1 "
                           "ms, empty job %2 ms")
                    .arg(store.onWorker(), 0, 'f', 3)
                    .arg(store.emptyJob(), 0, 'f', 3));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    compareOn(QStringLiteral("disk"), QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX"));
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        compareOn(QStringLiteral("tmpfs"), QStringLiteral("/dev/shm/velmora-bench-XXXXXX"));
    return 0;
}
