/*
 * Writes orders to the local database and queues the matching sync entries for the server, so an
 * order can be opened, extended and reduced on the terminal before the server answers. Creating an
 * order, adding lines and deleting a line follow one path: a single transaction changes the rows,
 * recomputes the order's money and queues the entries, then the sync service is told, and the two
 * that return an order read it back from the store. A cart line stays one local row, while a combo
 * is sent to the server as its parts. Payments, status changes and printing are passed on to
 * collaborators, those for payments and status working on the same database and sync service.
 */
#include "core/orders/OrderService.h"

#include "platform/api/ApiClient.h"
#include "core/catalog/ComboItem.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "core/orders/OrderMoney.h"
#include "core/sync/OrderPayloads.h"
#include "core/orders/OrderServiceSupport.h"
#include "core/orders/OrderLinePurge.h"
#include "core/orders/TableLabel.h"
#include "orders/OrderVocabulary.h"
#include "core/sync/SyncService.h"
#include "platform/i18n/keys/orders.h"

#include <QHash>
#include <QUuid>

#include <algorithm>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

using namespace OrderPayloads;

namespace {

// A random UUID in its plain 36-character form. Ids are made here without asking the server, which
// is what lets a row and its sync entry share one id while the terminal is offline.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Treats an empty string like a missing one, so a payload field guarded by this is left out
// instead of being sent blank.
std::optional<QString> nonEmpty(const std::optional<QString> &value)
{
    return value && !value->isEmpty() ? value : std::nullopt;
}

// The payload items of the cart's lines, read on the worker inside the
// writing transaction. Line i has the id lineIds[i].
SyncJson::List payloadItems(Session &s, const AppDatabase &db, const CartState &cart,
                            const QStringList &lineIds)
{
    // Gives one item for a plain line and one per stored part for a combo line. It writes nothing
    // itself, but it throws ComboWithoutItems when a combo cannot be broken up, and that exception
    // has to leave the transaction for the caller's catch to turn it into a failure.
    SyncJson::List items;
    for (qsizetype i = 0; i < cart.items.size(); ++i) {
        const CartItem &line = cart.items.at(i);
        if (!isComboProductId(line.product.id)) {
            // A plain product keeps the line's own id as its "clientItemId", the same id
            // insertLines stores on the row, so both sides name the line alike.
            items.add(SyncJson()
                              .text(QStringLiteral("clientItemId"), lineIds.at(i))
                              .text(QStringLiteral("productId"), line.product.id)
                              .amount(QStringLiteral("quantity"), line.quantity)
                              .amount(QStringLiteral("discountPercent"), line.discountPercent)
                              .list(QStringLiteral("modifiers"), modifierList(line.modifiers))
                              .nullableText(QStringLiteral("notes"),
                                            line.hasNote() ? line.notes : std::nullopt));
            continue;
        }
        const QString comboId = comboIdOf(line.product.id);
        const std::optional<ComboEntity> combo =
                db.combos().getSingleOrNull(s, db.combos().col(QStringLiteral("id")).eq(comboId));
        // The combo row may have gone from the store since the line entered the cart. Without it
        // there are no parts to send, so the whole call stops; the name comes from the cart
        // because no row is left to give one.
        if (!combo)
            throw ComboWithoutItems(line.product.name);
        const QList<ComboItem> components = parseComboItems(combo->itemsJson());
        QVariantList productIds;
        for (const ComboItem &component : components)
            productIds << component.productId;
        // Keyed by id because the query returns its rows in no promised order and once per
        // product, while the loops below follow the combo's own order and may meet the same
        // product twice.
        QHash<QString, ProductEntity> products;
        for (const ProductEntity &product : db.products().select(
                     s, Query{db.products().col(QStringLiteral("id")).isIn(productIds)}))
            products.insert(product.id(), product);

        // The parts whose product is stored, each with its list price for the
        // combo's quantity of it.
        QList<ComboItem> found;
        QList<double> listPrices;
        // The list price of one combo bought part by part. Parts at 6.00 and 4.00, one of each,
        // give 10.00. It stays 0 when no part is stored or the stored ones are free, and then no
        // percent can be worked out from it.
        double sum = 0.0;
        for (const ComboItem &component : components)
            if (products.contains(component.productId)) {
                found << component;
                listPrices << products.value(component.productId).price() * component.quantity;
                sum += listPrices.last();
            }
        const bool priced = sum > 0.0;
        // With parts worth 10.00 a combo at 8.00 gives (1 - 8 / 10) * 100 = 20 percent. A combo at
        // 12.00 gives -20, which the clamp raises to 0, so it takes no share-out below. The check
        // on `priced` also prevents a division by zero.
        const double percent =
                priced ? std::clamp((1.0 - combo->price() / sum) * 100.0, 0.0, 100.0) : 0.0;
        // A combo cheaper than its parts: its price for the line's quantity is
        // shared out over the parts in whole qəpik, and each part gets the
        // percent that brings it to its share, so the parts billed add up to
        // the combo's price to the qəpik.
        const bool discounted = priced && percent > 0.0;
        // The weights are the prices for one combo although the amount is for the whole line; the
        // quantity would scale each weight alike. Two combos at 8.00 share out 16.00, which is
        // 1600 qəpik, over the weights 6.00 and 4.00. The shares line up with `found` by index, so
        // both lists must keep the same order.
        const QList<qint64> shares = discounted
                ? qepikShares(std::max(combo->price(), 0.0) * line.quantity, listPrices)
                : QList<qint64>();
        // The items name the parts' products and not the combo's, so this note is where the
        // payload shows which combo a part came from.
        const QString note = QStringLiteral("[Kombo: ") + combo->name() + QLatin1Char(']');

        // Parts left out are logged when the remaining ones carry a price. When no part is stored
        // at all, `sum` is 0 and the check after the loop refuses the line instead.
        if (priced)
            for (const ComboItem &component : components)
                if (!products.contains(component.productId))
                    qCWarning(lcOrders) << "combo" << comboId << "component" << component.productId
                                        << "is not stored; left out";
        // A part's place counts the stored parts only.
        for (qsizetype k = 0; k < found.size(); ++k) {
            // From here on the loop works with `found`, `listPrices` and `shares` at the same
            // index `k`; a component without a stored product is in none of them.
            const ComboItem &component = found.at(k);
            SyncJson item;
            // A part's id is made from the line's id and its place, so the parts stay tied to the
            // one local row. The quantities multiply: 2 of a part in each combo and 3 combos on
            // the line give 6.
            item.text(QStringLiteral("clientItemId"), comboComponentItemId(lineIds.at(i), int(k)))
                    .text(QStringLiteral("productId"), component.productId)
                    .amount(QStringLiteral("quantity"), component.quantity * line.quantity);
            // The share covers the whole line, so the list price has to be raised to the line as
            // well before they are compared. A share of 960 qəpik against 6.00 * 2 = 12.00 gives
            // (1 - 9.60 / 12.00) * 100 = 20 percent. A free part has nothing to divide by and
            // falls through to the combo's general percent.
            const double listPrice = listPrices.at(k) * line.quantity;
            if (discounted && listPrice > 0.0)
                item.amount(QStringLiteral("discountPercent"),
                            std::clamp((1.0 - double(shares.at(k)) / 100.0 / listPrice) * 100.0,
                                       0.0, 100.0));
            else if (priced)
                item.amount(QStringLiteral("discountPercent"), percent);
            else
                item.integer(QStringLiteral("discountPercent"), 0);
            item.text(QStringLiteral("notes"), note);
            items.add(item);
        }
        // An empty component list and a list with no stored product both end here. Going on would
        // send an order that lacks this line while the local order shows it.
        if (found.isEmpty())
            throw ComboWithoutItems(combo->name());
    }
    return items;
}

// The lines of the cart as rows of the order, with category name and kitchen
// id from the categories of their products.
void insertLines(Session &s, const AppDatabase &db, const CartState &cart,
                 const QStringList &lineIds, const QString &orderId)
{
    // Collects each category id once, so that one query serves the whole cart instead of one per
    // line.
    QVariantList categoryIds;
    for (const CartItem &line : cart.items)
        if (line.product.categoryId && !categoryIds.contains(*line.product.categoryId))
            categoryIds << *line.product.categoryId;
    QHash<QString, CategoryEntity> categories;
    // A cart in which no line has a category skips the query and leaves the map empty.
    if (!categoryIds.isEmpty())
        for (const CategoryEntity &category : db.categories().select(
                     s, Query{db.categories().col(QStringLiteral("id")).isIn(categoryIds)}))
            categories.insert(category.id(), category);

    for (qsizetype i = 0; i < cart.items.size(); ++i) {
        const CartItem &line = cart.items.at(i);
        // The price of the line before its own discount. At a unit price of 5.00, a quantity of 3
        // and 10 percent, gross is 15.00 and the stored discount amount 1.50.
        const double gross = line.unitPrice() * line.quantity;
        std::optional<QString> categoryName;
        std::optional<QString> kitchenId;
        // A line without a category, or whose category is not stored, is still inserted; its
        // category name and kitchen id stay null.
        if (line.product.categoryId && categories.contains(*line.product.categoryId)) {
            const CategoryEntity &category = categories[*line.product.categoryId];
            categoryName = category.name();
            kitchenId = category.kitchenId();
        }
        // Name, price, category and kitchen are copied onto the row, so a later change in the
        // catalog does not alter what was ordered. A combo is stored here as the single line the
        // cart shows, and the row id doubles as the client item id.
        db.orderItems().insert(s,
                               OrderItemsCompanion::insert(
                                       lineIds.at(i), orderId, line.product.id, line.product.name,
                                       line.quantity, line.unitPrice(), line.lineAfterDiscount(),
                                       {.clientItemId = lineIds.at(i),
                                        .categoryName = categoryName,
                                        .discountPercent = line.discountPercent,
                                        .discountAmount = gross * line.discountPercent / 100.0,
                                        .vatRate = OrderMoney::lineOf(line).vatRate,
                                        .modifiersJson = storedModifiers(line.modifiers),
                                        .notes = line.hasNote() ? line.notes : std::nullopt,
                                        .kitchenId = kitchenId}));
    }
}

// The ids are made before the transaction starts and handed to both payloadItems and insertLines.
// Each must see the same list in cart order, or the server's items and the local rows would no
// longer match.
QStringList newIds(qsizetype count)
{
    QStringList ids;
    for (qsizetype i = 0; i < count; ++i)
        ids << newId();
    return ids;
}

// The figures of the order's stored lines; its service charge and order
// discount as `order` had them before its lines changed.
OrderMoney::Figures figuresAfterChange(const OrderEntity &order,
                                       const QList<OrderItemEntity> &linesBefore,
                                       const QList<OrderItemEntity> &linesAfter)
{
    // The order discount is worked out from the order together with the lines it had at that time.
    // `linesBefore` must therefore be read before rows are added or removed, and `order` must be
    // the row as it was before its figures changed.
    return OrderMoney::figuresOf(
            OrderMoney::linesOf(linesAfter), OrderMoney::serviceChargeOf(order),
            OrderMoney::orderDiscountOf(order, OrderMoney::linesOf(linesBefore)));
}

// Fills in the money fields and leaves whatever the caller already set, such as the status or the
// sync flag. The delivery fee is not among the fields written, so the stored one stays.
OrdersCompanion withFigures(OrdersCompanion change, const OrderMoney::Figures &money)
{
    change.subtotal = money.subtotal;
    change.discountAmount = money.discountAmount;
    change.vatAmount = money.vatAmount;
    change.serviceCharge = money.serviceCharge;
    change.totalAmount = money.totalAmount;
    return change;
}

} // namespace

