/*
 * Merges orders and tables pulled from a master into the local database. The JSON is first read
 * into plain structs, where an unreadable element is counted and skipped without stopping the
 * rest. One transaction then inserts unknown orders with their lines, updates known ones that are
 * neither final nor still waiting to be sent from here, and lastly updates the tables. Orders come
 * first because they decide which tables keep their local state.
 */
#include "core/lan/LanPullBack.h"

#include "core/database/AppDatabase.h"
#include "orders/OrderVocabulary.h"
#include "core/sync/SyncVocabulary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <optional>

using namespace velmora::orders;

namespace velmora::pos {

namespace {

const QString kPulledUnnamedLine = QStringLiteral("Məhsul");

// An element whose member has another type than it must.
struct UnreadableElement
{
};

// A missing member and a null both give none, while another type throws and costs the whole
// element. An empty text is a value, so a caller's value_or default does not replace it.
std::optional<QString> pulledText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw UnreadableElement{};
    return value.toString();
}

// A number, or the number a text spells; 0 otherwise.
double pulledAmount(const QJsonObject &object, const char *key)
{
    // Unlike pulledText, a wrong type does not throw here: 12.5 and " 12.5 " both give 12.5, while
    // "abc", true, null and a missing member give 0.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double parsed = value.toString().trimmed().toDouble(&ok);
    return ok ? parsed : 0.0;
}

// An order as read from its JSON. `insert` serves a new row; the fields beside it repeat what the
// merge needs to find and update a known one.
struct PulledOrder
{
    QString key;      // the master's local id
    QString serverId; // "id"
    OrdersCompanion insert;
    QString status;
    std::optional<QString> tableId;
    std::optional<QString> notes;
    double paid = 0.0;
    double total = 0.0;
    // Tells a given status from the default: without one, a new order is inserted as open but a
    // known order keeps its local status.
    bool statusGiven = false;
    QList<OrderItemsCompanion> lines;
};

// A table as read from its JSON. An absent number or floor leaves the local value alone.
struct PulledTable
{
    QString id;
    QString status;
    std::optional<QString> number;
    std::optional<QString> floor;
};

// A line without an id gives none and is dropped uncounted, while a member of the wrong type
// throws and the caller counts it as skipped.
std::optional<OrderItemsCompanion> readLine(const QJsonObject &line, const QString &orderId)
{
    const QString id = pulledText(line, "id").value_or(QString());
    if (id.isEmpty())
        return std::nullopt;
    OrderItemsCompanion row = OrderItemsCompanion::insert(
            id, orderId, pulledText(line, "productId").value_or(QString()),
            pulledText(line, "productName").value_or(kPulledUnnamedLine),
            pulledAmount(line, "quantity"), pulledAmount(line, "unitPrice"),
            pulledAmount(line, "totalAmount"));
    row.clientItemId = pulledText(line, "clientItemId");
    row.categoryName = pulledText(line, "categoryName");
    row.modifiersJson = pulledText(line, "modifiers");
    row.notes = pulledText(line, "notes");
    row.status = pulledText(line, "status").value_or(QStringLiteral("NEW"));
    row.kitchenId = pulledText(line, "kitchenId");
    return row;
}

// Throws when the order itself is unreadable. Those checks all come before its lines are read, so
// an order that throws has added nothing to `skipped` and the caller counts it once.
PulledOrder readOrder(const QJsonObject &o, const QString &tenantId, const QDateTime &now,
                      int &skipped)
{
    const std::optional<QString> id = pulledText(o, "id");
    // With clientOrderId "a" and id "s1" the key is "a" and the server id "s1"; with id "s1" alone
    // both are "s1". An empty clientOrderId is not replaced by the id, so the order counts as
    // unreadable.
    const QString key = pulledText(o, "clientOrderId").value_or(id.value_or(QString()));
    if (key.isEmpty())
        throw UnreadableElement{};
    PulledOrder order;
    order.key = key;
    order.serverId = id.value_or(key);
    const std::optional<QString> status = pulledText(o, "status");
    order.statusGiven = status.has_value();
    order.status = status.value_or(orderStatusWord(OrderStatus::open));
    order.tableId = pulledText(o, "tableId");
    order.notes = pulledText(o, "notes");
    order.paid = pulledAmount(o, "paidAmount");
    order.total = pulledAmount(o, "totalAmount");

    OrdersCompanion row = OrdersCompanion::insert(
            key, tenantId, pulledText(o, "orderType").value_or(orderTypeWord(OrderType::dineIn)));
    row.serverId = order.serverId;
    row.orderNumber = pulledText(o, "orderNumber");
    row.status = order.status;
    row.tableId = order.tableId;
    row.waiterId = pulledText(o, "waiterId");
    row.waiterName = pulledText(o, "waiterName");
    row.notes = order.notes;
    row.subtotal = pulledAmount(o, "subtotal");
    row.discountAmount = pulledAmount(o, "discountAmount");
    row.vatAmount = pulledAmount(o, "vatAmount");
    row.serviceCharge = pulledAmount(o, "serviceCharge");
    row.totalAmount = order.total;
    row.paidAmount = order.paid;
    row.tipAmount = pulledAmount(o, "tipAmount");
    // A missing or malformed time parses to an invalid value, and the time of the pull is used
    // instead.
    const QDateTime opened =
            QDateTime::fromString(pulledText(o, "openedAt").value_or(QString()), Qt::ISODateWithMs);
    row.openedAt = opened.isValid() ? opened : now;
    row.isSynced = true;
    order.insert = row;

    const QJsonValue items = o.value(QStringLiteral("items"));
    // Missing or null items mean an order without lines. Any other type is refused here because
    // toArray would turn it into an empty list unnoticed.
    if (!items.isUndefined() && !items.isNull() && !items.isArray())
        throw UnreadableElement{};
    for (const QJsonValue &value : items.toArray()) {
        // Caught per line, so a bad line costs only itself: of three lines, one with a number as
        // its id, two are kept and `skipped` rises by one.
        try {
            if (!value.isObject())
                throw UnreadableElement{};
            if (std::optional<OrderItemsCompanion> line = readLine(value.toObject(), key))
                order.lines << *line;
        } catch (const UnreadableElement &) {
            ++skipped;
        }
    }
    return order;
}

// Only the id is required; a missing status is read as free.
PulledTable readTable(const QJsonObject &t)
{
    const QString id = pulledText(t, "id").value_or(QString());
    if (id.isEmpty())
        throw UnreadableElement{};
    return PulledTable{id, pulledText(t, "status").value_or(tableStatusWord(TableStatus::free)),
                       pulledText(t, "number"), pulledText(t, "floor")};
}

// The orders that queue entries here still have to tell a master or the
// server about: the master's copy of them is behind this terminal's.
QSet<QString> ordersWithUnsentEntries(Session &s, const SyncQueueTable &queue)
{
    const Expr unsent = sendableSyncEntries(queue);
    const QString order = syncEntityWord(SyncEntity::order);
    const QString orderStatus = syncEntityWord(SyncEntity::orderStatus);
    QSet<QString> ids;
    for (const SyncQueueEntity &entry : queue.select(s, Query{unsent})) {
        // These two kinds carry the order's id as their client id. Other entries name it in their
        // payload: {"orderId":"a"} adds "a", while a payload that is not a JSON object adds
        // nothing.
        if (entry.entityType() == order || entry.entityType() == orderStatus) {
            ids.insert(entry.clientId());
            continue;
        }
        const QJsonValue orderId = QJsonDocument::fromJson(entry.payload().toUtf8())
                                           .object()
                                           .value(QStringLiteral("orderId"));
        if (orderId.isString())
            ids.insert(orderId.toString());
    }
    return ids;
}

// An order that is paid or voided here is left as it is, so a master's copy cannot reopen it.
bool isFinal(const QString &status)
{
    return status == orderStatusWord(OrderStatus::paid)
            || status == orderStatusWord(OrderStatus::voided);
}

} // namespace

