/*
 * Checks the tables, columns and indexes of the store's SQLite file, both when it is new and after
 * an upgrade to version 17. Upgrade tests first write an older file with rawExec(), ending with
 * its user_version, and only then send a statement through an AppDatabase. That first statement
 * opens the file and runs the steps, so raw writes that shape the old file must come before it.
 * Afterwards the tests compare names, versions and kept rows, and read query plans to see that the
 * indexes are used. A last fixture checks where the application itself puts the file.
 */
#include "fixtures/StoreFixture.h"

#include "core/app/TerminalServices.h"
#include "core/database/StatementSql.h"

#include <TempHome.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace velmora::pos;

namespace {

// Compared as a list, so the order counts: a new store has to create its tables in this sequence.
const QStringList kAllTables{"categories", "combo_categories",   "combos",
                             "products",   "restaurant_tables",  "customers",
                             "orders",     "order_items",        "order_item_deletions",
                             "payments",   "sync_queue",         "printed_batches",
                             "relay_keys", "loyalty_settlements"};

// Columns that upgrade steps added after the first schema version.
const QList<QPair<QString, QString>> kLateColumns{
        {"orders", "waiter_name"},        {"orders", "sales_channel_id"},
        {"orders", "sales_channel_name"}, {"order_items", "client_item_id"},
        {"order_items", "sent_at"},       {"payments", "client_payment_id"},
        {"payments", "paid_by_name"},     {"sync_queue", "relay_key"},
        {"orders", "delivery_fee"},
};

// The CREATE statement of an older schema: the table without the given columns.
QString oldCreate(const TableInfo &table, const QStringList &skip)
{
    QStringList defs;
    // An autoincrement key is declared inside its own column, and this code expects that column to
    // be the first one. The definitions come from the current schema, so an old table differs from
    // today's just by the skipped columns.
    for (int i = 0; i < table.columns.size(); ++i)
        if (!skip.contains(table.columns[i].sqlName))
            defs << StatementSql::columnDefinition(table.columns[i],
                                                   i == 0 && table.autoIncrementKey);
    // Both parts go in with a single arg() call, so text inside the definitions is not searched
    // for place markers.
    QString sql = QStringLiteral("CREATE TABLE \"%1\" (%2")
                          .arg(table.name, defs.join(QStringLiteral(", ")));
    // An autoincrement table already has its key in the column, and SQLite refuses a second
    // primary key. The key column must not be among the skipped ones, or this clause would name a
    // column the table lacks.
    if (!table.autoIncrementKey)
        sql += QStringLiteral(", PRIMARY KEY (\"%1\")").arg(table.key().sqlName);
    return sql + QStringLiteral(");");
}

// Keeps the order of kLateColumns, which the shape comparison depends on. For orders it gives
// waiter_name, sales_channel_id, sales_channel_name, delivery_fee; a table without late columns
// gets an empty list.
QStringList lateColumnsOf(const QString &table)
{
    QStringList out;
    for (const auto &[t, c] : kLateColumns)
        if (t == table)
            out << c;
    return out;
}

} // namespace

// Adds two helpers to the store fixture: one writes the oldest kind of file, the other reads a
// store's layout into a value that can be compared whole.
class SchemaTest : public StoreTest
{
protected:
    // A store as version 1 wrote it: the eight original tables, without the late columns.
    void writeVersion1Store()
    {
        for (const TableInfo *table : DatabaseMigration::schema()) {
            static const QStringList later{"combos", "combo_categories", "order_item_deletions",
                                           "printed_batches"};
            if (!later.contains(table->name))
                rawExec(oldCreate(*table, lateColumnsOf(table->name)));
        }
        // The rows name no late column, since the tables do not have them yet. The amounts agree:
        // 2 at 1.5 makes the line total and the payment 3. The version is set last and decides
        // which steps the next open runs.
        rawExec(QStringLiteral(
                "INSERT INTO orders (id, tenant_id, order_type) VALUES ('o1', 't', 'DINE_IN');"
                "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, "
                "unit_price, "
                "total_amount) VALUES ('i1', 'o1', 'p1', 'Tea', 2, 1.5, 3);"
                "INSERT INTO payments (id, order_id, method, amount) VALUES ('pay1', 'o1', 'CASH', "
                "3);"
                "PRAGMA user_version = 1;"));
    }