// The payments part keeps references to the database, the sync service and the API client, so
// those objects must outlive this service.
OrderService::OrderService(AppDatabase &db, SyncService &sync, ApiClient &api,
                           OrderReceiptsInterface &receipts)
    : m_db(db)
    , m_sync(sync)
    , m_receipts(receipts)
    , m_payments(db, sync, api)
    , m_statusChanges(db, sync)
{
}

// The row, its lines, the table's status and the sync entry are written together, so a stored
// order has its entry and a failed call leaves neither. Each call makes a new order id: calling
// again after a success creates a second order.
QCoro::Task<Result<OrderEntity>> OrderService::createOrder(CartState cart, QString cashierId,
                                                           QString tenantId, QString waiterId,
                                                           QString waiterName, double serviceCharge)
{
    if (cart.isEmpty())
        co_return Failure{FailureKind::refused, t(tr::ordersEmptyCartCreate)};
    // Id and opening time are fixed once, outside the transaction, because the row and the payload
    // must carry the same values.
    const QString orderId = newId();
    const QDateTime openedAt = QDateTime::currentDateTime();
    const QStringList lineIds = newIds(cart.items.size());
    try {
        // The lambda captures by reference. That holds because this coroutine stays suspended,
        // with its parameters and locals alive, until the transaction has ended.
        co_await m_db.transaction([&, this](Session &s) {
            // Built first: a combo that cannot be sent stops the call before any write.
            const SyncJson::List items = payloadItems(s, m_db, cart, lineIds);
            // The money is worked out from the cart's own lines, not from the payload items, so a
            // combo counts here as one line at its cart price.
            QList<OrderMoney::Line> lines;
            for (const CartItem &item : cart.items)
                lines << OrderMoney::lineOf(item);
            // The charge was worked out on the cart's subtotal; it keeps that rate.
            // The delivery fee is charged once, on top of the lines.
            const OrderMoney::Figures money = OrderMoney::figuresOf(
                    lines, {serviceCharge, cart.subtotal(), cart.deliveryFee.value_or(0.0)});
            m_db.orders().insert(
                    s,
                    OrdersCompanion::insert(orderId, tenantId, cart.orderType,
                                            {.salesChannelId = cart.salesChannelId,
                                             .salesChannelName = cart.salesChannelName,
                                             .tableId = cart.tableId,
                                             .customerId = cart.customerId,
                                             .guestCount = cart.guestCount
                                                     ? std::optional<qint64>(*cart.guestCount)
                                                     : std::nullopt,
                                             .waiterId = waiterId,
                                             .waiterName = waiterName,
                                             .cashierId = cashierId,
                                             .subtotal = money.subtotal,
                                             .discountAmount = money.discountAmount,
                                             .vatAmount = money.vatAmount,
                                             .serviceCharge = money.serviceCharge,
                                             .totalAmount = money.totalAmount,
                                             .notes = cart.notes,
                                             .openedAt = openedAt,
                                             .deliveryFee = money.deliveryFee}));
            insertLines(s, m_db, cart, lineIds, orderId);
            // A table is marked occupied for a dine-in order. An order of another type that
            // carries a table id stores the id but leaves the table's status alone.
            if (cart.tableId && cart.orderType == orderTypeWord(OrderType::dineIn))
                m_db.restaurantTables().update(
                        s,
                        RestaurantTablesCompanion{.status = tableStatusWord(TableStatus::occupied)},
                        m_db.restaurantTables().col(QStringLiteral("id")).eq(*cart.tableId));

            // Missing values are written in two ways: table, customer, guest count and notes go
            // out as null, while the sales channel and the delivery fields are left out
            // altogether.
            SyncJson payload;
            payload.text(QStringLiteral("orderType"), cart.orderType);
            if (nonEmpty(cart.salesChannelId))
                payload.text(QStringLiteral("salesChannelId"), *cart.salesChannelId);
            payload.nullableText(QStringLiteral("tableId"), cart.tableId)
                    .nullableText(QStringLiteral("customerId"), cart.customerId);
            if (cart.guestCount)
                payload.integer(QStringLiteral("guestCount"), *cart.guestCount);
            else
                payload.null(QStringLiteral("guestCount"));
            payload.amount(QStringLiteral("subtotal"), money.subtotal)
                    .amount(QStringLiteral("totalAmount"), money.totalAmount);
            // A charge of zero is left out, whereas a delivery fee is sent further down whenever
            // the cart has one, even if it is 0.
            if (money.serviceCharge > 0.0)
                payload.amount(QStringLiteral("serviceCharge"), money.serviceCharge);
            payload.nullableText(QStringLiteral("notes"), cart.notes);
            if (nonEmpty(cart.deliveryAddress))
                payload.text(QStringLiteral("deliveryAddress"), *cart.deliveryAddress);
            if (nonEmpty(cart.deliveryPhone))
                payload.text(QStringLiteral("deliveryPhone"), *cart.deliveryPhone);
            if (nonEmpty(cart.courierId))
                payload.text(QStringLiteral("courierId"), *cart.courierId);
            if (cart.deliveryFee)
                payload.amount(QStringLiteral("deliveryFee"), *cart.deliveryFee);
            if (cart.estimatedDeliveryAt)
                payload.text(QStringLiteral("estimatedDeliveryAt"),
                             cart.estimatedDeliveryAt->toString(Qt::ISODate));
            // Who took the order, for whichever terminal pushes it on: a master
            // relaying this order pushes it under its own sign-in.
            for (const auto &[key, value] : {std::pair{QStringLiteral("waiterId"), waiterId},
                                             std::pair{QStringLiteral("waiterName"), waiterName},
                                             std::pair{QStringLiteral("cashierId"), cashierId}})
                if (!value.isEmpty())
                    payload.text(key, value);
            // When it was opened here: an order pushed late (kept offline) is as
            // old on the kitchen display as it really is.
            payload.text(QStringLiteral("openedAt"), openedAt.toUTC().toString(Qt::ISODateWithMs));
            payload.list(QStringLiteral("items"), items);
            // The entry carries the order's own id, the id by which addItemsToOrder names the
            // order while it has no server id.
            m_sync.enqueueIn(s, orderId, SyncEntity::order, SyncOperation::create, payload);
        });
    } catch (const std::exception &error) {
        // Whatever was thrown inside, be it a combo without parts or a database error, is logged
        // and turned into a failure here, so the caller gets a Result and no exception.
        qCWarning(lcOrders) << "order not created:" << error.what();
        co_return orderFailureOf(error);
    }
    // Awaited after the transaction, since the entry cannot be seen outside it before the commit.
    co_await m_sync.entriesQueued();
    // Returns the row as the database holds it. Should this read fail, the order is stored and
    // queued all the same, so a failure from this point does not mean that nothing was written.
    co_return co_await readBack(orderId);
}

