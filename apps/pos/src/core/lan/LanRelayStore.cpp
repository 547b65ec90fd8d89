/*
 * Replays queue entries handed over by another terminal on the local tables and puts them back in
 * the sync queue. take() opens one transaction and passes each entry to RelayApply inside a
 * savepoint; a payload the applier cannot use makes it throw, and take() turns the exception into
 * that entry's error result. The applier looks the order up first, writes order, line, payment and
 * table rows, and where lines change the money it reads them back from the table before computing
 * the figures. reply() then encodes the results as JSON.
 */
#include "core/lan/LanRelayStore.h"

#include "core/database/AppDatabase.h"
#include "core/orders/OrderMoney.h"
#include "orders/OrderVocabulary.h"
#include "core/orders/OpenOrdersFeed.h"
#include "core/sync/SyncJson.h"
#include "core/sync/SyncVocabulary.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <stdexcept>

using namespace velmora::orders;

namespace velmora::pos {

namespace {

// Last resort for a line's name: used when the payload has no productName and the product is not
// in the products table.
const QString kUnnamedLine = QStringLiteral("Məhsul");

// A payload value of a type the entry cannot be applied with.
class RelayPayloadFault : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A number, or the number a text spells; 0 otherwise.
double relayAmount(const QJsonValue &value)
{
    // A JSON number is taken as it is; the text branch below is for amounts sent as strings.
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    // toString() gives an empty text for a bool, list, object or null, which fails to parse and
    // ends as 0. So " 12.50 " gives 12.5, while "12,50" and true both give 0.
    const double parsed = value.toString().trimmed().toDouble(&ok);
    return ok ? parsed : 0.0;
}

// Keeps "not given" apart from zero, so callers can fall back with value_or(). A given 0 stays 0,
// and a text that is no number also counts as given, with the value 0.
std::optional<double> relayAmountIfGiven(const QJsonObject &payload, const char *key)
{
    const QJsonValue value = payload.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return relayAmount(value);
}

// A text member: absent or null gives nothing, another type fails the entry.
std::optional<QString> relayText(const QJsonObject &payload, const char *key)
{
    // value() returns an undefined value for a key that is not there, so absent and null take the
    // same way out.
    const QJsonValue value = payload.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // An id sent as the number 5 is refused rather than converted. The message, such as "waiterId
    // is not a text", travels back to the sender as the entry's error.
    if (!value.isString())
        throw RelayPayloadFault(std::string(key) + " is not a text");
    return value.toString();
}

// Absent or null gives an empty list, which callers loop over without a special case; another type
// fails the entry, as in relayText().
QJsonArray relayList(const QJsonObject &payload, const char *key)
{
    const QJsonValue value = payload.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw RelayPayloadFault(std::string(key) + " is not a list");
    return value.toArray();
}

// True for the two statuses after which an order no longer holds its table. The comparison is
// exact, so a word that matches neither counts as not final.
bool finalStatus(const QString &status)
{
    return status == orderStatusWord(OrderStatus::paid)
            || status == orderStatusWord(OrderStatus::voided);
}

// Applies one relayed entry to the master's tables, inside the caller's transaction.
class RelayApply
{
public:
    // Keeps references to the session and the database, so the applier must not outlive the
    // transaction callback that creates it.
    RelayApply(Session &s, const AppDatabase &db, QString tenantId, QDateTime now)
        : m_s(s)
        , m_db(db)
        , m_tenantId(std::move(tenantId))
        , m_now(std::move(now))
    {
    }

