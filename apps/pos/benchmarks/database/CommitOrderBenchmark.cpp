// One order with five lines and its sync entry committed in one transaction:
// through AppDatabase (worker thread, typed statements, awaiting the result on
// the event loop) against the same statements on bare sqlite3 on the same kind
// of file.
#include "core/database/AppDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <QCoroTask>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void commitThroughAppDatabase(benchmark::State &state)
{
    QTemporaryDir dir;
    AppDatabase db(dir.filePath(QStringLiteral("velmora.sqlite")));
    QCoro::waitFor(db.customSelect(QStringLiteral("SELECT 1")));
    for (auto _ : state) {
        const QString orderId = newId();
        QCoro::waitFor(db.transaction([&db, orderId](Session &s) {
            db.orders().insert(s,
                               OrdersCompanion::insert(orderId, "tenant", "DINE_IN",
                                                       {.subtotal = 25.0, .totalAmount = 25.0}));
            for (int i = 0; i < 5; ++i) {
                const QString itemId = newId();
                db.orderItems().insert(s,
                                       OrderItemsCompanion::insert(itemId, orderId, "product",
                                                                   "Tea", 1, 5, 5,
                                                                   {.clientItemId = itemId}));
            }
            db.syncQueue().insert(
                    s, SyncQueueCompanion::insert(orderId, "order", "create", "{\"id\":1}"));
        }));
    }
}

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void commitThroughBareSqlite(benchmark::State &state)
{
    QTemporaryDir dir;
    // The same schema, created by a store, then used without it.
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    {
        AppDatabase store(path);
        QCoro::waitFor(store.customSelect(QStringLiteral("SELECT 1")));
    }
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_stmt *order = nullptr, *item = nullptr, *entry = nullptr;
    sqlite3_prepare_v2(
            db,
            "INSERT INTO \"orders\" (\"id\", \"tenant_id\", \"order_type\", \"subtotal\", "
            "\"total_amount\") VALUES (?, ?, ?, ?, ?)",
            -1, &order, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"order_items\" (\"id\", \"client_item_id\", \"order_id\", "
                       "\"product_id\", "
                       "\"product_name\", \"quantity\", \"unit_price\", \"total_amount\") VALUES "
                       "(?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &item, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"sync_queue\" (\"client_id\", \"entity_type\", \"operation\", "
                       "\"payload\") "
                       "VALUES (?, ?, ?, ?)",
                       -1, &entry, nullptr);
    for (auto _ : state) {
        const QByteArray orderId = newId().toUtf8();
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        sqlite3_bind_text(order, 1, orderId.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(order, 2, "tenant", -1, SQLITE_STATIC);
        sqlite3_bind_text(order, 3, "DINE_IN", -1, SQLITE_STATIC);
        sqlite3_bind_double(order, 4, 25.0);
        sqlite3_bind_double(order, 5, 25.0);
        check(sqlite3_step(order), db);
        sqlite3_reset(order);
        for (int i = 0; i < 5; ++i) {
            const QByteArray itemId = newId().toUtf8();
            sqlite3_bind_text(item, 1, itemId.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(item, 2, itemId.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(item, 3, orderId.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(item, 4, "product", -1, SQLITE_STATIC);
            sqlite3_bind_text(item, 5, "Tea", -1, SQLITE_STATIC);
            sqlite3_bind_double(item, 6, 1);
            sqlite3_bind_double(item, 7, 5);
            sqlite3_bind_double(item, 8, 5);
            check(sqlite3_step(item), db);
            sqlite3_reset(item);
        }
        sqlite3_bind_text(entry, 1, orderId.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(entry, 2, "order", -1, SQLITE_STATIC);
        sqlite3_bind_text(entry, 3, "create", -1, SQLITE_STATIC);
        sqlite3_bind_text(entry, 4, "{\"id\":1}", -1, SQLITE_STATIC);
        check(sqlite3_step(entry), db);
        sqlite3_reset(entry);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    sqlite3_finalize(order);
    sqlite3_finalize(item);
    sqlite3_finalize(entry);
    sqlite3_close(db);
}

} // namespace

BENCHMARK(commitThroughAppDatabase)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(commitThroughBareSqlite)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
