/*
 * Sends records through the store and back, checking what a value looks like once SQLite has held
 * it. Rows go in as companions, whose fields can be absent, null or set, and come out as entities
 * that can be compared, printed and turned into JSON. Each test writes the rows it needs through
 * the fixture's db() and waits for one statement before sending the next. Several assertions call
 * first() on a table's rows, so they count on that table holding just the row written by the same
 * test.
 */
#include "fixtures/StoreFixture.h"

#include <QJsonObject>

using namespace velmora::pos;

using RecordsTest = StoreTest;

TEST_F(RecordsTest, DateTimesLoseTheirFractionAndReadBackAsLocalSeconds)
{
    // The 999 ms tell cutting from rounding: rounded, 13:45:07.999 would read back as 13:45:08.
    const QDateTime written(QDate(2024, 3, 5), QTime(13, 45, 7, 999));
    wait(db().orders().insert(
            OrdersCompanion::insert("o1", "t", "DINE_IN", {.openedAt = written})));
    const auto order = wait(db().orders().getSingleOrNull(db().orders().col("id").eq("o1")));
    ASSERT_TRUE(order);
    EXPECT_EQ(order->openedAt(), QDateTime(QDate(2024, 3, 5), QTime(13, 45, 7, 0)));
    // QDateTime's == compares instants and ignores the time spec, so the check above would also
    // pass for a UTC value.
    EXPECT_EQ(order->openedAt().timeSpec(), Qt::LocalTime);
    // The JSON number counts milliseconds since the epoch, so a whole second leaves no remainder.
    EXPECT_EQ(order->toJson().value("openedAt").toInteger() % 1000, 0);
    EXPECT_TRUE(order->toString().contains("openedAt: 2024-03-05 13:45:07.000"));
}

TEST_F(RecordsTest, InsertWithOnlyRequiredValuesTakesTheColumnDefaults)
{
    // Stored times are whole seconds. A row written at 10:00:00.700 reads back as 10:00:00, which
    // would lie before an unshifted start time, so the start moves one second back.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    wait(db().orders().insert(OrdersCompanion::insert("o1", "t", "DINE_IN")));
    wait(db().customers().insert(CustomersCompanion::insert("c1", "t", "Aysel")));
    wait(db().restaurantTables().insert(RestaurantTablesCompanion::insert("rt1", "t", "7")));
    // No id is passed here: the queue's integer key is given out by SQLite.
    wait(db().syncQueue().insert(SyncQueueCompanion::insert("o1", "order", "create", "{}")));

    const OrderEntity order = wait(db().orders().select()).first();
    EXPECT_EQ(order.status(), "OPEN");
    EXPECT_EQ(order.totalAmount(), 0.0);
    EXPECT_FALSE(order.isSynced());
    // A nullable column without a value comes back as an empty optional, not as an empty string.
    EXPECT_FALSE(order.serverId().has_value());
    EXPECT_GE(order.openedAt(), before);

    const CustomerEntity customer = wait(db().customers().select()).first();
    EXPECT_TRUE(customer.isSynced()); // truth default true stored as 1
    EXPECT_EQ(customer.visitsCount(), 0);

    const RestaurantTableEntity table = wait(db().restaurantTables().select()).first();
    EXPECT_EQ(table.floor(), "Salon");
    EXPECT_EQ(table.capacity(), 4);
    EXPECT_EQ(table.shape(), "rectangle");
    EXPECT_TRUE(table.isActive());
    EXPECT_FALSE(table.positionX().has_value());

    const SyncQueueEntity entry = wait(db().syncQueue().select()).first();
    EXPECT_EQ(entry.status(), "pending");
    EXPECT_EQ(entry.retryCount(), 0);
    EXPECT_FALSE(entry.errorMessage().has_value());
    EXPECT_FALSE(entry.processedAt().has_value());
}

TEST_F(RecordsTest, IntegrityCheckRefusesMissingAndNullValuesBeforeSqliteSeesThem)
{
    // EXPECT_THROW could not look into the exception, so it is caught by hand. FAIL() covers the
    // case where nothing is thrown.
    try {
        wait(db().syncQueue().insert(
                SyncQueueCompanion{.entityType = "order", .operation = "create"}));
        FAIL() << "insert without clientId and payload was accepted";
    } catch (const InvalidDataException &e) {
        // Both missing values are reported by one exception, in column order, so the check does
        // not stop at the first.
        EXPECT_EQ(e.failures(),
                  (QStringList{"clientId: a required value is missing",
                               "payload: a required value is missing"}));
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("SyncQueueCompanion"));
    }
    EXPECT_EQ(wait(db().syncQueue().count()), 0);

    // A present NULL in a NOT NULL column fails on insert and on update.
    EXPECT_THROW(wait(db().products().insert(
                         ProductsCompanion::insert("p", "t", "Tea", 2, {.vatRate = std::nullopt}))),
                 InvalidDataException);
    // The name is given but the price is not, and the price has no default to fall back on.
    EXPECT_THROW(wait(db().products().insert(
                         ProductsCompanion{.id = "p", .tenantId = "t", .name = "Tea"})),
                 InvalidDataException);
    // No order exists in this test, so SQLite would have no row to refuse. The exception has to
    // come from the check of the companion itself.
    EXPECT_THROW(wait(db().orders().update(OrdersCompanion{.status = std::nullopt}, {})),
                 InvalidDataException);
    // SQLite's own refusals reach the caller unchanged.
    wait(db().products().insert(ProductsCompanion::insert("p", "t", "Tea", 2)));
    // The same id a second time breaks the primary key, which the check of the companion cannot
    // know.
    EXPECT_THROW(wait(db().products().insert(ProductsCompanion::insert("p", "t", "Tea", 2))),
                 DatabaseException);
    // This relies on the product inserted above: with no row to update, the column's constraint
    // would not be evaluated and the statement would pass.
    EXPECT_THROW(wait(db().customStatement("UPDATE products SET is_active = 2")),
                 DatabaseException);
}