    // Picks the handler by the entry's two words joined, such as "order_items/add". A handler may
    // throw after some of its writes; it undoes nothing itself and relies on the caller's
    // savepoint.
    void apply(const LanRelayEntry &entry)
    {
        const QString kind = entry.entityType + QLatin1Char('/') + entry.operation;
        if (kind == QLatin1String("order/create"))
            createOrder(entry);
        else if (kind == QLatin1String("order/update"))
            updateOrder(entry.clientId, entry.payload);
        else if (kind == QLatin1String("order_items/add"))
            addLines(entry.payload);
        else if (kind == QLatin1String("order_status/update"))
            changeStatus(entry.clientId, entry.payload);
        else if (kind == QLatin1String("payment/create"))
            addPayment(entry.clientId, entry.payload);
        // Tips and customers are only queued for the server.
    }

private:
    // The sender may know an order by its local id or by its server id, so both columns are tried.
    // Callers go on with the found row's id() instead of the id they were given, because the local
    // id is the one the other tables are written with.
    std::optional<OrderEntity> orderByAnyId(const QString &id) const
    {
        const OrdersTable &orders = m_db.orders();
        return orders.getSingleOrNull(m_s,
                                      orders.col(QStringLiteral("id")).eq(id)
                                              || orders.col(QStringLiteral("server_id")).eq(id));
    }

    void setTableStatus(const QString &tableId, TableStatus status) const
    {
        m_db.restaurantTables().update(
                m_s, RestaurantTablesCompanion{.status = tableStatusWord(status)},
                m_db.restaurantTables().col(QStringLiteral("id")).eq(tableId));
    }

    // Frees the table unless another open order still sits at it.
    void freeTableUnlessInUse(const QString &tableId, const QString &leavingOrderId) const
    {
        // The leaving order is excluded by id, not by its status or table. That makes the answer
        // the same whether its row is updated already, as in changeStatus(), or not yet, as in
        // updateOrder().
        const OrdersTable &orders = m_db.orders();
        const int others =
                orders.count(m_s,
                             orders.col(QStringLiteral("table_id")).eq(tableId)
                                     && orders.col(QStringLiteral("id")).ne(leavingOrderId)
                                     && orders.col(QStringLiteral("status"))
                                                .isIn(OpenOrdersFeed::openStatuses()));
        // With two open orders at one table, paying the first finds one other and leaves the table
        // alone; paying the second finds none and frees it.
        if (others == 0)
            setTableStatus(tableId, TableStatus::free);
    }