// Adds the cart's lines as new rows; a product already on the order gets a second row and not a
// higher quantity. The money is then recomputed from the stored rows, old and new together.
QCoro::Task<Result<OrderEntity>> OrderService::addItemsToOrder(CartState cart, OrderEntity order)
{
    if (cart.isEmpty())
        co_return Failure{FailureKind::refused, t(tr::ordersEmptyCartAdd)};
    const QString orderId = order.id();
    const QStringList lineIds = newIds(cart.items.size());
    try {
        co_await m_db.transaction([&, this](Session &s) {
            // The row as stored now: the caller's copy may predate another change.
            const std::optional<OrderEntity> stored = orderById(s, m_db, orderId);
            if (!stored)
                throw OrderMissing();
            const SyncJson::List items = payloadItems(s, m_db, cart, lineIds);
            // Must be read before insertLines: with the new rows already in it, the order discount
            // would be worked out against lines the order did not have.
            const QList<OrderItemEntity> before = m_db.getOrderItems(s, orderId);
            insertLines(s, m_db, cart, lineIds, orderId);
            const OrderMoney::Figures money =
                    figuresAfterChange(*stored, before, m_db.getOrderItems(s, orderId));
            const QString preparing = orderStatusWord(OrderStatus::preparing);
            // The status is set along with the figures, so an order already served is back in
            // preparation once lines are added.
            m_db.orders().update(s, withFigures({.status = preparing, .isSynced = false}, money),
                                 m_db.orders().col(QStringLiteral("id")).eq(orderId));

            // An order the server has numbered is named by that id. Until then the local id stands
            // in, which is also the id its create entry was queued under.
            const QString target = stored->serverId() && !stored->serverId()->isEmpty()
                    ? *stored->serverId()
                    : orderId;
            // Each call queues its lines under a fresh entry id, so two rounds on the same order
            // are two entries, and repeating a successful call adds the lines again.
            m_sync.enqueueIn(s, newId(), SyncEntity::orderItems, SyncOperation::add,
                             SyncJson()
                                     .text(QStringLiteral("orderId"), target)
                                     .list(QStringLiteral("items"), items));
            // The server learns the new status even when no kitchen send follows.
            if (stored->status() != preparing)
                m_sync.enqueueIn(s, statusClientId(*stored), SyncEntity::orderStatus,
                                 SyncOperation::update,
                                 SyncJson().text(QStringLiteral("status"), preparing));
        });
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "lines not added to order" << orderId << ":" << error.what();
        co_return orderFailureOf(error);
    }
    co_await m_sync.entriesQueued();
    co_return co_await readBack(orderId);
}