TEST_F(RecordsTest, AbsentLeavesAColumnAloneWhileNullClearsIt)
{
    const auto &orders = db().orders();
    wait(orders.insert(
            OrdersCompanion::insert("o1", "t", "DINE_IN", {.tableId = "T5", .notes = "window"})));

    // Assigning std::nullopt makes the field present with a null in it. Leaving the field out
    // would make it absent and keep "window".
    EXPECT_EQ(
            wait(orders.update(OrdersCompanion{.notes = std::nullopt}, orders.col("id").eq("o1"))),
            1);
    auto order = wait(orders.select()).first();
    EXPECT_FALSE(order.notes().has_value());
    EXPECT_EQ(order.tableId(), std::optional<QString>("T5"));

    // An empty companion leaves nothing to set, so the result is 0 although the condition matches
    // a row.
    EXPECT_EQ(wait(orders.update(OrdersCompanion{}, orders.col("id").eq("o1"))), 0);
    EXPECT_EQ(wait(orders.select()).first(), order);

    // Absent fields are dropped here, which is how an update leaves their columns untouched. The
    // text form below does name them.
    EXPECT_EQ(OrdersCompanion{.status = "PAID"}.toColumns(),
              (QList<QPair<QString, QVariant>>{{"status", QVariant("PAID")}}));
    const QString text = OrdersCompanion{.id = "x", .notes = std::nullopt}.toString();
    EXPECT_TRUE(text.startsWith("OrdersCompanion(id: Value(x), serverId: Value.absent(), "));
    EXPECT_TRUE(text.contains("notes: Value(null)"));
    EXPECT_TRUE(text.endsWith("deliveryFee: Value.absent(), rowid: Value.absent())"));
}

TEST_F(RecordsTest, UpsertReplacesOnlyTheGivenColumnsOfAnExistingRow)
{
    const auto &payments = db().payments();
    wait(payments.insertOnConflictUpdate(
            PaymentsCompanion::insert("pay", "o1", "CASH", 5, {.notes = "first"})));
    // Notes are absent this time. A replace that deleted the old row first would lose "first"; the
    // update on conflict has to keep it.
    wait(payments.insertOnConflictUpdate(PaymentsCompanion::insert("pay", "o1", "CARD", 7)));
    const auto rows = wait(payments.select());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().method(), "CARD");
    EXPECT_EQ(rows.first().amount(), 7.0);
    EXPECT_EQ(rows.first().notes(), std::optional<QString>("first"));
}

TEST_F(RecordsTest, RecordsFromOneRowAreEqualAndAChangedFieldMakesThemDiffer)
{
    wait(db().products().insert(ProductsCompanion::insert("p1", "t", "Tea", 12, {.cost = 0.5})));
    // Two separate reads give two objects, so the equality below is about values and not identity.
    const ProductEntity a = wait(db().products().select()).first();
    const ProductEntity b = wait(db().products().select()).first();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());

    // data() is copied into a local, so changing a field leaves the record a as it was.
    ProductEntity::Data changed = a.data();
    changed.isActive = false;
    EXPECT_NE(a, ProductEntity(changed));

    ProductEntity::Data nan = a.data();
    nan.price = std::nan("");
    EXPECT_NE(ProductEntity(nan), ProductEntity(nan)) << "a NaN equals nothing";

    // Plain QDateTime equality would call these two equal, so the record's comparison must look at
    // the time spec as well.
    ProductEntity::Data utc = a.data();
    utc.createdAt = a.createdAt().toUTC();
    EXPECT_NE(a, ProductEntity(utc)) << "same instant, but one local and one UTC";

    EXPECT_TRUE(a.toString().startsWith("ProductEntity(id: p1, tenantId: t, categoryId: null, "));
    // Whole numbers keep one decimal in the text: 12 prints as 12.0, and the VAT rate that was not
    // given prints as 0.0.
    EXPECT_TRUE(a.toString().contains("price: 12.0, cost: 0.5, vatRate: 0.0"));
    EXPECT_TRUE(a.toString().contains("trackStock: false"));
    const QJsonObject json = a.toJson();
    EXPECT_EQ(json.value("price").toDouble(), 12.0);
    EXPECT_TRUE(json.value("categoryId").isNull());
    // The column holds 0 or 1, but the JSON carries a real boolean.
    EXPECT_EQ(json.value("isActive").toBool(), true);
    EXPECT_EQ(json.value("createdAt").toInteger(), a.createdAt().toMSecsSinceEpoch());
}