    // Inserts the order with its lines if neither id is known here. For an order that is known,
    // its own fields and figures stay as they are and just the lines are stored.
    void createOrder(const LanRelayEntry &entry)
    {
        const QJsonObject &p = entry.payload;
        std::optional<OrderEntity> order = orderByAnyId(entry.clientId);
        if (!order) {
            const std::optional<QString> tableId = relayText(p, "tableId");
            const QJsonValue guests = p.value(QStringLiteral("guestCount"));
            OrdersCompanion row = OrdersCompanion::insert(
                    entry.clientId, m_tenantId,
                    relayText(p, "orderType").value_or(orderTypeWord(OrderType::dineIn)));
            // Kept in a variable because it also decides below whether the table becomes occupied.
            const QString status =
                    relayText(p, "status").value_or(orderStatusWord(OrderStatus::open));
            row.status = status;
            row.tableId = tableId;
            row.customerId = relayText(p, "customerId");
            row.salesChannelId = relayText(p, "salesChannelId");
            // Taken only from a JSON number, with the fraction cut off; a count sent as text
            // leaves the field unset.
            if (guests.isDouble())
                row.guestCount = static_cast<qint64>(guests.toDouble());
            row.deliveryAddress = relayText(p, "deliveryAddress");
            row.deliveryPhone = relayText(p, "deliveryPhone");
            row.waiterId = relayText(p, "waiterId");
            row.waiterName = relayText(p, "waiterName");
            row.cashierId = relayText(p, "cashierId");
            row.notes = relayText(p, "notes");
            // Amounts that are missing go into the row as 0 first. The discount and the VAT are
            // corrected further down, once the lines are stored.
            const double subtotal = relayAmount(p.value(QStringLiteral("subtotal")));
            const double serviceCharge = relayAmount(p.value(QStringLiteral("serviceCharge")));
            row.subtotal = subtotal;
            row.discountAmount = relayAmount(p.value(QStringLiteral("discountAmount")));
            row.vatAmount = relayAmount(p.value(QStringLiteral("vatAmount")));
            row.serviceCharge = serviceCharge;
            row.deliveryFee = relayAmount(p.value(QStringLiteral("deliveryFee")));
            row.totalAmount = relayAmount(p.value(QStringLiteral("totalAmount")));
            row.paidAmount = relayAmount(p.value(QStringLiteral("paidAmount")));
            // The sender's creation time, so an order handed over late keeps the moment it was
            // opened; the time of the batch stands in if the entry has none.
            row.openedAt = entry.createdAt.value_or(m_now);
            row.isSynced = false;
            m_db.orders().insert(m_s, row);
            // An order that arrives already paid or voided must not mark its table as occupied.
            if (tableId && !finalStatus(status))
                setTableStatus(*tableId, TableStatus::occupied);
            // Must come before the figures are computed, since those are taken from the lines read
            // back out of the table.
            storeLines(entry.clientId, relayList(p, "items"));
            // The terminal sends the subtotal and total; the line discounts and
            // the VAT it holds come from the lines, as it computed them.
            const OrderMoney::Figures money = OrderMoney::figuresOf(
                    OrderMoney::linesOf(m_db.getOrderItems(m_s, entry.clientId)),
                    OrderMoney::ServiceCharge{serviceCharge, subtotal});
            // Checks the payload again instead of the inserted row, where a missing amount and a
            // given 0 look alike. Without "vatAmount" the computed VAT replaces the 0; with
            // "vatAmount": 0 the order keeps 0.
            m_db.orders().update(
                    m_s,
                    OrdersCompanion{
                            .discountAmount = relayAmountIfGiven(p, "discountAmount")
                                                      .value_or(money.discountAmount),
                            .vatAmount =
                                    relayAmountIfGiven(p, "vatAmount").value_or(money.vatAmount)},
                    m_db.orders().col(QStringLiteral("id")).eq(entry.clientId));
            return;
        }
        // Stored under the row's own id, as the entry may have named the order by its server id.
        storeLines(order->id(), relayList(p, "items"));
    }

    // Changes the fields the payload gives and moves the table status along with them. An unknown
    // order is not an error: nothing is written here, and take() still queues the entry for the
    // server.
    void updateOrder(const QString &clientId, const QJsonObject &p)
    {
        const std::optional<OrderEntity> order = orderByAnyId(clientId);
        if (!order)
            return;
        // Starts with just the sync flag; each block below adds a column to it if the payload has
        // something to say about that column.
        OrdersCompanion change{.isSynced = false};
        const std::optional<QString> type = relayText(p, "orderType");
        // The table as stored before this entry, needed to release it once the order moves
        // elsewhere.
        const std::optional<QString> before = order->tableId();
        // Tests for the key, not for a value: a null tableId also comes in here, freeing the old
        // table and occupying none. An absent key leaves the table alone unless the order type
        // changes below.
        if (p.contains(QStringLiteral("tableId"))) {
            const std::optional<QString> tableId = relayText(p, "tableId");
            // Moving from T1 to T2 frees T1, unless another open order sits there, and then
            // occupies T2. If the table is the same as before, the release is skipped.
            if (before && !before->isEmpty() && before != tableId)
                freeTableUnlessInUse(*before, order->id());
            if (tableId && !tableId->isEmpty())
                setTableStatus(*tableId, TableStatus::occupied);
            change.tableId = tableId;
        } else if (type && *type != orderTypeWord(OrderType::dineIn) && before
                   && !before->isEmpty()) {
            // Only a dine-in order holds a table: the terminal took this one
            // off its table when it changed the type.
            freeTableUnlessInUse(*before, order->id());
            change.tableId = std::nullopt;
        }
        // Notes and sales channel go by the presence of the key, whereas the order type and the
        // two amounts below are skipped when they are null.
        if (p.contains(QStringLiteral("notes")))
            change.notes = relayText(p, "notes");
        if (type)
            change.orderType = *type;
        if (p.contains(QStringLiteral("salesChannelId")))
            change.salesChannelId = relayText(p, "salesChannelId");
        // Absent or null leaves the stored discount as it is; removing a discount takes an
        // explicit 0. The total works the same way.
        if (const std::optional<double> discount = relayAmountIfGiven(p, "discountAmount"))
            change.discountAmount = *discount;
        if (const std::optional<double> total = relayAmountIfGiven(p, "totalAmount"))
            change.totalAmount = *total;
        m_db.orders().update(m_s, change, m_db.orders().col(QStringLiteral("id")).eq(order->id()));
    }

