/*
 * Sets up a store with an OrderService on top, and gives tests the means to build carts, write
 * rows and read results back. SetUp calls reset(), which a test calls again between the cases of a
 * table. create() and add() go through the service and throw when it refuses, while storedOrder()
 * and storeLine() write rows directly, for orders that should exist without the service's doing.
 * The service is built on the base fixture's store, so it is destroyed before that store is
 * replaced or torn down.
 */
#pragma once

#include "../sync/SyncFixture.h"

#include "core/catalog/ComboItem.h"
#include "core/i18n/TranslationsProvider.h"
#include "core/orders/OrderPayloads.h"
#include "core/orders/OrderService.h"
#include "i18n/TextKeys.h"

#include <QJsonDocument>

// An order service over a fresh store (offline, so nothing is pushed) with
// a few products whose prices the cases choose.
class OrderServiceFixture : public SyncFixture
{
protected:
    static inline const QString kTenant = QStringLiteral("tnt_test");

    void SetUp() override
    {
        SyncFixture::SetUp();
        reset();
    }
    void TearDown() override
    {
        // The service was built with references to the store, so it goes before the base class
        // takes the store down.
        orders.reset();
        SyncFixture::TearDown();
    }

    // A new store and service, for tables of cases in one test.
    void reset()
    {
        // The old service goes before the store it was built on; the new one can be made only once
        // resetWorld() has left a new store in place.
        orders.reset();
        resetWorld();
        network.kinds = {};
        orders = std::make_unique<OrderService>(*db, *service);
        // Of the two categories only cat_hot names a kitchen, so tests can tell a line with a
        // kitchen from one without. The tables tbl_0 to tbl_2 get no status here, and tests read
        // them as FREE until an order takes them.
        waitOrThrow(db->transaction([this](Session &s) {
            db->categories().insert(
                    s,
                    CategoriesCompanion::insert(QStringLiteral("cat_hot"), kTenant,
                                                QStringLiteral("Hot"),
                                                {.kitchenId = QStringLiteral("kitchen")}));
            db->categories().insert(s,
                                    CategoriesCompanion::insert(QStringLiteral("cat_plain"),
                                                                kTenant, QStringLiteral("Plain")));
            for (int i = 0; i < 3; ++i)
                db->restaurantTables().insert(
                        s,
                        RestaurantTablesCompanion::insert(QStringLiteral("tbl_%1").arg(i), kTenant,
                                                          QString::number(i)));
        }));
    }

    // Needed for the parts of a combo, whose prices come from the store; an ordinary cart line
    // brings its own price and needs no stored product.
    void addProduct(const QString &id, double price)
    {
        waitOrThrow(db->products().insert(
                ProductsCompanion::insert(id, kTenant, QStringLiteral("P ") + id, price)));
    }
    // The id is given without the "combo:" prefix that comboLine() puts in front of it in the
    // cart.
    void addCombo(const QString &id, const QString &name, double price,
                  const QList<ComboItem> &components)
    {
        waitOrThrow(db->combos().insert(
                CombosCompanion::insert(id, kTenant, name, price, encodeComboItems(components))));
    }

    // Builds the cart line only and stores nothing. Percents are whole numbers, 10 for 10 %, and
    // the VAT is contained in the price: 11.8 at a rate of 18 holds 1.8.
    static CartItem line(const QString &productId, double price, double quantity = 1.0,
                         double discountPercent = 0.0,
                         std::optional<QString> categoryId = std::nullopt, double vatRate = 0.0)
    {
        CartItem item;
        item.product = CartProduct{.id = productId,
                                   .tenantId = kTenant,
                                   .categoryId = categoryId,
                                   .name = QStringLiteral("Name ") + productId,
                                   .price = price,
                                   .vatRate = vatRate};
        item.quantity = quantity;
        item.discountPercent = discountPercent;
        return item;
    }
    static CartItem comboLine(const QString &comboId, double price, double quantity = 1.0)
    {
        // The prefix sets a combo apart from a product; the stored line keeps it in its product
        // id.
        CartItem item = line(QStringLiteral("combo:") + comboId, price, quantity);
        item.product.name = QStringLiteral("Combo ") + comboId;
        return item;
    }
    static CartState cart(QList<CartItem> items, std::optional<QString> tableId = std::nullopt,
                          const QString &orderType = QStringLiteral("DINE_IN"))
    {
        CartState state;
        state.items = std::move(items);
        state.tableId = std::move(tableId);
        state.orderType = orderType;
        return state;
    }