    // Every table of the file with its columns in order, to compare two stores.
    QMap<QString, QStringList> shape()
    {
        // The map sorts by table name, so two stores can match although their tables were created
        // in a different order. The order of columns inside a table still counts.
        QMap<QString, QStringList> out;
        for (const QString &table : tableNames())
            out.insert(table, columnsOf(table));
        return out;
    }
};

TEST_F(SchemaTest, NewStoreHasAllFourteenTablesInOrderAtVersion17WithForeignKeysOn)
{
    // Getting the database object opens nothing; this statement makes the store create its file
    // and tables, which the checks below then read.
    wait(db().customSelect(QStringLiteral("SELECT 1")));
    EXPECT_EQ(tableNames(), kAllTables);
    EXPECT_EQ(userVersion(), 17);
    // SQLite keeps this setting per connection and not in the file, so it has to be asked through
    // db() itself.
    EXPECT_EQ(wait(db().customSelect(QStringLiteral("PRAGMA foreign_keys")))
                      .first()
                      .values()
                      .first()
                      .toInt(),
              1);
    // Triggers and views are listed too, so an unexpected one would fail the comparison. The
    // autoindexes are those SQLite makes itself for text primary keys.
    QStringList indexes;
    for (const SqlRow &row : wait(db().customSelect(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type IN ('index', 'trigger', 'view') "
                 "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name"))))
        indexes << row.value(QStringLiteral("name")).toString();
    // Beside the keys only the order history's day index, the lines by their
    // order, the orders by the server's id, the orders by status and day and
    // the sync queue's entries still to send.
    EXPECT_EQ(indexes,
              (QStringList{"order_items_order", "orders_opened_at", "orders_server_id",
                           "orders_status_opened_at", "sync_queue_sendable"}));
}

TEST_F(SchemaTest, CreationStatementsHaveTheDocumentedForm)
{
    // The two tables stand for the two forms of a key: an integer key declared inside its column,
    // and a text key named in a clause at the end.
    EXPECT_EQ(StatementSql::createTable(SyncQueueEntity::tableInfo()),
              QStringLiteral(
                      "CREATE TABLE IF NOT EXISTS \"sync_queue\" (\"id\" INTEGER NOT NULL PRIMARY "
                      "KEY AUTOINCREMENT, "
                      "\"client_id\" TEXT NOT NULL, \"entity_type\" TEXT NOT NULL, \"operation\" "
                      "TEXT NOT NULL, "
                      "\"payload\" TEXT NOT NULL, \"status\" TEXT NOT NULL DEFAULT 'pending', "
                      "\"retry_count\" INTEGER NOT NULL DEFAULT 0, \"error_message\" TEXT NULL, "
                      "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', "
                      "CURRENT_TIMESTAMP) AS INTEGER)), "
                      "\"processed_at\" INTEGER NULL, \"relay_key\" TEXT NULL);"));
    EXPECT_EQ(
            StatementSql::createTable(PrintedBatche::tableInfo()),
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"printed_batches\" (\"key\" TEXT NOT NULL, "
                           "\"printed_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', "
                           "CURRENT_TIMESTAMP) AS "
                           "INTEGER)), PRIMARY KEY (\"key\"));"));
    // A flag column shows two things at once: the CHECK that limits it to 0 and 1, and the
    // default. SQLite refuses to add a NOT NULL column without a default other than NULL.
    const TableInfo &payments = PaymentEntity::tableInfo();
    EXPECT_EQ(
            StatementSql::addColumn(payments, payments.columns.at(payments.indexOf("is_synced"))),
            QStringLiteral(
                    "ALTER TABLE \"payments\" ADD COLUMN \"is_synced\" INTEGER NOT NULL DEFAULT 0 "
                    "CHECK (\"is_synced\" IN (0, 1));"));
}