// Gives the order that was opened first when a table has several open ones. No open order is a
// success holding no value; a failure means that the read itself went wrong.
QCoro::Task<Result<std::optional<OrderEntity>>> OrderService::findOpenOrderForTable(QString tableId)
{
    const OrdersTable &orders = m_db.orders();
    QVariantList open;
    for (OrderStatus status : kOpenOrderStatuses)
        open << orderStatusWord(status);
    try {
        // Two orders can share the same opening time, so the rowid is added as a second sort key
        // to keep the choice the same from call to call.
        const QList<OrderEntity> rows = co_await orders.select(
                Query{.where = orders.col(QStringLiteral("table_id")).eq(tableId)
                              && orders.col(QStringLiteral("status")).isIn(open),
                      .orderBy = {orders.col(QStringLiteral("opened_at")).asc(),
                                  OrderTerm{StatementSql::quoted(orders.aliasedName())
                                                    + QStringLiteral(".rowid"),
                                            false}},
                      .limit = 1});
        co_return rows.isEmpty() ? std::nullopt : std::optional<OrderEntity>(rows.first());
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "open order of a table not read:" << error.what();
        co_return orderFailureOf(error);
    }
}

QCoro::Task<Result<std::optional<OrderEntity>>> OrderService::getOrderById(QString orderId)
{
    return findOrder(m_db, std::move(orderId));
}