    // Throws when refused, because an ASSERT cannot be used in a function that returns a value.
    // Tests that expect a refusal call the service themselves.
    OrderEntity create(const CartState &c, double serviceCharge = 0.0)
    {
        const Result<OrderEntity> made = waitOrThrow(
                orders->createOrder(c, QStringLiteral("cashier"), kTenant, QStringLiteral("waiter"),
                                    QStringLiteral("Waiter"), serviceCharge));
        if (!made)
            throw std::runtime_error("createOrder failed: " + made.failure().message.toStdString());
        return made.value();
    }
    // Hands the order over just as the caller holds it, without reading it again, so a test can
    // pass a stale row on purpose.
    OrderEntity add(const CartState &c, const OrderEntity &order)
    {
        const Result<OrderEntity> added = waitOrThrow(orders->addItemsToOrder(c, order));
        if (!added)
            throw std::runtime_error("addItemsToOrder failed: "
                                     + added.failure().message.toStdString());
        return added.value();
    }
    // An order written directly with the given amounts.
    OrderEntity storedOrder(const QString &id, double subtotal, double serviceCharge,
                            double discount, double total,
                            std::optional<QString> serverId = std::nullopt)
    {
        // The amounts go in unchecked: the caller sees to it that the total is the subtotal less
        // the discount plus the charge, and that any lines match. The status is left out and reads
        // back as OPEN.
        waitOrThrow(
                db->orders().insert(OrdersCompanion::insert(id, kTenant, QStringLiteral("DINE_IN"),
                                                            {.serverId = serverId,
                                                             .subtotal = subtotal,
                                                             .discountAmount = discount,
                                                             .serviceCharge = serviceCharge,
                                                             .totalAmount = total})));
        return order(id);
    }

    // A line of a stored order, with its amounts as the order service writes them.
    void storeLine(const QString &orderId, const QString &id, double price, double quantity = 1,
                   double discountPercent = 0, double vatRate = 0)
    {
        // 10 at 50 % is stored with a discount of 5 and a total of 5. The discount is that of the
        // whole line, not of one unit. Tests write the line before its order, so the order need
        // not exist yet.
        const double gross = price * quantity;
        const double discount = gross * discountPercent / 100.0;
        waitOrThrow(db->orderItems().insert(OrderItemsCompanion::insert(
                id, orderId, QStringLiteral("p-") + id, QStringLiteral("Line ") + id, quantity,
                price, gross - discount,
                {.clientItemId = id,
                 .discountPercent = discountPercent,
                 .discountAmount = discount,
                 .vatRate = vatRate})));
    }

    // The id must be that of a stored order, as the result is used without a check. The row is
    // read anew on each call, so it shows what the service has written since.
    OrderEntity order(const QString &id)
    {
        return *waitOrThrow(db->orders().getSingleOrNull(db->orders().col("id").eq(id)));
    }
    QList<OrderItemEntity> lines(const QString &orderId)
    {
        return waitOrThrow(db->getOrderItems(orderId));
    }
    QString tableStatus(const QString &id)
    {
        return waitOrThrow(db->restaurantTables().getSingleOrNull(
                                   db->restaurantTables().col("id").eq(id)))
                ->status();
    }
    // The name becomes part of the SQL text, since a table name cannot be bound as a parameter;
    // pass literals only. Rows are counted whatever their status.
    int count(const char *table)
    {
        return waitOrThrow(db->customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM ")
                                            + QLatin1String(table)))
                .first()
                .value(QStringLiteral("n"))
                .toInt();
    }
    // Text that is not a JSON object gives an empty object, so a bad payload shows up as missing
    // values and not as an error here.
    static QJsonObject json(const QString &text)
    {
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }
    // Keeps the order of the items; one without the key adds an empty string.
    static QStringList clientItemIds(const QString &payload)
    {
        QStringList ids;
        for (const QJsonValue &item : json(payload).value("items").toArray())
            ids << item.toObject().value("clientItemId").toString();
        return ids;
    }

    // Replaced by each reset(), so a reference to the service must not be kept across one.
    std::unique_ptr<OrderService> orders;
};