TEST_F(SchemaTest, Version1StoreUpgradesToTheShapeOfANewStoreAndKeepsItsRows)
{
    writeVersion1Store();
    // The temporary AppDatabase lives until the end of this statement, so the upgrade is finished
    // and its connection gone before shape() reads the file.
    wait(AppDatabase(path()).customSelect(QStringLiteral("SELECT 1")));
    const auto upgraded = shape();

    // The folder is declared before the database, so it is destroyed after it and the file is
    // closed when the folder is removed.
    QTemporaryDir other;
    AppDatabase fresh(other.filePath(QStringLiteral("new.sqlite")));
    QMap<QString, QStringList> expected;
    // shape() reads the fixture's own file, so the new store's layout is gathered here through its
    // own connection. SQLite adds sqlite_sequence by itself for the autoincrement key, and it is
    // left out.
    for (const SqlRow &row :
         wait(fresh.customSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                "'table' AND name <> 'sqlite_sequence'")))) {
        const QString table = row.value(QStringLiteral("name")).toString();
        QStringList cols;
        for (const SqlRow &c :
             wait(fresh.customSelect(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))))
            cols << c.value(QStringLiteral("name")).toString();
        // Columns added by upgrade steps stand last in an upgraded table.
        for (const QString &late : lateColumnsOf(table)) {
            // Each late column moves to the end in list order, so payments ends with
            // client_payment_id and then paid_by_name. An upgrade step that added them the other
            // way round would fail the comparison.
            cols.removeAll(late);
            cols << late;
        }
        expected.insert(table, cols);
    }
    EXPECT_EQ(upgraded, expected);
    EXPECT_EQ(userVersion(), 17);

    const auto items = wait(db().getOrderItems(QStringLiteral("o1")));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().productName(), QStringLiteral("Tea"));
    // The row is older than this column, so it holds NULL.
    EXPECT_FALSE(items.first().clientItemId().has_value());
    const auto payment =
            wait(db().payments().getSingleOrNull(db().payments().col("id").eq("pay1")));
    ASSERT_TRUE(payment.has_value());
    EXPECT_FALSE(payment->paidByName().has_value());
    // The old insert named no currency; the value comes from the column's default.
    EXPECT_EQ(payment->currency(), QStringLiteral("AZN"));
}

TEST_F(SchemaTest, Version8StoreGetsOnlyTheFourLaterTables)
{
    // The ten tables are written in today's form, so columns that later steps add are already
    // there. The upgrade has to pass over a column that exists instead of failing on it.
    for (const TableInfo *table : DatabaseMigration::schema())
        if (table->name != "order_item_deletions" && table->name != "printed_batches"
            && table->name != "relay_keys" && table->name != "loyalty_settlements")
            rawExec(StatementSql::createTable(*table));
    rawExec(QStringLiteral("PRAGMA user_version = 8;"));
    wait(db().customSelect(QStringLiteral("SELECT 1")));
    // The ten tables written above come first, so position 10 is where the steps' own tables
    // begin, in the order they were created.
    EXPECT_EQ(tableNames().mid(10),
              (QStringList{"order_item_deletions", "printed_batches", "relay_keys",
                           "loyalty_settlements"}));
    EXPECT_EQ(tableNames().size(), 14);
    EXPECT_EQ(userVersion(), 17);
}

TEST_F(SchemaTest, Version17RunsNoStepAndLaterVersionsAreSetTo17)
{
    // 17 is the current version and 18 stands for a file written by a later one. Each pass closes
    // the store first, then replaces the file; on the first pass there may be nothing to remove
    // yet.
    for (int stored : {17, 18}) {
        reopen();
        QFile::remove(path());
        // One table out of fourteen makes a step visible: had any creating step run, more tables
        // would appear.
        rawExec(StatementSql::createTable(CategoryEntity::tableInfo())
                + QStringLiteral("PRAGMA user_version = %1;").arg(stored));
        wait(db().customSelect(QStringLiteral("SELECT 1")));
        // No step ran: the missing tables were not created.
        EXPECT_EQ(tableNames(), QStringList{"categories"}) << stored;
        EXPECT_EQ(userVersion(), 17) << stored;
        // Foreign keys must be switched on at each open, not just when a store is created or
        // upgraded.
        EXPECT_EQ(wait(db().customSelect(QStringLiteral("PRAGMA foreign_keys")))
                          .first()
                          .values()
                          .first()
                          .toInt(),
                  1);
    }
}