QCoro::Task<Result<OrderEntity>> OrderService::readBack(QString orderId)
{
    return readBackOrder(m_db, std::move(orderId));
}

// Removes one line and brings everything that depends on it into step: the order's money, possibly
// its status and table, the server's copy and the deletion log. It prints nothing; telling the
// kitchen is a separate call.
QCoro::Task<Result<>> OrderService::deleteOrderItemLocal(OrderItemEntity line, QString orderId,
                                                         std::optional<LineDeletionLog> log)
{
    try {
        // One timestamp serves both the closing of the order and the deletion log, so the two
        // agree.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        co_await m_db.transaction([&, this](Session &s) {
            const QList<OrderItemEntity> before = m_db.getOrderItems(s, orderId);
            // The line is looked up by id among the stored rows, and the stored row is used from
            // here on, because the caller's copy may hold an older quantity or price.
            const auto stored =
                    std::find_if(before.begin(), before.end(),
                                 [&](const OrderItemEntity &row) { return row.id() == line.id(); });
            // Gone already: a second deletion must not ask the server twice.
            if (stored == before.end())
                return;
            // A copy of the row, still needed for the withdrawal and the log after the row itself
            // is gone.
            const OrderItemEntity deleted = *stored;
            m_db.orderItems().deleteWhere(
                    s, m_db.orderItems().col(QStringLiteral("id")).eq(deleted.id()));
            const QList<OrderItemEntity> remaining = m_db.getOrderItems(s, orderId);
            const std::optional<OrderEntity> order = orderById(s, m_db, orderId);
            if (order) {
                // `before` still holds the deleted line and `remaining` does not; the difference
                // is what lowers the total, while the order discount is carried over.
                const OrderMoney::Figures money = figuresAfterChange(*order, before, remaining);
                OrdersCompanion change = withFigures({.isSynced = false}, money);
                const bool open = order->status() != orderStatusWord(OrderStatus::paid)
                        && order->status() != orderStatusWord(OrderStatus::voided);
                // Paid up by the payments already taken: closed as a payment
                // reaching the total closes it.
                const bool settled = open && order->paidAmount() > 0
                        && Money::covers(order->paidAmount(), money.totalAmount - 0.01);
                if (settled) {
                    change.status = orderStatusWord(OrderStatus::paid);
                    change.paidAt = now;
                }
                m_db.orders().update(s, change,
                                     m_db.orders().col(QStringLiteral("id")).eq(orderId));
                // Done after the order's own row has been updated, and through a helper that
                // leaves the table occupied while it is in use.
                if (settled && hasTable(*order))
                    freeTableUnlessInUse(s, m_db, *order->tableId(), orderId);
                // The withdrawal is handed on before the paid status is queued, the same sequence
                // in which the changes happened. It receives the order as it was before this
                // deletion.
                withdrawLineIn(s, m_db, m_sync, deleted, order, orderId, remaining);
                if (settled)
                    m_sync.enqueueIn(s, statusClientId(*order), SyncEntity::orderStatus,
                                     SyncOperation::update,
                                     SyncJson().text(QStringLiteral("status"),
                                                     orderStatusWord(OrderStatus::paid)));
            } else {
                // Without a stored order there are no figures or status to update, but the line is
                // still withdrawn, with an empty order passed along.
                withdrawLineIn(s, m_db, m_sync, deleted, order, orderId, remaining);
            }
            // The log row has the deleted line's id and is written in the same transaction, so a
            // line is not lost from the order without its record. An existing row under that id is
            // updated instead of causing a failure.
            if (log)
                m_db.orderItemDeletions().insertOnConflictUpdate(
                        s,
                        OrderItemDeletionsCompanion::insert(
                                deleted.id(), orderId, deleted.productName(), deleted.quantity(),
                                deleted.unitPrice(), deleted.totalAmount(),
                                {.reason = log->reason,
                                 .actorName = log->actorName,
                                 .deletedAt = now}));
        });
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "line not deleted from order" << orderId << ":" << error.what();
        co_return orderFailureOf(error);
    }
    // Also reached when the line was already gone and nothing was queued.
    co_await m_sync.entriesQueued();
    co_return Result<>{};
}