    // Stores the lines and, if the order is known and at least one line is new, recomputes the
    // order's money. The order is named by the payload's orderId here, not by the entry's client
    // id.
    void addLines(const QJsonObject &p)
    {
        const QString given = relayText(p, "orderId").value_or(QString());
        const std::optional<OrderEntity> order = orderByAnyId(given);
        const QString orderId = order ? order->id() : given;
        if (!order) {
            // With no order row there are no totals to bring up to date; the lines are kept under
            // the id as it was given.
            storeLines(orderId, relayList(p, "items"));
            return;
        }
        // Must be read before storeLines() runs: the order's present discount belongs to these
        // lines, and the part that applies to the whole order is worked out against them, not
        // against the enlarged list.
        const QList<OrderItemEntity> before = m_db.getOrderItems(m_s, orderId);
        // If every stored line was known already, the rows are rewritten but the order's figures
        // stay as they stand.
        if (!storeLines(orderId, relayList(p, "items")))
            return;
        // As the terminal computed them: the lines' figures, with the order's
        // service charge and its discount on the whole order as they were.
        const OrderMoney::Figures money = OrderMoney::figuresOf(
                OrderMoney::linesOf(m_db.getOrderItems(m_s, orderId)),
                OrderMoney::serviceChargeOf(*order),
                OrderMoney::orderDiscountOf(*order, OrderMoney::linesOf(before)));
        // The paid amount is not part of this update; it changes with payments.
        m_db.orders().update(m_s,
                             OrdersCompanion{.subtotal = money.subtotal,
                                             .discountAmount = money.discountAmount,
                                             .vatAmount = money.vatAmount,
                                             .serviceCharge = money.serviceCharge,
                                             .totalAmount = money.totalAmount,
                                             .isSynced = false},
                             m_db.orders().col(QStringLiteral("id")).eq(orderId));
    }

    // Sets the status and, when it is final, releases the table. An entry without a status counts
    // as open.
    void changeStatus(const QString &clientId, const QJsonObject &p)
    {
        const QString status = relayText(p, "status").value_or(orderStatusWord(OrderStatus::open));
        const std::optional<QString> voidReason = relayText(p, "voidReason");
        const std::optional<QString> namedTable = relayText(p, "tableId");
        const std::optional<OrderEntity> order = orderByAnyId(clientId);
        // For an unknown order there is no row to update, but the code goes on, because the
        // payload may name a table to free.
        if (order)
            m_db.orders().update(
                    m_s,
                    OrdersCompanion{.status = status, .voidReason = voidReason, .isSynced = false},
                    m_db.orders().col(QStringLiteral("id")).eq(order->id()));
        if (!finalStatus(status))
            return;
        // The table stored with the order wins over the one in the payload, which is used only if
        // the order is unknown or has no table.
        const std::optional<QString> tableId =
                order && order->tableId() && !order->tableId()->isEmpty() ? order->tableId()
                                                                          : namedTable;
        if (tableId && !tableId->isEmpty())
            freeTableUnlessInUse(*tableId, order ? order->id() : clientId);
    }