namespace LanPullBack {

// The arrays, tenant id and time are taken by value because the coroutine may suspend and outlast
// the caller's temporaries. `db` is a reference and must live until the task ends.
QCoro::Task<Counts> apply(AppDatabase &db, QJsonArray orders, QJsonArray tables, QString tenantId,
                          QDateTime now)
{
    Counts counts;
    QList<PulledOrder> pulledOrders;
    for (const QJsonValue &value : orders) {
        try {
            if (!value.isObject())
                throw UnreadableElement{};
            pulledOrders << readOrder(value.toObject(), tenantId, now, counts.skipped);
        } catch (const UnreadableElement &) {
            ++counts.skipped;
        }
    }
    QList<PulledTable> pulledTables;
    for (const QJsonValue &value : tables) {
        try {
            if (!value.isObject())
                throw UnreadableElement{};
            pulledTables << readTable(value.toObject());
        } catch (const UnreadableElement &) {
            ++counts.skipped;
        }
    }
    // These count the elements that could be read, including orders later left untouched and
    // tables that match no row.
    counts.orders = int(pulledOrders.size());
    counts.tables = int(pulledTables.size());

    // The lambda holds copies of the lists and a plain pointer to the database, so it refers to no
    // local of this coroutine.
    const AppDatabase *store = &db;
    co_await db.transaction([store, pulledOrders, pulledTables](Session &s) {
        const OrdersTable &ordersTable = store->orders();
        const QSet<QString> behind = ordersWithUnsentEntries(s, store->syncQueue());
        QSet<QString> keptTables;
        for (const PulledOrder &pulled : pulledOrders) {
            // Either id may match: a local row "x" with server id "s1" is found for a pulled order
            // with key "a" and server id "s1", which avoids a second row. The update below
            // therefore goes by the local id, not the pulled key.
            const std::optional<OrderEntity> local = ordersTable.getSingleOrNull(
                    s,
                    ordersTable.col(QStringLiteral("id")).eq(pulled.key)
                            || ordersTable.col(QStringLiteral("server_id")).eq(pulled.serverId));
            if (!local) {
                ordersTable.insert(s, pulled.insert);
                // Lines are written only along with a new order; the merge does not touch those of
                // a known one.
                for (const OrderItemsCompanion &line : pulled.lines)
                    store->orderItems().insertOnConflictUpdate(s, line);
                continue;
            }
            if (isFinal(local->status()))
                continue;
            // This terminal's copy is ahead, so the order is skipped and its table is held back
            // too. Otherwise the master's older view could free a table that was just taken here.
            if (behind.contains(local->id())) {
                if (local->tableId())
                    keptTables.insert(*local->tableId());
                continue;
            }
            // The larger paid amount wins, so a payment known here is not lost: 20 pulled against
            // 50 local keeps 50, and 80 pulled gives 80. The total is taken from the master as it
            // is.
            ordersTable.update(
                    s,
                    OrdersCompanion{.status = pulled.statusGiven ? pulled.status : local->status(),
                                    .tableId = pulled.tableId,
                                    .totalAmount = pulled.total,
                                    .paidAmount = std::max(pulled.paid, local->paidAmount()),
                                    .notes = pulled.notes},
                    ordersTable.col(QStringLiteral("id")).eq(local->id()));
        }
        // This loop must follow the orders, since keptTables is complete only once all of them
        // have been looked at.
        const RestaurantTablesTable &tablesTable = store->restaurantTables();
        for (const PulledTable &pulled : pulledTables) {
            if (keptTables.contains(pulled.id))
                continue;
            // The status is written for each table that is not held back, but number and floor
            // only when given.
            RestaurantTablesCompanion change{.status = pulled.status};
            if (pulled.number)
                change.number = *pulled.number;
            if (pulled.floor)
                change.floor = *pulled.floor;
            // A table this terminal does not have matches no row: none is made.
            tablesTable.update(s, change, tablesTable.col(QStringLiteral("id")).eq(pulled.id));
        }
    });
    co_return counts;
}

} // namespace LanPullBack

} // namespace velmora::pos