QCoro::Task<std::optional<QString>> OrderService::resolveTableNumber(std::optional<QString> tableId)
{
    return tableLabelOf(m_db, std::move(tableId));
}

QCoro::Task<Result<>> OrderService::addPayment(QString paymentId, QString method, QString orderId,
                                               std::optional<QString> reference, double amount,
                                               std::optional<PaidCartLoyalty> loyalty)
{
    // Not a coroutine itself: the arguments are moved into the task that is returned, so nothing
    // in this frame has to survive the call. The other forwarding methods below work the same way.
    return m_payments.addPayment(std::move(paymentId), std::move(method), std::move(orderId),
                                 std::move(reference), amount, std::move(loyalty));
}

QCoro::Task<Result<>> OrderService::finalizePayment(HardwareConfig hardware, bool paidInCash,
                                                    bool online, OrderEntity order,
                                                    bool printReceipt, double tipAmount,
                                                    RestaurantSettings settings)
{
    // addPayment does not start this work. The caller runs it as a second step, so a printer
    // failure cannot undo a stored payment.
    return m_receipts.finalizePayment(std::move(hardware), paidInCash, online, std::move(order),
                                      printReceipt, tipAmount, std::move(settings));
}

QCoro::Task<Result<OrderEntity>> OrderService::applyOrderDiscount(QString orderId, double amount)
{
    return m_payments.applyOrderDiscount(std::move(orderId), amount);
}