TEST_F(SchemaTest, Version12StoreKeepsItsQueueAndGetsTheRelayKeyColumn)
{
    // Just the queue is written in its old form. The other tables already have today's columns, so
    // the relay_key column is the one thing missing from a table.
    for (const TableInfo *table : DatabaseMigration::schema())
        rawExec(table->name == "sync_queue" ? oldCreate(*table, {QStringLiteral("relay_key")})
                                            : StatementSql::createTable(*table));
    rawExec(QStringLiteral("INSERT INTO sync_queue (client_id, entity_type, operation, payload) "
                           "VALUES ('o1', 'order', 'create', '{}');"
                           "PRAGMA user_version = 12;"));
    // The first statement through db() runs the upgrade, so this read already expects the new
    // column.
    const QList<SyncQueueEntity> rows = wait(db().syncQueue().select());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().clientId(), QStringLiteral("o1"));
    EXPECT_EQ(rows.first().status(), QStringLiteral("pending"));
    EXPECT_FALSE(rows.first().relayKey());
    // ALTER TABLE appends, so an added column stands last whatever its place in a new table.
    EXPECT_EQ(columnsOf(QStringLiteral("sync_queue")).last(), QStringLiteral("relay_key"));
    EXPECT_EQ(userVersion(), 17);
}