    // Stores the payment and raises the order's paid amount to match. The order's status is not
    // touched here; that arrives as an entry of its own.
    void addPayment(const QString &clientId, const QJsonObject &p)
    {
        const std::optional<QString> clientPaymentId = relayText(p, "clientPaymentId");
        // The first id given wins: "id", then "clientPaymentId", then the entry's client id. The
        // row is written by this id, so a payment sent again under the same one replaces its row
        // and is not summed twice below.
        const QString id = relayText(p, "id").value_or(clientPaymentId.value_or(clientId));
        const QString given = relayText(p, "orderId").value_or(QString());
        const std::optional<OrderEntity> order = orderByAnyId(given);
        const QString orderId = order ? order->id() : given;
        PaymentsCompanion row = PaymentsCompanion::insert(
                id, orderId, relayText(p, "method").value_or(QStringLiteral("CASH")),
                relayAmount(p.value(QStringLiteral("amount"))));
        row.clientPaymentId = clientPaymentId;
        row.reference = relayText(p, "reference");
        row.notes = relayText(p, "notes");
        row.isSynced = false;
        m_db.payments().insertOnConflictUpdate(m_s, row);
        // A payment for an unknown order is still stored, under the order id it came with, but
        // there is no paid amount to update.
        if (!order)
            return;
        // Summed from the table instead of added to the old figure, so updating an existing
        // payment counts its new amount once. The row just written is included.
        double paid = 0.0;
        for (const PaymentEntity &payment : m_db.payments().select(
                     m_s, Query{m_db.payments().col(QStringLiteral("order_id")).eq(orderId)}))
            paid += payment.amount();
        // The larger figure wins, because an order can arrive with a paid amount whose payments
        // are not in the table. With 30 on the order, a first payment of 20 sums to 20 and leaves
        // 30; a second one of 20 sums to 40 and raises it to 40.
        m_db.orders().update(m_s,
                             OrdersCompanion{.paidAmount = std::max(paid, order->paidAmount()),
                                             .isSynced = false},
                             m_db.orders().col(QStringLiteral("id")).eq(orderId));
    }