QCoro::Task<Result<OrderEntity>> OrderService::refundOrderPayments(QString orderId,
                                                                   QStringList paymentIds,
                                                                   QString reason,
                                                                   QString idempotencyKey)
{
    // Unlike the other payment calls, this one waits for the server's answer, so it cannot
    // complete offline.
    return m_payments.refundOrderPayments(std::move(orderId), std::move(paymentIds),
                                          std::move(reason), std::move(idempotencyKey));
}

QCoro::Task<Result<>> OrderService::queueTips(QString clientId, OrderEntity order,
                                              QList<TipSplit> splits)
{
    // The caller must keep `clientId` when it tries again; a new id would count as a new set of
    // tips.
    return m_payments.queueTips(std::move(clientId), std::move(order), std::move(splits));
}

QCoro::Task<Result<>> OrderService::updateStatus(QString orderId, OrderStatus status,
                                                 std::optional<QString> reason)
{
    return m_statusChanges.updateStatus(std::move(orderId), status, std::move(reason));
}

QCoro::Task<Result<>> OrderService::voidOrder(QString actor, QString orderId, QString reason)
{
    return m_statusChanges.voidOrder(std::move(actor), std::move(orderId), std::move(reason));
}

QCoro::Task<Result<>> OrderService::updateOrderType(QString orderId, OrderType type)
{
    return m_statusChanges.updateOrderType(std::move(orderId), type);
}