TEST_F(SchemaTest, Version13StoreKeepsItsOrdersAndGetsTheIndexOfLinesByOrder)
{
    for (const TableInfo *table : DatabaseMigration::schema())
        rawExec(StatementSql::createTable(*table));
    // createTable() writes no indexes, so the one a version 13 file is expected to have is made by
    // hand. Two orders with lines let the lookup below show that it returns just its own: o1 has
    // Tea and Plov, o2 one Tea.
    rawExec(QStringLiteral(
            "CREATE INDEX orders_opened_at ON orders (opened_at, id);"
            "INSERT INTO orders (id, tenant_id, order_type, status) VALUES "
            "('o1', 't', 'DINE_IN', 'PAID'), ('o2', 't', 'TAKEAWAY', 'OPEN');"
            "INSERT INTO order_items (id, order_id, product_id, product_name, quantity, "
            "unit_price, total_amount) VALUES ('i1', 'o1', 'p1', 'Tea', 2, 1.5, 3), "
            "('i2', 'o1', 'p2', 'Plov', 0.5, 18, 9), ('i3', 'o2', 'p1', 'Tea', 1, 1.5, 1.5);"
            "PRAGMA user_version = 13;"));
    EXPECT_EQ(wait(db().orders().count()), 2);
    EXPECT_EQ(userVersion(), 17);
    const QList<OrderItemEntity> lines = wait(db().getOrderItems(QStringLiteral("o1")));
    QStringList names;
    for (const OrderItemEntity &line : lines)
        names << line.productName();
    // Sorted because this test is about which lines come back, not about their order.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Plov", "Tea"}));

    QStringList indexes;
    for (const SqlRow &row : wait(db().customSelect(
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name"))))
        indexes << row.value(QStringLiteral("name")).toString();
    EXPECT_EQ(indexes,
              (QStringList{"order_items_order", "orders_opened_at", "orders_server_id",
                           "orders_status_opened_at", "sync_queue_sendable"}));
    // The sequence of columns matters: order_id leads so that an order can be looked up,
    // product_id follows for the grouping, and quantity is there so that the sum needs no table
    // row.
    QStringList columns;
    for (const SqlRow &row : wait(db().customSelect(
                 QStringLiteral("SELECT name FROM pragma_index_info('order_items_order') "
                                "ORDER BY seqno"))))
        columns << row.value(QStringLiteral("name")).toString();
    EXPECT_EQ(columns, (QStringList{"order_id", "product_id", "quantity"}));
    // The lines of an order are found through it, without opening the lines.
    QString plan;
    for (const SqlRow &row : wait(db().customSelect(
                 QStringLiteral("EXPLAIN QUERY PLAN SELECT product_id, TOTAL(quantity) FROM "
                                "order_items WHERE order_id = ? GROUP BY product_id"),
                 {QStringLiteral("o1")})))
        plan += row.value(QStringLiteral("detail")).toString() + QLatin1Char('\n');
    // SQLite says COVERING only if the index holds all the columns the query needs. Without
    // quantity in the index this word would go, even though the lookup still used it.
    EXPECT_TRUE(plan.contains(QStringLiteral("COVERING INDEX order_items_order")))
            << plan.toStdString();
}

TEST_F(SchemaTest, Version14StoreKeepsItsOrdersAndFindsOneByEitherIdWithoutReadingThemAll)
{
    for (const TableInfo *table : DatabaseMigration::schema())
        rawExec(StatementSql::createTable(*table));
    // These indexes belong to the version 14 file; the one on server_id is left out because the
    // upgrade has to add it. Order o2 has no server id, so it can be found by its own id only.
    rawExec(QStringLiteral(
            "CREATE INDEX orders_opened_at ON orders (opened_at, id);"
            "CREATE INDEX order_items_order ON order_items (order_id, product_id, quantity);"
            "CREATE INDEX orders_status_opened_at ON orders (status, opened_at, id);"
            "INSERT INTO orders (id, tenant_id, order_type, server_id) VALUES "
            "('o1', 't', 'DINE_IN', 'srv-1'), ('o2', 't', 'TAKEAWAY', NULL), "
            "('o3', 't', 'DINE_IN', 'srv-3');"
            "PRAGMA user_version = 14;"));
    const OrdersTable &orders = db().orders();
    // The || builds one SQL condition from two, not a bool. Sharing the lambda makes the plan
    // check below look at the same condition as the lookups.
    const auto byEitherId = [&orders](const QString &id) {
        return orders.col(QStringLiteral("id")).eq(id)
                || orders.col(QStringLiteral("server_id")).eq(id);
    };
    // Pairs of the id asked for and the order expected: srv-3 finds o3 by the server's id, o2
    // finds itself, and srv-9 matches neither column, so the empty string stands for no result.
    const QList<std::pair<QString, QString>> cases{
            {"srv-3", "o3"}, {"o2", "o2"}, {"o1", "o1"}, {"srv-1", "o1"}, {"srv-9", ""}};
    for (const auto &[given, expected] : cases) {
        const std::optional<OrderEntity> found = wait(orders.getSingleOrNull(byEitherId(given)));
        EXPECT_EQ(found ? found->id() : QString(), expected) << given.toStdString();
    }
    EXPECT_EQ(userVersion(), 17);
    EXPECT_EQ(wait(orders.count()), 3);

    QStringList columns;
    for (const SqlRow &row : wait(db().customSelect(QStringLiteral(
                 "SELECT name FROM pragma_index_info('orders_server_id') ORDER BY seqno"))))
        columns << row.value(QStringLiteral("name")).toString();
    EXPECT_EQ(columns, QStringList{"server_id"});
    // The statement the lookup really sends goes through both ids' indexes.
    QVariantList args;
    // select() writes the statement and fills args with the values to bind, so the same list has
    // to go along when the plan is asked for.
    const QString sql =
            StatementSql::select(orders.ref(), Query{byEitherId(QStringLiteral("x")), {}, 2}, args);
    QString plan;
    for (const SqlRow &row :
         wait(db().customSelect(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, args)))
        plan += row.value(QStringLiteral("detail")).toString() + QLatin1Char('\n');
    EXPECT_TRUE(plan.contains(QStringLiteral("orders_server_id"))) << plan.toStdString();
    // An OR can use indexes only if both sides have one; otherwise SQLite reads the whole table
    // and the plan says SCAN. The check above alone would not show that the side with the order's
    // own id is covered.
    EXPECT_FALSE(plan.contains(QStringLiteral("SCAN"))) << plan.toStdString();
}

TEST_F(SchemaTest, UpgradeThatFailedHalfwayCompletesOnTheNextOpen)
{
    // A version 4 store whose payments table is missing: step 5 fails after
    // adding order_items.client_item_id.
    for (const TableInfo *table : DatabaseMigration::schema()) {
        static const QStringList absent{"order_item_deletions", "printed_batches", "payments",
                                        "relay_keys", "loyalty_settlements"};
        // Orders lacks just its two sales channel columns, while the other tables lose all their
        // late ones. So order_items starts without client_item_id, the column step 5 adds before
        // it reaches the missing payments table.
        if (!absent.contains(table->name))
            rawExec(oldCreate(*table,
                              table->name == "orders"
                                      ? QStringList{"sales_channel_id", "sales_channel_name"}
                                      : lateColumnsOf(table->name)));
    }
    rawExec(QStringLiteral("PRAGMA user_version = 4;"));
    // The failed upgrade reaches the caller through the first statement, since that is what opens
    // the store.
    EXPECT_THROW(wait(db().customSelect(QStringLiteral("SELECT 1"))), DatabaseException);
    reopen();
    // Read with rawScalar() because a statement through db() would start the upgrade again. The
    // version is still 4, so step 5 will run a second time and must cope with the column it has
    // already added.
    EXPECT_EQ(rawScalar(QStringLiteral("PRAGMA user_version")), 4);
    EXPECT_EQ(rawScalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('order_items') "
                                       "WHERE name = 'client_item_id'")),
              1)
            << "steps before the failure stay applied";

    // Supplies the missing table in its old form, which removes the cause of the failure. The next
    // statement through db() then repeats the upgrade from version 4.
    rawExec(oldCreate(PaymentEntity::tableInfo(), lateColumnsOf(QStringLiteral("payments"))));
    wait(db().customSelect(QStringLiteral("SELECT 1")));
    EXPECT_EQ(userVersion(), 17);
    EXPECT_EQ(tableNames().size(), 14);
    EXPECT_TRUE(columnsOf(QStringLiteral("payments")).contains(QStringLiteral("paid_by_name")));
    EXPECT_TRUE(columnsOf(QStringLiteral("order_items")).contains(QStringLiteral("sent_at")));
}

// Built on TempHomeTest instead of StoreTest, because here the application picks the file's path
// itself.
class StoreFileTest : public TempHomeTest
{
};

TEST_F(StoreFileTest, InitializeCreatesTheStoreInTheDocumentsFolder)
{
    // The path is worked out the same way for both checks before the open, so they also fail if a
    // store is already there when the test starts.
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(QStringLiteral("velmora.sqlite"));
    EXPECT_FALSE(QFile::exists(file)) << "creating the instance opens nothing";
    // Held as a reference to show that getting the database creates no file either; initialize()
    // is the call that does.
    AppDatabase &database = TerminalServices::current().database();
    EXPECT_FALSE(QFile::exists(file));
    QCoro::waitFor(database.initialize());
    EXPECT_TRUE(QFile::exists(file));
    // Reads both figures in one row through the application's own database. The table count leaves
    // out sqlite_sequence, which SQLite adds for the autoincrement key.
    const auto rows = QCoro::waitFor(TerminalServices::current().database().customSelect(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                           "name <> 'sqlite_sequence') AS n, "
                           "(SELECT user_version FROM pragma_user_version) AS v")));
    EXPECT_EQ(rows.first().value(QStringLiteral("n")).toInt(), 14);
    EXPECT_EQ(rows.first().value(QStringLiteral("v")).toInt(), 17);
}