    // Inserts or updates each line; tells whether any was new.
    bool storeLines(const QString &orderId, const QJsonArray &lines) const
    {
        bool added = false;
        for (const QJsonValue &value : lines) {
            // Fails the whole entry, so lines already stored from this list are undone with it.
            if (!value.isObject())
                throw RelayPayloadFault("a line is not an object");
            const QJsonObject line = value.toObject();
            const std::optional<QString> clientItemId = relayText(line, "clientItemId");
            // Rows are matched by this id, so a line with neither id cannot be stored or
            // recognised later; it is skipped without failing the entry.
            const QString id = relayText(line, "id").value_or(clientItemId.value_or(QString()));
            if (id.isEmpty())
                continue;
            const QString productId = relayText(line, "productId").value_or(QString());
            // The product may be missing here; the price and the VAT rate then fall back to 0, and
            // the name to the fixed one.
            const std::optional<ProductEntity> product = m_db.products().getSingleOrNull(
                    m_s, m_db.products().col(QStringLiteral("id")).eq(productId));
            const QJsonArray modifiers = relayList(line, "modifiers");
            // A line without a quantity counts as one piece, but a given 0 stays 0.
            const double quantity = relayAmountIfGiven(line, "quantity").value_or(1.0);
            const double percent = relayAmountIfGiven(line, "discountPercent").value_or(0.0);
            // As the cart prices a line: the product's price with its modifiers'.
            double unitPrice = product ? product->price() : 0.0;
            // A price of 10 with modifiers of 1.5 and 0.5 makes 12. A modifier that is not an
            // object, or has no price, adds 0.
            for (const QJsonValue &modifier : modifiers)
                unitPrice += relayAmount(modifier.toObject().value(QStringLiteral("price")));
            // A given unit price replaces the whole sum, modifiers included, so they are not added
            // on top of it.
            unitPrice = relayAmountIfGiven(line, "unitPrice").value_or(unitPrice);
            const double gross = unitPrice * quantity;
            // Three pieces at 12 are 36 gross; with 10 percent off, the total is 32.4 and the
            // discount stored below is 3.6. A given total is taken as sent and does not alter that
            // discount.
            const double total = relayAmountIfGiven(line, "totalAmount")
                                         .value_or(gross - gross * percent / 100.0);
            // A ready text wins over the list. Otherwise the list is written out anew with just
            // id, name and price, and any other members of a modifier are dropped.
            std::optional<QString> modifiersJson = relayText(line, "modifiersJson");
            if (!modifiersJson && !modifiers.isEmpty()) {
                SyncJson::List list;
                for (const QJsonValue &modifier : modifiers) {
                    const QJsonObject m = modifier.toObject();
                    list.add(SyncJson()
                                     .text(QStringLiteral("id"),
                                           m.value(QStringLiteral("id")).toString())
                                     .text(QStringLiteral("name"),
                                           m.value(QStringLiteral("name")).toString())
                                     .amount(QStringLiteral("price"),
                                             relayAmount(m.value(QStringLiteral("price")))));
                }
                modifiersJson = QString::fromUtf8(list.bytes());
            }
            OrderItemsCompanion row = OrderItemsCompanion::insert(
                    id, orderId, productId,
                    relayText(line, "productName")
                            .value_or(product ? product->name() : kUnnamedLine),
                    quantity, unitPrice, total);
            row.clientItemId = clientItemId;
            row.categoryName = relayText(line, "categoryName");
            row.discountPercent = percent;
            row.discountAmount = gross * percent / 100.0;
            // The VAT the product's price contains, as the terminal's cart reads it.
            row.vatRate = product ? product->vatRate() : 0.0;
            row.modifiersJson = modifiersJson;
            row.notes = relayText(line, "notes");
            row.status = relayText(line, "status").value_or(QStringLiteral("NEW"));
            row.kitchenId = relayText(line, "kitchenId");
            const OrderItemsTable &items = m_db.orderItems();
            // Has to be asked before the write, since afterwards the row exists in either case.
            const bool known = items.count(m_s, items.col(QStringLiteral("id")).eq(id)) > 0;
            items.insertOnConflictUpdate(m_s, row);
            // One new line is enough to make the result true; known lines after it do not reset
            // it.
            added = added || !known;
        }
        return added;
    }