QCoro::Task<Result<OrderEntity>> OrderService::transferOrderToTable(QString orderId,
                                                                    QString tableId)
{
    return m_statusChanges.transferOrderToTable(std::move(orderId), std::move(tableId));
}

QCoro::Task<Result<OrderEntity>> OrderService::changeToDineInAtTable(QString orderId,
                                                                     QString tableId)
{
    return m_statusChanges.changeToDineInAtTable(std::move(orderId), std::move(tableId));
}

QCoro::Task<Result<>> OrderService::appendOrderNote(QString orderId, QString text)
{
    return m_statusChanges.appendOrderNote(std::move(orderId), std::move(text));
}

QCoro::Task<> OrderService::markLinesSentByKey(QString orderId, QStringList keys)
{
    // The task carries no Result, so a caller cannot tell from its value whether lines were
    // marked.
    return m_statusChanges.markLinesSentByKey(std::move(orderId), std::move(keys));
}

QCoro::Task<Result<>> OrderService::markPreparing(QString orderId)
{
    return m_statusChanges.markPreparing(std::move(orderId));
}

QCoro::Task<> OrderService::markItemsSent(QList<OrderItemEntity> lines)
{
    // Takes the line rows themselves, where markLinesSentByKey takes an order and keys; it gives
    // no Result either.
    return m_statusChanges.markItemsSent(std::move(lines));
}

QCoro::Task<bool> OrderService::reprintReceipt(std::optional<HardwareConfig> hardware,
                                               QString orderId, RestaurantSettings settings,
                                               std::optional<QString> fixedTarget)
{
    // False here does not say why nothing was printed, and it must not be read as a sign that the
    // order is missing.
    return m_receipts.reprintReceipt(std::move(hardware), std::move(orderId), std::move(settings),
                                     std::move(fixedTarget));
}

QCoro::Task<bool> OrderService::printCancelChitFor(QString cancelledBy, HardwareConfig hardware,
                                                   QString orderId, QString productId,
                                                   QString productName, double quantity,
                                                   std::optional<QString> reason,
                                                   PrintRoutingConfig routing,
                                                   std::optional<QString> orderNumberOverride)
{
    // Takes the product's id, name and quantity instead of a stored line, so it can serve a
    // cancellation for which the caller holds no row.
    return m_receipts.printCancelChitFor(std::move(cancelledBy), std::move(hardware),
                                         std::move(orderId), std::move(productId),
                                         std::move(productName), quantity, std::move(reason),
                                         std::move(routing), std::move(orderNumberOverride));
}

QCoro::Task<bool> OrderService::printItemCancelChit(QString cancelledBy, HardwareConfig hardware,
                                                    OrderItemEntity line, QString orderId,
                                                    std::optional<QString> reason,
                                                    PrintRoutingConfig routing,
                                                    RestaurantSettings settings)
{
    // deleteOrderItemLocal removes the row without printing, so a caller that wants the kitchen
    // told makes this call as well. The line travels as a full copy and can be passed after its
    // row is gone.
    return m_receipts.printItemCancelChit(std::move(cancelledBy), std::move(hardware),
                                          std::move(line), std::move(orderId), std::move(reason),
                                          std::move(routing), std::move(settings));
}

} // namespace velmora::pos