TEST_F(SchemaTest, Version15StoreKeepsItsOrdersAndGetsTheDeliveryFeeColumnAtZero)
{
    for (const TableInfo *table : DatabaseMigration::schema())
        rawExec(table->name == "orders" ? oldCreate(*table, {QStringLiteral("delivery_fee")})
                                        : StatementSql::createTable(*table));
    // The order is written before the column exists, with a total of 12.0, so the upgrade has to
    // fill the fee for a row it did not create.
    rawExec(QStringLiteral("INSERT INTO orders (id, tenant_id, order_type, total_amount) VALUES "
                           "('o1', 't', 'DELIVERY', 12.0);"
                           "PRAGMA user_version = 15;"));
    const auto order = wait(db().orders().getSingleOrNull(db().orders().col("id").eq("o1")));
    ASSERT_TRUE(order.has_value());
    // SQLite gives rows that were there before an added column its default, so the fee reads 0.0
    // and not NULL. The total must stay as it was.
    EXPECT_EQ(order->deliveryFee(), 0.0);
    EXPECT_EQ(order->totalAmount(), 12.0);
    EXPECT_EQ(columnsOf(QStringLiteral("orders")).last(), QStringLiteral("delivery_fee"));
    EXPECT_EQ(userVersion(), 17);
}