    Session &m_s;
    const AppDatabase &m_db;
    QString m_tenantId;
    // One time for the whole batch, so orders without a creation time of their own all get the
    // same one.
    QDateTime m_now;
};

// A key found here means its entry was taken before, in an earlier batch or earlier in this one.
const QString kKnownKey = QStringLiteral("SELECT COUNT(*) AS n FROM relay_keys WHERE key = ?");
const QString kRecordKey =
        QStringLiteral("INSERT INTO relay_keys (key, received_at) VALUES (?, ?)");

} // namespace

namespace LanRelayStore {

// The gate for what take() accepts. RelayApply::apply() spells its kinds out separately, so a kind
// added here without a branch there is queued for the server but changes no other table.
QList<std::pair<QString, QString>> relayedKinds()
{
    const auto kind = [](SyncEntity entity, SyncOperation operation) {
        return std::pair{syncEntityWord(entity), syncOperationWord(operation)};
    };
    return {kind(SyncEntity::order, SyncOperation::create),
            kind(SyncEntity::order, SyncOperation::update),
            kind(SyncEntity::orderItems, SyncOperation::add),
            kind(SyncEntity::orderStatus, SyncOperation::update),
            kind(SyncEntity::payment, SyncOperation::create),
            kind(SyncEntity::tip, SyncOperation::create),
            kind(SyncEntity::customer, SyncOperation::create)};
}

// Both words must match the same pair exactly: "order" with "add" is refused, although each word
// occurs in the list.
bool isRelayedKind(const QString &entityType, const QString &operation)
{
    return relayedKinds().contains(std::pair{entityType, operation});
}

// The batch, tenant and time are taken by value, so they stay alive while the coroutine is
// suspended. The database is a reference and must outlive the task.
QCoro::Task<QList<LanRelayResult>> take(AppDatabase &db, LanRelayBatch batch, QString tenantId,
                                        QDateTime now)
{
    // A pointer, so that the lambda, which captures by value, does not copy the database itself.
    const AppDatabase *store = &db;
    co_return co_await db.transaction([store, batch, tenantId, now](Session &s) {
        RelayApply applier(s, *store, tenantId, now);
        QList<LanRelayResult> results;
        for (const LanRelayEntry &entry : batch.entries) {
            // Starts as a success. An entry whose key is recorded already enters neither branch
            // below and is answered just like that. Each entry adds one result, in batch order.
            LanRelayResult result{entry.clientId, entry.relayKey, true, {}};
            // Checked before the key: a refused kind writes nothing, not even its key, so sending
            // it again gets the same answer.
            if (!isRelayedKind(entry.entityType, entry.operation)) {
                result.success = false;
                result.error = QStringLiteral("entries of this kind are not relayed");
            } else if (s.select(kKnownKey, {entry.relayKey})
                               .first()
                               .value(QStringLiteral("n"))
                               .toInt()
                       == 0) {
                // Covers the table changes, the queue row and the key together. If any of the
                // three fails, none of them stays, and the entry can be sent again.
                s.execute(QStringLiteral("SAVEPOINT relay_entry"));
                try {
                    applier.apply(entry);
                    // Queues the payload text as it was received, not a JSON text rebuilt from the
                    // parsed object.
                    SyncQueueCompanion row = SyncQueueCompanion::insert(
                            entry.clientId, entry.entityType, entry.operation,
                            QString::fromUtf8(entry.payloadText));
                    row.createdAt = entry.createdAt.value_or(now);
                    // Handed on from here, it keeps the key it came with.
                    row.relayKey = entry.relayKey;
                    store->syncQueue().insert(s, row);
                    // Written in the same session the lookup reads from, so a second entry with
                    // this key in the same batch is already seen as taken.
                    s.write(kRecordKey, {entry.relayKey, now.toSecsSinceEpoch()});
                    s.execute(QStringLiteral("RELEASE relay_entry"));
                } catch (const std::exception &error) {
                    // ROLLBACK TO undoes the entry's writes but leaves the savepoint open; the
                    // RELEASE after it closes it, so the next entry does not start nested inside
                    // this one.
                    s.execute(QStringLiteral("ROLLBACK TO relay_entry"));
                    s.execute(QStringLiteral("RELEASE relay_entry"));
                    result.success = false;
                    result.error = QString::fromUtf8(error.what());
                }
            }
            results << result;
        }
        return results;
    });
}

// Encodes the results in the order given. An entry skipped because its key was known reads the
// same as one applied just now, so the sender can drop both from its queue alike.
QByteArray reply(const QList<LanRelayResult> &results)
{
    SyncJson::List list;
    for (const LanRelayResult &result : results) {
        SyncJson item;
        item.text(QStringLiteral("clientId"), result.clientId)
                .text(QStringLiteral("relayKey"), result.relayKey)
                .text(QStringLiteral("status"),
                      result.success ? QStringLiteral("success") : QStringLiteral("error"));
        if (!result.success)
            item.text(QStringLiteral("error"), result.error);
        list.add(item);
    }
    return SyncJson().list(QStringLiteral("data"), list).bytes();
}

} // namespace LanRelayStore

} // namespace velmora::pos
