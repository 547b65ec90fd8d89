/*
 * Brings the server's open orders into the local store and settles the local ones the server no
 * longer lists. run() wraps runSteps(), which fetches the list, merges it in one transaction
 * through Merge, asks the server about open local orders missing from it, queues orders that never
 * got there and repairs those voided with the cleanup marker. The records m_quiet and
 * m_quietSteps, checked against the write counter m_writes, let an unchanged answer over an
 * unchanged store skip that work. Requests are made outside transactions, so an order is read
 * again before a reply changes it.
 */
#include "core/sync/OpenOrdersPull.h"

#include "platform/api/ApiAnswer.h"
#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/async/Detached.h"
#include "core/database/AppDatabase.h"
#include "orders/SqlValue.h"
#include "orders/Money.h"
#include "core/sync/OrderPayloads.h"
#include "orders/OrderVocabulary.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "orders/ServerOrder.h"
#include "core/sync/SyncService.h"

#include <QHash>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QtConcurrent>

#include <QCoroFuture>

#include <algorithm>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcOpenOrders, "velmora.sync.orders")

namespace {

// Searched for inside the void reason, so other text may surround it. Changing it would stop the
// repair steps from recognising orders already stored with it.
const QString kCleanupMarker = QStringLiteral("sinxron təmizləmə");
const QString kPaid = QStringLiteral("PAID");
const QString kVoid = QStringLiteral("VOID");
const QString kOpen = QStringLiteral("OPEN");

// Ids in SQL "IN" lists are bound one parameter each; keep every statement
// well inside SQLite's parameter limit.
constexpr qsizetype kIdsPerStatement = 500;

// For log lines and messages only. Two ids can share their first eight characters, so the result
// must not serve as a key.
QString shortId(const QString &id)
{
    return id.left(8);
}

bool isClosedWord(const QString &status)
{
    return status == kPaid || status == kVoid;
}

// A word that orderStatusFromWord does not know is neither open here nor closed in isClosedWord,
// so one test cannot stand in for the negation of the other.
bool isOpenWord(const QString &status)
{
    const std::optional<OrderStatus> known = orderStatusFromWord(status);
    return known && isOpen(*known);
}

// The status is part of the test: an order that has left VOID no longer counts, even if its reason
// still holds the marker. Both repairs apply this to rows their query has already filtered.
bool hasCleanupMarker(const OrderEntity &order)
{
    return order.status() == kVoid && order.voidReason()
            && order.voidReason()->contains(kCleanupMarker);
}

// An empty text counts as absent, which keeps "" from being used as an id that links unrelated
// orders.
bool isSet(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// In whole seconds, as the store keeps times. UTC: a local time costs a time
// zone lookup, which thousands of lines a run would pay for nothing.
QDateTime wholeSeconds(const QDateTime &time)
{
    return QDateTime::fromSecsSinceEpoch(SqlValue::secondsOf(time), Qt::UTC);
}

// A stored line as the store gives it: its column values in the table's order,
// compared as they are, so an unchanged order is recognised without building
// its records.
using StoredLine = QVariantList;

// Stored lines are plain value lists, so a column is reached by its position in the table's
// description instead of a record's accessor.
int lineColumn(const char *sqlName)
{
    return OrderItemEntity::tableInfo().indexOf(QLatin1String(sqlName));
}

int orderColumn(const char *sqlName)
{
    return OrderEntity::tableInfo().indexOf(QLatin1String(sqlName));
}

// Runs one query per chunk and joins the rows: 1200 ids take three statements of 500, 500 and 200,
// and an empty list takes none. `also` narrows each chunk alike. Rows do not come in the order of
// the ids, and an id repeated in two chunks brings its row twice, so callers collect into maps or
// sets.
template<class Table>
auto selectWhereIn(Session &s, const Table &table, const QString &column, const QStringList &ids,
                   const Expr &also = {})
{
    QList<typename Table::Record> rows;
    for (qsizetype at = 0; at < ids.size(); at += kIdsPerStatement) {
        QVariantList chunk;
        for (const QString &id : ids.mid(at, kIdsPerStatement))
            chunk << id;
        rows += table.select(s, Query{table.col(column).isIn(chunk) && also});
    }
    return rows;
}

// The orders that still have a change waiting in the outgoing queue (pending,
// or refused however often), read on the database worker.
struct UnsentKeys
{
    QSet<QString> orders;        // any entry about the order
    QSet<QString> statusEntries; // an "order_status" entry
};

// Must run in the transaction that acts on the result, so that no entry can be queued between the
// look and the decision.
UnsentKeys unsentKeys(Session &s, const AppDatabase &db)
{
    const SyncQueueTable &queue = db.syncQueue();
    UnsentKeys keys;
    const QList<SyncQueueEntity> rows = queue.select(
            s,
            Query{queue.col(QStringLiteral("status"))
                          .isIn({QStringLiteral("pending"), QStringLiteral("failed")})});
    for (const SyncQueueEntity &row : rows) {
        const std::optional<SyncEntity> entity = syncEntityFromWord(row.entityType());
        if (entity == SyncEntity::order) {
            keys.orders.insert(row.clientId());
        } else if (entity == SyncEntity::orderStatus) {
            keys.orders.insert(row.clientId());
            keys.statusEntries.insert(row.clientId());
        } else if (entity == SyncEntity::orderItems) {
            // For line changes the order is named in the payload, not in the entry's own id. A
            // payload that cannot be parsed yields no "orderId" and adds no key.
            const QJsonValue orderId = QJsonDocument::fromJson(row.payload().toUtf8())
                                               .object()
                                               .value(QLatin1String("orderId"));
            if (orderId.isString())
                keys.orders.insert(orderId.toString());
        }
    }
    return keys;
}

// Both ids are tried because an entry may name the order by either one: requeueClosing uses the
// server id when there is one and the local id otherwise.
bool hasUnsent(const QSet<QString> &keys, const OrderEntity &order)
{
    return keys.contains(order.id())
            || (isSet(order.serverId()) && keys.contains(*order.serverId()));
}

// Frees the table of an order unless another open order sits at it.
void freeTable(Session &s, const AppDatabase &db, const OrderEntity &order)
{
    if (!order.tableId())
        return;
    const OrdersTable &orders = db.orders();
    // The order itself is excluded from the count, so the outcome is the same whether or not its
    // own row has been closed yet.
    const int others =
            orders.count(s,
                         orders.col(QStringLiteral("table_id")).eq(*order.tableId())
                                 && orders.col(QStringLiteral("id")).ne(order.id())
                                 && orders.col(QStringLiteral("status")).isIn(openStatusWords()));
    if (others > 0)
        return;
    const RestaurantTablesTable &tables = db.restaurantTables();
    // The second condition leaves a table that is already free out of the update.
    tables.update(s, RestaurantTablesCompanion{.status = QStringLiteral("FREE")},
                  tables.col(QStringLiteral("id")).eq(*order.tableId())
                          && tables.col(QStringLiteral("status")).ne(QStringLiteral("FREE")));
}

// The opposite of freeTable, but with no look at other orders: one order at the table is enough to
// make it occupied.
void occupyTable(Session &s, const AppDatabase &db, const std::optional<QString> &tableId)
{
    if (!tableId)
        return;
    const RestaurantTablesTable &tables = db.restaurantTables();
    tables.update(s, RestaurantTablesCompanion{.status = QStringLiteral("OCCUPIED")},
                  tables.col(QStringLiteral("id")).eq(*tableId)
                          && tables.col(QStringLiteral("status")).ne(QStringLiteral("OCCUPIED")));
}

// The payload of an "order"/"create" entry for an order that never reached
// the server (its lines are not part of it).
SyncJson createPayload(const OrderEntity &order, const QString &status,
                       std::optional<double> paidTotal = std::nullopt)
{
    SyncJson payload;
    payload.text(QStringLiteral("id"), order.id())
            .text(QStringLiteral("orderType"), order.orderType())
            .text(QStringLiteral("status"), status);
    // One figure serves as both total and paid amount, so it is passed only for an order settled
    // in full, as the local repair does. Without it the payload names no amounts.
    if (paidTotal)
        payload.amount(QStringLiteral("totalAmount"), *paidTotal)
                .amount(QStringLiteral("paidAmount"), *paidTotal);
    if (isSet(order.tableId()))
        payload.text(QStringLiteral("tableId"), *order.tableId());
    if (isSet(order.notes()))
        payload.text(QStringLiteral("notes"), *order.notes());
    return payload;
}

// Every column of a line given, so its values line up with a stored line's.
OrderItemsCompanion lineOf(const ServerOrderLine &l, const QString &orderId, const QString &status,
                           const QDateTime &createdAt, const std::optional<QDateTime> &sentAt)
{
    return OrderItemsCompanion::insert(l.id, orderId, l.productId, l.productName, l.quantity,
                                       l.unitPrice, l.totalAmount,
                                       {.clientItemId = l.clientItemId,
                                        .categoryName = l.categoryName,
                                        .discountPercent = l.discountPercent,
                                        .discountAmount = l.discountAmount,
                                        .vatRate = l.vatRate,
                                        .modifiersJson = l.modifiersJson,
                                        .notes = l.notes,
                                        .status = status,
                                        .kitchenId = l.kitchenId,
                                        .createdAt = createdAt,
                                        .sentAt = sentAt});
}

// Comparable with a StoredLine only when the companion holds every column, as lineOf makes it. An
// absent column would shift the values after it, and equal lines would look different.
StoredLine valuesOf(const OrderItemsCompanion &line)
{
    StoredLine values;
    for (const auto &[column, value] : RecordSupport::presentValues(line))
        values << value;
    return values;
}

// What the merge of the listed orders did, for the event loop.
struct MergeOutcome
{
    int inserted = 0;
    // Set when a closing status was put in the queue, so that the caller can tell the sync service
    // after the commit.
    bool queued = false;
};

// Steps 3 to 5 for every listed order, inside one transaction on the worker.
class Merge
{
public:
    Merge(Session &s, const AppDatabase &db, const SyncService &sync, QDateTime now)
        : m_s(s)
        , m_db(db)
        , m_sync(sync)
        , m_now(wholeSeconds(now))
    {
    }

    // Everything the listed orders may match is loaded first, and the merge then works from the
    // maps instead of querying per order. Each write also updates the maps, because a later
    // element of the list may concern the same order.
    MergeOutcome run(const QList<ServerOrder> &listed)
    {
        m_keys = unsentKeys(m_s, m_db);
        preload(listed);
        for (const ServerOrder &order : listed)
            mergeOne(order);
        return m_outcome;
    }

private:
    void preload(const QList<ServerOrder> &listed)
    {
        // Orders are looked up by the server's id and by the id the creating terminal gave them.
        // The second finds an order made here whose server id has not been stored yet.
        QStringList serverIds;
        QStringList clientIds;
        QStringList paymentIds;
        for (const ServerOrder &order : listed) {
            serverIds << order.id;
            if (isSet(order.clientOrderId))
                clientIds << *order.clientOrderId;
            for (const ServerPayment &payment : order.payments.value_or(QList<ServerPayment>())) {
                paymentIds << payment.id;
                // A refunded payment is also looked for as the terminal that took it stored it.
                if (payment.refunded && isSet(payment.clientPaymentId))
                    paymentIds << *payment.clientPaymentId;
            }
        }
        const OrdersTable &orders = m_db.orders();
        for (const OrderEntity &row :
             selectWhereIn(m_s, orders, QStringLiteral("server_id"), serverIds)
                     + selectWhereIn(m_s, orders, QStringLiteral("id"), clientIds))
            remember(row);
        // Depends on the orders having been remembered just above: only lines of matched orders
        // are loaded, and an order that is new here has none.
        const QStringList localIds = m_byId.keys();
        const OrderItemsTable &items = m_db.orderItems();
        static const int orderIdAt = lineColumn("order_id");
        for (qsizetype at = 0; at < localIds.size(); at += kIdsPerStatement) {
            QVariantList chunk;
            for (const QString &id : localIds.mid(at, kIdsPerStatement))
                chunk << id;
            const JoinQuery query{.from = items.ref(),
                                  .where = items.col(QStringLiteral("order_id")).isIn(chunk)};
            for (const SqlRow &row : m_db.select(m_s, query))
                m_lines[row.values().at(orderIdAt).toString()] << row.values();
        }
        for (const PaymentEntity &payment :
             selectWhereIn(m_s, m_db.payments(), QStringLiteral("id"), paymentIds))
            m_payments.insert(payment.id(), payment);
    }

    void remember(const OrderEntity &row)
    {
        m_byId.insert(row.id(), row);
        // The containment test matters: a pair inserted twice would make matchesOf return the same
        // local id twice, and mergeOne would skip the order as ambiguous.
        if (isSet(row.serverId()) && !m_byServerId.contains(*row.serverId(), row.id()))
            m_byServerId.insert(*row.serverId(), row.id());
    }

    // Say server order s1 names client order k1. If k1 is stored with server id s1, it is found
    // both ways but returned once. If another local order k2 holds s1, both k1 and k2 are returned
    // and the caller must not choose.
    QStringList matchesOf(const ServerOrder &order) const
    {
        QStringList ids = m_byServerId.values(order.id);
        if (isSet(order.clientOrderId) && m_byId.contains(*order.clientOrderId)
            && !ids.contains(*order.clientOrderId))
            ids << *order.clientOrderId;
        return ids;
    }

    void mergeOne(const ServerOrder &order)
    {
        const QStringList matches = matchesOf(order);
        if (matches.size() > 1) {
            qCWarning(lcOpenOrders).noquote()
                    << "server order" << order.id << "skipped: it matches the local orders"
                    << matches.join(QStringLiteral(", "));
            return;
        }
        if (matches.isEmpty()) {
            // insertOrder dereferences the opening time, so a new order must have one. An order
            // already stored here is updated without it.
            if (!order.openedAt) {
                qCWarning(lcOpenOrders).noquote()
                        << "server order" << order.id << "skipped: no readable \"openedAt\"";
                return;
            }
            insertOrder(order);
            // The new order was stored under the server's id, so its lines and payments go under
            // that id too. With unsent false, none of them is held back.
            mergeLines(order, order.id, false);
            mergePayments(order, order.id, false);
            return;
        }

        // A copy, not a reference: updateOrder replaces the map's entry while `local` is still
        // needed for the steps after it.
        const OrderEntity local = m_byId.value(matches.first());
        const bool unsent = hasUnsent(m_keys.orders, local);
        // Closed here but open on the server has two outcomes. A refund made elsewhere reopens the
        // order and the normal update follows; otherwise the local closing stands, is queued again
        // if need be, and nothing else of the server's order is taken.
        if (isClosedWord(local.status()) && !isClosedWord(order.status)) {
            if (!reopenedByRefund(local, order)) {
                requeueClosing(local, order);
                return;
            }
            reopen(local, order);
        }
        updateOrder(local, order, unsent);
        mergeLines(order, local.id(), unsent);
        mergePayments(order, local.id(), unsent);
    }

    void insertOrder(const ServerOrder &o)
    {
        m_db.orders().insert(m_s,
                             OrdersCompanion::insert(o.id, o.tenantId, o.orderType,
                                                     {.serverId = o.id,
                                                      .orderNumber = o.orderNumber,
                                                      .salesChannelId = o.salesChannelId,
                                                      .salesChannelName = o.salesChannelName,
                                                      .status = o.status,
                                                      .tableId = o.tableId,
                                                      .customerId = o.customerId,
                                                      .guestCount = o.guestCount,
                                                      .waiterId = o.waiterId,
                                                      .waiterName = o.waiterName,
                                                      .cashierId = o.cashierId,
                                                      .subtotal = o.subtotal,
                                                      .discountAmount = o.discountAmount,
                                                      .vatAmount = o.vatAmount,
                                                      .serviceCharge = o.serviceCharge,
                                                      .totalAmount = o.totalAmount,
                                                      .paidAmount = o.paidAmount,
                                                      .tipAmount = o.tipAmount,
                                                      .notes = o.notes,
                                                      .openedAt = *o.openedAt,
                                                      .isSynced = true,
                                                      .deliveryFee = o.deliveryFee.value_or(0.0)}));
        ++m_outcome.inserted;
        // A reduced record with the fields that matching and the closed check read. Without it, a
        // second element with the same id in this list would be inserted again.
        OrderEntity::Data row;
        row.id = o.id;
        row.serverId = o.id;
        row.tenantId = o.tenantId;
        row.orderType = o.orderType;
        row.status = o.status;
        remember(OrderEntity(row));
    }

    // Paid here, open on the server with a payment given back: a refund made
    // elsewhere reopened it. Not while this terminal's own closing status
    // still waits to be sent (paid again here after the refund).
    bool reopenedByRefund(const OrderEntity &local, const ServerOrder &order) const
    {
        // Only PAID can be reopened this way; a local VOID stays closed whatever payments are
        // listed. An order without a payment list gives no sign of a refund.
        if (local.status() != kPaid || hasUnsent(m_keys.statusEntries, local) || !order.payments)
            return false;
        return std::any_of(order.payments->cbegin(), order.payments->cend(),
                           [](const ServerPayment &payment) { return payment.refunded; });
    }

    // What the update of a pulled order leaves alone: the paid time goes,
    // the table is taken again.
    void reopen(const OrderEntity &local, const ServerOrder &order)
    {
        const OrdersTable &orders = m_db.orders();
        // A null given here clears the column, while fields not named in the companion stay as
        // they are.
        orders.update(m_s, OrdersCompanion{.paidAt = std::nullopt},
                      orders.col(QStringLiteral("id")).eq(local.id()));
        // Uses the server's table rather than the local one, since updateOrder is about to store
        // that same table on the order.
        occupyTable(m_s, m_db, order.tableId);
        qCInfo(lcOpenOrders).noquote() << "🔄 " + shortId(local.id()) + " PAID → " + order.status
                        + " (ödəniş geri qaytarılıb)";
    }

    void requeueClosing(const OrderEntity &local, const ServerOrder &order)
    {
        // A void with the cleanup marker is not sent to the server, because the repair steps may
        // still undo it.
        if (hasCleanupMarker(local)) {
            qCDebug(lcOpenOrders).noquote()
                    << "⛑️ Sistem-VOID re-push atlandı (" + shortId(local.id()) + ")";
            return;
        }
        if (hasUnsent(m_keys.statusEntries, local))
            return; // the closing status already waits to be sent
        // The server knows the order by its own id. The local id is used only while no server id
        // is stored.
        const QString key = isSet(local.serverId()) ? *local.serverId() : local.id();
        SyncJson payload;
        payload.text(QStringLiteral("status"), local.status());
        if (local.voidReason())
            payload.text(QStringLiteral("voidReason"), *local.voidReason());
        m_sync.enqueueIn(m_s, key, SyncEntity::orderStatus, SyncOperation::update, payload);
        // Keeps the sets in step with the queue, so a repeated element for this order finds the
        // entry and does not add another.
        m_keys.statusEntries.insert(key);
        m_keys.orders.insert(key);
        m_outcome.queued = true;
        qCWarning(lcOpenOrders).noquote() << "🔄 Re-sync: lokal " + local.status() + " amma server "
                        + order.status + " — order_status re-push";
    }

    // Collects the differing fields and writes nothing when there are none, which is what allows
    // an unchanged list to pass without a write. Status, table, paid amount, tip and notes follow
    // the server even while local changes wait; the totals do not.
    void updateOrder(const OrderEntity &local, const ServerOrder &o, bool unsent)
    {
        OrdersCompanion change;
        bool changed = false;
        const auto set = [&changed](auto &field, const auto &now, const auto &stored) {
            if (now != stored) {
                field = now;
                changed = true;
            }
        };
        set(change.status, o.status, local.status());
        set(change.serverId, std::optional<QString>(o.id), local.serverId());
        set(change.tableId, o.tableId, local.tableId());
        set(change.paidAmount, o.paidAmount, local.paidAmount());
        set(change.tipAmount, o.tipAmount, local.tipAmount());
        set(change.notes, o.notes, local.notes());
        // An order that comes without a waiter name keeps the stored one; the delivery fee below
        // is treated alike.
        if (o.waiterName)
            set(change.waiterName, o.waiterName, local.waiterName());
        // While a local change waits, the server's totals do not include it yet. An order at 12.00
        // here with an unsent line keeps 12.00 against the server's 10.00, and it is not marked as
        // synced either.
        if (!unsent) {
            set(change.subtotal, o.subtotal, local.subtotal());
            set(change.discountAmount, o.discountAmount, local.discountAmount());
            set(change.vatAmount, o.vatAmount, local.vatAmount());
            set(change.serviceCharge, o.serviceCharge, local.serviceCharge());
            if (o.deliveryFee)
                set(change.deliveryFee, *o.deliveryFee, local.deliveryFee());
            set(change.totalAmount, o.totalAmount, local.totalAmount());
            set(change.isSynced, true, local.isSynced());
        }
        if (!changed)
            return;
        const OrdersTable &orders = m_db.orders();
        orders.update(m_s, change, orders.col(QStringLiteral("id")).eq(local.id()));
        // Carries forward the server id and status, which later matching and the closed check
        // read; the other fields keep the values loaded at the start.
        OrderEntity::Data row = local.data();
        row.serverId = o.id;
        row.status = o.status;
        remember(OrderEntity(row));
    }

    // Replaces the stored lines as a whole or leaves them as a whole. The server's lines are first
    // completed with what only this terminal knows, then compared with the stored ones, and
    // written only on a difference.
    void mergeLines(const ServerOrder &order, const QString &localId, bool unsent)
    {
        // No list at all says nothing about the lines. An empty but complete list does: it differs
        // from any stored lines and removes them.
        if (!order.lines)
            return;
        const QList<StoredLine> local = m_lines.value(localId);
        // Unsent changes protect the lines stored here. An order with no stored lines has nothing
        // to protect, so it takes the server's even then.
        if (unsent && !local.isEmpty())
            return;
        // The replacement below deletes all lines of the order first, so a line the server could
        // not name properly would be lost here.
        if (!order.linesComplete) {
            qCWarning(lcOpenOrders).noquote()
                    << "server order" << order.id
                    << "has a line without \"id\" or \"productId\": its local lines are kept";
            return;
        }

        static const int idAt = lineColumn("id");
        static const int clientItemIdAt = lineColumn("client_item_id");
        static const int productIdAt = lineColumn("product_id");
        static const int statusAt = lineColumn("status");
        static const int createdAtAt = lineColumn("created_at");
        static const int sentAtAt = lineColumn("sent_at");
        // The lines whose ticket printed here, by the client item ids the
        // server knows them by, with the time of their first send. A combo
        // line went out as its parts, each under an id made from the line's id
        // and the part's place; no line has more parts on the server than the
        // server lists lines.
        QHash<QString, QVariant> printedHere;
        QHash<QString, qsizetype> localAt;
        for (qsizetype i = 0; i < local.size(); ++i) {
            const StoredLine &line = local.at(i);
            const QString id = line.at(idAt).toString();
            localAt.insert(id, i);
            // Only a line already sent here can correct the server's status; lines in other states
            // just take what the server says.
            if (line.at(statusAt).toString() != QLatin1String("SENT"))
                continue;
            const QVariant sentAt = line.at(sentAtAt);
            if (!line.at(clientItemIdAt).toString().isEmpty())
                printedHere.insert(line.at(clientItemIdAt).toString(), sentAt);
            if (OrderPayloads::isComboProductId(line.at(productIdAt).toString()))
                for (const QString &part :
                     OrderPayloads::comboComponentItemIds(id, order.lines->size()))
                    printedHere.insert(part, sentAt);
        }

        QList<OrderItemsCompanion> wanted;
        QHash<QString, qsizetype> wantedAt;
        for (const ServerOrderLine &l : *order.lines) {
            QString status = l.status;
            std::optional<QDateTime> sentAt = l.sentAt;
            // Only NEW gives way to what happened here. Any other status from the server stands,
            // and a sent time it gives is kept as well.
            if (status == QLatin1String("NEW") && l.clientItemId)
                if (const auto here = printedHere.constFind(*l.clientItemId);
                    here != printedHere.cend()) {
                    // The server has not heard of the ticket: the line keeps
                    // what it is here, sent and when.
                    status = QStringLiteral("SENT");
                    if (!sentAt && !here->isNull())
                        sentAt = QDateTime::fromSecsSinceEpoch(here->toLongLong(), Qt::UTC);
                }
            // A line the server gives no time keeps the one it has here.
            QDateTime createdAt = m_now;
            // A line unknown here takes the time of the run. Without the stored time for a known
            // line, its value would change with every run, the comparison below would fail and the
            // lines would be rewritten each time.
            if (l.createdAt)
                createdAt = *l.createdAt;
            else if (const auto stored = localAt.constFind(l.id); stored != localAt.cend())
                createdAt = QDateTime::fromSecsSinceEpoch(
                        local.at(*stored).at(createdAtAt).toLongLong(), Qt::UTC);
            const OrderItemsCompanion line = lineOf(l, localId, status, createdAt, sentAt);
            // The same id twice: the later element replaces the earlier one.
            if (const auto at = wantedAt.constFind(l.id); at != wantedAt.cend()) {
                wanted[*at] = line;
            } else {
                wantedAt.insert(l.id, wanted.size());
                wanted << line;
            }
        }

        QList<StoredLine> now;
        for (const OrderItemsCompanion &line : wanted)
            now << valuesOf(line);
        // Ids in `wanted` are unique, so equal counts plus an equal stored line for each id mean
        // that both sides hold the same lines. The order of the lines does not matter: A, B
        // against B, A counts as the same.
        bool same = wanted.size() == local.size();
        for (qsizetype i = 0; same && i < now.size(); ++i) {
            const auto stored = localAt.constFind(now.at(i).at(idAt).toString());
            same = stored != localAt.cend() && local.at(*stored) == now.at(i);
        }
        if (same)
            return;

        const OrderItemsTable &items = m_db.orderItems();
        items.deleteWhere(m_s, items.col(QStringLiteral("order_id")).eq(localId));
        // The delete covered only lines of this order. Should a line's id still be stored under
        // another order, the conflict update takes that row over instead of failing the
        // transaction.
        for (const OrderItemsCompanion &line : wanted)
            items.insertOnConflictUpdate(m_s, line);
        // A later element for the same order then compares with what has just been written.
        m_lines.insert(localId, now);
    }

    // Works in two passes. Payments given back are removed first, even while local changes wait;
    // payments that count are added or updated only when nothing waits.
    void mergePayments(const ServerOrder &order, const QString &localId, bool unsent)
    {
        if (!order.payments)
            return;
        const PaymentsTable &payments = m_db.payments();
        // A payment given back counts for nothing here, whatever waits to be sent.
        for (const ServerPayment &p : *order.payments) {
            if (!p.refunded)
                continue;
            for (const QString &id : {p.id, p.clientPaymentId.value_or(QString())}) {
                // The payment may be stored under the server's id or under the id from the
                // terminal that took it, so both are tried. One stored for a different order is
                // left alone, and an empty id matches nothing.
                const auto stored = m_payments.constFind(id);
                if (id.isEmpty() || stored == m_payments.cend() || stored->orderId() != localId)
                    continue;
                payments.deleteWhere(m_s, payments.col(QStringLiteral("id")).eq(id));
                m_payments.remove(id);
            }
        }
        if (unsent)
            return;
        for (const ServerPayment &p : *order.payments) {
            if (p.refunded)
                continue;
            // Built for the comparison below and for the map, so both describe the payment exactly
            // as the statements write it.
            PaymentEntity::Data d;
            d.id = p.id;
            d.clientPaymentId = p.id;
            d.orderId = localId;
            d.method = p.method;
            d.amount = p.amount;
            d.reference = p.reference;
            d.notes = p.notes;
            d.paidByName = p.paidByName;
            const auto stored = m_payments.constFind(p.id);
            if (stored == m_payments.cend()) {
                payments.insert(m_s,
                                PaymentsCompanion::insert(p.id, localId, p.method, p.amount,
                                                          {.clientPaymentId = p.id,
                                                           .reference = p.reference,
                                                           .notes = p.notes,
                                                           .paidByName = p.paidByName}));
                // Only for the entry in the map: the insert above leaves the time out.
                d.createdAt = m_now;
                m_payments.insert(p.id, PaymentEntity(d));
                continue;
            }
            const PaymentEntity &was = *stored;
            // An equal payment is not written again, so a repeated answer leaves the write counter
            // where it was.
            if (was.clientPaymentId() == d.clientPaymentId && was.orderId() == d.orderId
                && was.method() == d.method && was.amount() == d.amount
                && was.reference() == d.reference && was.notes() == d.notes
                && was.paidByName() == d.paidByName)
                continue;
            payments.update(m_s,
                            PaymentsCompanion{.clientPaymentId = p.id,
                                              .orderId = localId,
                                              .method = p.method,
                                              .amount = p.amount,
                                              .reference = p.reference,
                                              .notes = p.notes,
                                              .paidByName = p.paidByName},
                            payments.col(QStringLiteral("id")).eq(p.id));
            // The update does not touch these three, so they come from the old entry. They must be
            // read before the insert replaces the entry that `was` refers to.
            d.currency = was.currency();
            d.createdAt = was.createdAt();
            d.isSynced = was.isSynced();
            m_payments.insert(p.id, PaymentEntity(d));
        }
    }

    Session &m_s;
    const AppDatabase &m_db;
    const SyncService &m_sync;
    // Cut to whole seconds like the stored times, so that a line built with it compares equal to
    // the same line read back.
    QDateTime m_now;
    // Loaded once per run and extended by requeueClosing.
    UnsentKeys m_keys;
    QHash<QString, OrderEntity> m_byId;
    QMultiHash<QString, QString> m_byServerId; // server id -> local ids
    QHash<QString, QList<StoredLine>> m_lines; // order id -> its stored lines
    QHash<QString, PaymentEntity> m_payments;
    MergeOutcome m_outcome;
};

// The order object of a single-order reply: its "data" when that is an
// object, else the whole body; anything else is a failure.
QJsonObject orderOfReply(const QJsonValue &reply)
{
    if (reply.isObject()) {
        const QJsonValue data = reply.toObject().value(QLatin1String("data"));
        return data.isObject() ? data.toObject() : reply.toObject();
    }
    throw DataFormatError("the order reply is not an object");
}

// The status of a single-order reply, the local one when it has none.
QString statusOfReply(const QJsonObject &reply, const QString &local)
{
    const QJsonValue status = reply.value(QLatin1String("status"));
    if (status.isUndefined() || status.isNull())
        return local;
    if (!status.isString())
        throw DataFormatError("\"status\" of the order reply is not text");
    return status.toString();
}

// An absent and a null reason are both no reason. One of another kind throws, and closeStaleOrder
// then skips the order and leaves it open.
std::optional<QString> voidReasonOfReply(const QJsonObject &reply)
{
    const QJsonValue reason = reply.value(QLatin1String("voidReason"));
    if (reason.isUndefined() || reason.isNull())
        return std::nullopt;
    if (!reason.isString())
        throw DataFormatError("\"voidReason\" of the order reply is not text");
    return reason.toString();
}

// The server's list as the pull takes it: every listed id (also of an order
// that cannot be read) and the orders that can be read. Touches nothing but
// the reply, so it can run on any thread.
struct ListedOrders
{
    // Counts every element, readable or not; it serves the closing log line.
    qsizetype count = 0;
    QSet<QString> ids;
    QList<ServerOrder> readable;
};

ListedOrders readListedOrders(const QJsonValue &reply)
{
    ListedOrders out;
    const QList<QJsonValue> list = serverOrderList(reply);
    out.count = list.size();
    for (const QJsonValue &element : list) {
        const QJsonValue id = element.toObject().value(QLatin1String("id"));
        // Noted before the order is read. An order that fails below is still listed, so
        // closeStaleOrders does not take it for one the server has dropped.
        if (id.isString())
            out.ids.insert(id.toString());
        if (!element.isObject()) {
            qCWarning(lcOpenOrders) << "a listed open order is not an object; skipped";
            continue;
        }
        try {
            out.readable << ServerOrder::fromJson(element.toObject());
        } catch (const DataFormatError &error) {
            qCWarning(lcOpenOrders).noquote() << "server order skipped:" << error.what();
        }
    }
    return out;
}

} // namespace

OpenOrdersPull::OpenOrdersPull(AppDatabase &db, ApiClient &api, SyncService &sync,
                               EventReporter &events, DiagnosticsLog &diagnostics,
                               std::function<QDateTime()> clock)
    : m_db(db)
    , m_api(api)
    , m_sync(sync)
    , m_events(events)
    , m_diagnostics(diagnostics)
    , m_clock(std::move(clock))
{
    // Counts every announcement of changed tables, whoever wrote. An equal count before and after
    // a piece of work shows that no write was announced in between, which is the basis of both
    // quiet records.
    m_writesWatch = QObject::connect(m_db.connection(), &DatabaseConnection::tablesUpdated,
                                     [this] { ++m_writes; });
}

OpenOrdersPull::~OpenOrdersPull()
{
    // The handler captures `this` and the connection has no context object that would end it, so
    // it has to be cut before the counter is gone.
    QObject::disconnect(m_writesWatch);
}

// Lets no exception out to the caller. A failure is logged and reported through the event
// reporter, and the report runs detached, so the caller does not wait for it.
QCoro::Task<> OpenOrdersPull::run()
{
    QString failure;
    try {
        co_await runSteps();
        co_return;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    qCWarning(lcOpenOrders).noquote() << "Open orders pull uğursuz: " + failure;
    startDetached(m_events.syncError(QStringLiteral("Açıq sifarişlər çəkilmədi"), failure),
                  "open-orders failure report");
}

QCoro::Task<> OpenOrdersPull::runSteps()
{
    // The body as it came: an equal one is known without decoding it.
    const QString text = co_await m_api.getText(
            QStringLiteral("/orders/open"), {},
            ApiRequestOptions{.silent = true, .maxReplyBytes = ApiClient::kFullListMaxReplyBytes});
    QSet<QString> listed;
    qsizetype count = 0;
    qsizetype inserted = 0;
    // Holds only if the last merge wrote nothing, no write has been announced since, and the body
    // is the same text. A single write by other code is enough to merge again, since the stored
    // orders may no longer match the answer.
    const bool sameAnswer = m_quiet && m_quiet->writes == m_writes && m_quiet->reply == text;
    if (sameAnswer) {
        // The same answer over the same store: the merge would change nothing.
        listed = m_quiet->listed;
        count = m_quiet->count;
    } else {
        // Both records go before the work starts, so a failure halfway cannot leave one describing
        // a state that is gone. The steps record falls with the merge record because it assumes
        // the same answer.
        m_quiet.reset();
        m_quietSteps.reset();
        const QJsonValue reply = co_await decodeApiAnswer(text.toUtf8());
        // Thousands of orders take long enough to read to hold the screen up:
        // the reading runs on a worker, like the decoding before it.
        QFuture<ListedOrders> reading =
                QtConcurrent::run([reply] { return readListedOrders(reply); });
        const ListedOrders read = co_await reading;
        listed = read.ids;
        count = read.count;
        const QList<ServerOrder> &readable = read.readable;

        // Read once, so every line and payment that needs a time in this merge gets the same one.
        const QDateTime started = m_clock();
        const quint64 writesBefore = m_writes;
        const MergeOutcome merged =
                co_await m_db.transaction([this, readable, started](Session &s) {
                    return Merge(s, m_db, m_sync, started).run(readable);
                });
        inserted = merged.inserted;
        // The commit's announcement of what it wrote arrives before the
        // transaction's result: an unchanged count means nobody wrote.
        if (m_writes == writesBefore)
            m_quiet = QuietMerge{text, listed, count, m_writes};
        // The queue rows were written inside the transaction; the sync service is told only when
        // they are committed.
        if (merged.queued)
            co_await m_sync.entriesQueued();
    }

    const qsizetype notFound = m_sync.notFoundOrderIds().size();
    // The later steps are skipped under stricter terms than the merge. The set of orders not found
    // must have the same size, as it can change without a table write, and no waiting order may
    // have reached the orphan age, which happens by the passing of time alone.
    const bool stepsQuiet = sameAnswer && m_quietSteps && m_quietSteps->writes == m_writes
            && m_quietSteps->notFound == notFound
            && (!m_quietSteps->orphanDue || m_clock() < *m_quietSteps->orphanDue);
    if (!stepsQuiet) {
        m_quietSteps.reset();
        const quint64 writesBefore = m_writes;
        // `asked` gathers how many orders needed a question to the server, here and in the repair
        // below.
        qsizetype asked = co_await closeStaleOrders(listed);
        const std::optional<QDateTime> orphanDue = co_await queueOrphans();
        asked += co_await repairCleanupVoidsWithServer();
        co_await repairCleanupVoidsLocally();
        // Recorded only if the steps wrote nothing and asked nothing. An order that had to be
        // asked for may get a different reply next time without any local change, so it must be
        // asked for again.
        if (m_quiet && m_writes == writesBefore && asked == 0
            && m_sync.notFoundOrderIds().size() == notFound)
            m_quietSteps = QuietSteps{m_writes, notFound, orphanDue};
    }

    qCInfo(lcOpenOrders).noquote()
            << QStringLiteral("✓ %1 açıq sifariş sinxron (%2 yeni)").arg(count).arg(inserted);
}

QCoro::Task<QJsonObject> OpenOrdersPull::fetchOrder(QString serverId)
{
    // The id is one path segment whatever it holds; one that cannot be ("",
    // ".", "..") names no order, and the order is left as it is.
    const std::optional<QString> segment = apiPathSegment(serverId);
    if (!segment)
        throw DataFormatError("the server id of the order names no path");
    const QJsonValue reply = co_await m_api.get(QStringLiteral("/orders/") + *segment, {},
                                                ApiRequestOptions{.silent = true});
    co_return orderOfReply(reply);
}

QCoro::Task<qsizetype> OpenOrdersPull::closeStaleOrders(QSet<QString> listed)
{
    // Left out are orders the server has just listed and those it has already answered with 404.
    // The latter are not asked for again while the sync service keeps their ids.
    QSet<QString> skipped = listed;
    skipped.unite(m_sync.notFoundOrderIds());
    // Only the orders to ask for become records: the listed ones are many.
    const QList<OrderEntity> stale = co_await m_db.run([this, skipped](Session &s) {
        const OrdersTable &orders = m_db.orders();
        const int serverIdAt = orderColumn("server_id");
        const JoinQuery query{.from = orders.ref(),
                              .where = orders.col(QStringLiteral("status")).isIn(openStatusWords())
                                      && orders.col(QStringLiteral("server_id")).isNotNull()};
        QList<OrderEntity> out;
        for (const SqlRow &row : m_db.select(s, query)) {
            // Tested on the raw value, so that only the orders to ask for are turned into records.
            const QString serverId = row.values().at(serverIdAt).toString();
            if (!serverId.isEmpty() && !skipped.contains(serverId))
                out << orders.map(row, orders.aliasedName());
        }
        return out;
    });
    // One order at a time, each with its own request and transaction. closeStaleOrder handles
    // request failures itself, so one unreachable order does not keep the next from being closed.
    for (const OrderEntity &order : stale)
        co_await closeStaleOrder(order);
    co_return stale.size();
}

QCoro::Task<> OpenOrdersPull::closeStaleOrder(OrderEntity order)
{
    // The caller selects only orders with a server id that is not empty, so this holds a value.
    const QString serverId = *order.serverId();
    QString status;
    std::optional<QString> voidReason;
    QJsonObject reply;
    try {
        reply = co_await fetchOrder(serverId);
        // A reply without a status gives back the local one, which is an open status here, so the
        // order is then left as it is.
        status = statusOfReply(reply, order.status());
        voidReason = voidReasonOfReply(reply);
    } catch (const ApiException &error) {
        if (error.status() == 404) {
            // A 404 does not close the order: it stays open and its table stays taken. Remembering
            // the id keeps the same warning and report from being repeated on every run.
            m_sync.notFoundOrderIds().insert(serverId);
            const QString message =
                    QStringLiteral("⚠️ Order %1 serverdə 404 — açıq qalır, masa dəyişmədi")
                            .arg(shortId(order.id()));
            qCWarning(lcOpenOrders).noquote() << message;
            const QString details =
                    QStringLiteral("order %1, server id %2").arg(order.id(), serverId);
            m_diagnostics.add(QStringLiteral("sync"), QStringLiteral("warn"),
                              QStringLiteral("Sifariş serverdə tapılmadı"), details);
            startDetached(m_events.syncError(QStringLiteral("Sifariş serverdə tapılmadı"), details),
                          "order not found report");
            co_return;
        }
        // Unlike a 404, the id is not remembered, so the order is asked for again on the next run.
        qCDebug(lcOpenOrders).noquote() << "Stale order fetch skipped (" + serverId
                        + "): " + QString::fromUtf8(error.what());
        co_return;
    } catch (const std::exception &error) {
        qCDebug(lcOpenOrders).noquote() << "Stale order fetch skipped (" + serverId
                        + "): " + QString::fromUtf8(error.what());
        co_return;
    }
    // Missing from the list but not closed on the server either, so nothing is known that would
    // justify closing it here.
    if (!isClosedWord(status))
        co_return;
    // The server's record of the order, as the merge takes a listed one: the
    // payments, paid amount and tip of a bill paid elsewhere come with it.
    // One that cannot be read, or is of another order, closes it all the same.
    std::optional<ServerOrder> record;
    try {
        record = ServerOrder::fromJson(reply);
    } catch (const DataFormatError &error) {
        qCWarning(lcOpenOrders).noquote()
                << "closed order" << serverId << "taken without its record:" << error.what();
    }
    // Merging a record with another id would change a different order inside this order's
    // transaction.
    if (record && record->id != serverId)
        record.reset();

    const QDateTime now = m_clock();
    const bool closed =
            co_await m_db.transaction([this, order, status, voidReason, now, record](Session &s) {
                const OrdersTable &orders = m_db.orders();
                // Only while it is still open here: a change made meanwhile stays.
                const std::optional<OrderEntity> current =
                        orders.getSingleOrNull(s, orders.col(QStringLiteral("id")).eq(order.id()));
                if (!current || !isOpenWord(current->status()))
                    return false;
                // An empty Value leaves its column untouched, while one holding `now` writes it:
                // PAID sets the paid time and keeps the voided time as stored, and VOID does the
                // reverse.
                orders.update(s,
                              OrdersCompanion{.status = status,
                                              .voidReason = voidReason,
                                              .paidAt = status == kPaid ? Value<QDateTime>(now)
                                                                        : Value<QDateTime>(),
                                              .voidedAt = status == kVoid ? Value<QDateTime>(now)
                                                                          : Value<QDateTime>(),
                                              .isSynced = true},
                              orders.col(QStringLiteral("id")).eq(order.id()));
                // Uses the row just read, since the order may have moved to another table while
                // the request was under way.
                freeTable(s, m_db, *current);
                // Runs after the update in the same transaction, so the merge loads the order as
                // already closed. It then adds the server's amounts, lines and payments as far as
                // unsent local changes allow.
                if (record)
                    Merge(s, m_db, m_sync, now).run({*record});
                return true;
            });
    if (closed)
        qCInfo(lcOpenOrders).noquote()
                << "🔄 Stale local order " + shortId(order.id()) + " → " + status + " (masa azad)";
}

// Looks for open orders without a server id that are old enough, have no entry waiting in the
// queue and no processed create, and queues a create for each. The result is the time when the
// next younger order comes of age, or nothing when there is none.
QCoro::Task<std::optional<QDateTime>> OpenOrdersPull::queueOrphans()
{
    struct Found
    {
        QStringList queued;
        // opened_at of the oldest candidate not yet of age: the next to come of age
        std::optional<qint64> nextOpenedAt;
    };
    const QDateTime now = m_clock();
    const Found found = co_await m_db.transaction([this, now](Session &s) {
        const OrdersTable &orders = m_db.orders();
        const int serverIdAt = orderColumn("server_id");
        const int openedAtAt = orderColumn("opened_at");
        // Suppose the limit were 600 seconds and now 10000: the border is 9400, so an order opened
        // at 9400 is a candidate and one opened at 9401 still waits.
        const qint64 due = SqlValue::secondsOf(now) - kOrphanSeconds;
        const JoinQuery query{.from = orders.ref(),
                              .where =
                                      orders.col(QStringLiteral("status")).isIn(openStatusWords())};
        QList<OrderEntity> candidates;
        QStringList old;
        Found out;
        for (const SqlRow &row : m_db.select(s, query)) {
            if (!row.values().at(serverIdAt).toString().isEmpty())
                continue;
            const qint64 openedAt = row.values().at(openedAtAt).toLongLong();
            if (openedAt > due) {
                // Keeps the earliest opening among the orders still too young; with 9700 and then
                // 9500 it ends at 9500.
                out.nextOpenedAt = std::min(out.nextOpenedAt.value_or(openedAt), openedAt);
                continue;
            }
            candidates << orders.map(row, orders.aliasedName());
            old << candidates.last().id();
        }
        // With no candidate the queue need not be read at all.
        if (old.isEmpty())
            return out;
        // Read in the same transaction that queues the creates, so a create queued by other code
        // in the meantime cannot be doubled.
        const UnsentKeys keys = unsentKeys(s, m_db);
        // A processed create reached the server: the order is no orphan.
        const SyncQueueTable &queue = m_db.syncQueue();
        QSet<QString> reached;
        for (const SyncQueueEntity &row : selectWhereIn(
                     s, queue, QStringLiteral("client_id"), old,
                     queue.col(QStringLiteral("entity_type")).eq(syncEntityWord(SyncEntity::order))
                             && queue.col(QStringLiteral("operation"))
                                        .eq(syncOperationWord(SyncOperation::create))
                             && queue.col(QStringLiteral("status"))
                                        .eq(QStringLiteral("processed"))))
            reached.insert(row.clientId());
        for (const OrderEntity &order : candidates) {
            if (keys.orders.contains(order.id()) || reached.contains(order.id()))
                continue;
            m_sync.enqueueIn(s, order.id(), SyncEntity::order, SyncOperation::create,
                             createPayload(order, order.status()));
            out.queued << order.id();
        }
        return out;
    });
    for (const QString &id : found.queued)
        qCWarning(lcOpenOrders).noquote() << "🔄 Orphan " + shortId(id) + " → re-push (VOID yox)";
    if (!found.queued.isEmpty())
        co_await m_sync.entriesQueued();
    if (!found.nextOpenedAt)
        co_return std::nullopt;
    // Opening time plus the age limit. runSteps compares it with the clock, because an order
    // coming of age announces no write that would end the quiet stretch.
    co_return QDateTime::fromSecsSinceEpoch(*found.nextOpenedAt + kOrphanSeconds);
}

// Asks the server about each order voided with the marker that has a server id, and takes the
// server's status where that is not VOID. Returns how many orders were asked for, including those
// whose request failed.
QCoro::Task<qsizetype> OpenOrdersPull::repairCleanupVoidsWithServer()
{
    qsizetype asked = 0;
    const OrdersTable &orders = m_db.orders();
    const QList<OrderEntity> voided = co_await orders.select(
            Query{orders.col(QStringLiteral("status")).eq(kVoid)
                  && orders.col(QStringLiteral("void_reason")).contains(kCleanupMarker)});
    for (const OrderEntity &order : voided) {
        if (!hasCleanupMarker(order) || !isSet(order.serverId()))
            continue;
        // Counted before the request, so a failed one also keeps the steps from being recorded as
        // quiet and is tried again.
        ++asked;
        try {
            const QJsonObject reply = co_await fetchOrder(*order.serverId());
            const QString serverStatus = statusOfReply(reply, order.status());
            if (serverStatus == kVoid)
                continue;
            const double paid = serverAmount(reply.value(QLatin1String("paidAmount")));
            // PAID with nothing paid is taken as open: PAID with 0 gives OPEN, PAID with 12.50
            // stays PAID, and any other status passes unchanged.
            const QString status = serverStatus == kPaid && paid <= 0 ? kOpen : serverStatus;
            const QDateTime now = m_clock();
            const bool repaired = co_await m_db.transaction([this, order, status, now](Session &s) {
                const OrdersTable &orders = m_db.orders();
                const std::optional<OrderEntity> current =
                        orders.getSingleOrNull(s, orders.col(QStringLiteral("id")).eq(order.id()));
                // The request took time, and the order may have changed meanwhile; only one that
                // is still a cleanup void is repaired.
                if (!current || !hasCleanupMarker(*current))
                    return false;
                // Here the times are cleared, not left alone as in closeStaleOrder: a paid time is
                // written only for PAID and becomes null otherwise, and the voided time and reason
                // go in either case.
                orders.update(s,
                              OrdersCompanion{.status = status,
                                              .voidReason = std::nullopt,
                                              .paidAt = status == kPaid
                                                      ? Value<QDateTime>(now)
                                                      : Value<QDateTime>(std::nullopt),
                                              .voidedAt = std::nullopt,
                                              .isSynced = true},
                              orders.col(QStringLiteral("id")).eq(order.id()));
                if (status == kOpen)
                    occupyTable(s, m_db, current->tableId());
                return true;
            });
            if (repaired)
                qCInfo(lcOpenOrders).noquote()
                        << QStringLiteral("⛑️ Bərpa: %1 VOID → %2 (server: %3, paid: %4)")
                                   .arg(shortId(order.id()), status, serverStatus,
                                        Money::format(paid));
        } catch (const std::exception &error) {
            // Caught per order, so the remaining orders are still tried.
            qCDebug(lcOpenOrders).noquote()
                    << "cleanup repair of" << order.id() << "skipped:" << error.what();
        }
    }
    co_return asked;
}

// Handles the cleanup voids without a server id, which the server cannot be asked about. The
// payments stored here decide: enough of them make the order paid, otherwise it is opened again.
// In both cases a create is queued unless an entry for the order already waits.
QCoro::Task<> OpenOrdersPull::repairCleanupVoidsLocally()
{
    const QDateTime now = m_clock();
    const QStringList repaired = co_await m_db.transaction([this, now](Session &s) {
        const OrdersTable &orders = m_db.orders();
        const QList<OrderEntity> voided = orders.select(
                s,
                Query{orders.col(QStringLiteral("status")).eq(kVoid)
                      && orders.col(QStringLiteral("void_reason")).contains(kCleanupMarker)});
        // Collected here and logged after the commit, so the log does not speak of repairs that
        // were rolled back.
        QStringList lines;
        // Filled at the first order that needs it, so a run with nothing to repair here does not
        // read the queue.
        std::optional<UnsentKeys> keys;
        for (const OrderEntity &order : voided) {
            if (!hasCleanupMarker(order) || isSet(order.serverId()))
                continue;
            if (!keys)
                keys = unsentKeys(s, m_db);
            const PaymentsTable &payments = m_db.payments();
            double paid = 0;
            for (const PaymentEntity &payment :
                 payments.select(s, Query{payments.col(QStringLiteral("order_id")).eq(order.id())}))
                paid += payment.amount();
            const double total = order.totalAmount();
            // One hundredth is allowed for rounding: for a total of 10.00 the payments have to
            // cover 9.99.
            const bool settled = Money::covers(paid, total - 0.01);
            const Expr thisOrder = orders.col(QStringLiteral("id")).eq(order.id());
            if (settled) {
                // The paid amount becomes the order's total, not the sum of the payments, which
                // may differ slightly. The order is marked as not synced because the server has
                // yet to receive it.
                orders.update(s,
                              OrdersCompanion{.status = kPaid,
                                              .paidAmount = total,
                                              .voidReason = std::nullopt,
                                              .paidAt = now,
                                              .voidedAt = std::nullopt,
                                              .isSynced = false},
                              thisOrder);
                freeTable(s, m_db, order);
            } else {
                // Never a paid amount without the payments behind it: the order
                // is open again for the staff to settle.
                orders.update(s,
                              OrdersCompanion{.status = kOpen,
                                              .voidReason = std::nullopt,
                                              .paidAt = std::nullopt,
                                              .voidedAt = std::nullopt,
                                              .isSynced = false},
                              thisOrder);
                occupyTable(s, m_db, order.tableId());
            }
            // An entry already waiting is left to do its work; a second create for the same order
            // would be queued otherwise. Amounts go along only when the order is settled.
            if (!keys->orders.contains(order.id())) {
                m_sync.enqueueIn(s, order.id(), SyncEntity::order, SyncOperation::create,
                                 settled ? createPayload(order, kPaid, total)
                                         : createPayload(order, kOpen));
                keys->orders.insert(order.id());
            }
            lines << (settled ? QStringLiteral("⛑️ OFFLINE bərpa: %1 VOID → PAID (%2₼)")
                                        .arg(shortId(order.id()), Money::format(total))
                              : QStringLiteral("⛑️ OFFLINE bərpa: %1 VOID → OPEN (ödəniş %2₼ / %3₼)")
                                        .arg(shortId(order.id()), Money::format(paid),
                                             Money::format(total)));
        }
        return lines;
    });
    for (const QString &line : repaired)
        qCInfo(lcOpenOrders).noquote() << line;
    // As after the merge, the sync service hears of the new entries only once they are committed.
    // It is told even when each repaired order already had an entry waiting.
    if (!repaired.isEmpty())
        co_await m_sync.entriesQueued();
}

} // namespace velmora::pos