// A version 16 store gets the index of the entries still to send, keeps its
// queue, and the push's batch comes from that index in its order, without
// reading the processed history or sorting it.
TEST_F(SchemaTest, Version16StoreKeepsItsQueueAndReadsThePushBatchFromTheSendableIndex)
{
    for (const TableInfo *table : DatabaseMigration::schema())
        rawExec(StatementSql::createTable(*table));
    // The indexes are those of a version 16 file, without the queue's. The rows are inserted out
    // of time order, so a batch in insertion order would begin with "late" and fail.
    rawExec(QStringLiteral(
            "CREATE INDEX orders_opened_at ON orders (opened_at, id);"
            "CREATE INDEX order_items_order ON order_items (order_id, product_id, quantity);"
            "CREATE INDEX orders_status_opened_at ON orders (status, opened_at, id);"
            "CREATE INDEX orders_server_id ON orders (server_id);"
            "INSERT INTO sync_queue (client_id, entity_type, operation, payload, status, "
            "retry_count, created_at) VALUES "
            "('done', 'order', 'create', '{}', 'processed', 0, 100), "
            "('late', 'order', 'create', '{}', 'pending', 0, 300), "
            "('parked', 'order', 'create', '{}', 'failed', 15, 50), "
            "('retry', 'order', 'create', '{}', 'failed', 3, 200), "
            "('first', 'order', 'create', '{}', 'pending', 0, 200);"
            "PRAGMA user_version = 16;"));
    QStringList batch;
    for (const SyncQueueEntity &row : wait(db().getPendingSyncItems()))
        batch << row.clientId();
    // "done" is processed, and "parked" is left out with 15 retries although it is the oldest;
    // "retry", failed 3 times, is still sent. The rest go by creation time. "retry" and "first"
    // share 200, and the row inserted earlier, with the lower id, leads; "late" follows at 300.
    EXPECT_EQ(batch, (QStringList{"retry", "first", "late"}));
    EXPECT_EQ(userVersion(), 17);
    // Entries outside the batch are skipped, not deleted: all five rows survive the upgrade and
    // the read.
    EXPECT_EQ(wait(db().syncQueue().count()), 5);

    QVariantList args;
    const QString sql = StatementSql::select(db().syncQueue().ref(), db().pendingSyncQuery(), args);
    QString plan;
    for (const SqlRow &row :
         wait(db().customSelect(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, args)))
        plan += row.value(QStringLiteral("detail")).toString() + QLatin1Char('\n');
    EXPECT_TRUE(plan.contains(QStringLiteral("INDEX sync_queue_sendable"))) << plan.toStdString();
    // SQLite names a temporary B-tree when it has to sort for ORDER BY. Its absence shows that the
    // index delivers the rows in order, ties included.
    EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
}
