/*
 * Builds the JSON bodies a terminal answers its peers with: health, open orders, tables, menu,
 * peer list and errors. Each kind of row has a small writer that turns one entity into an object;
 * listOf() runs it over the rows, and the result goes under a "data" key, while health and error
 * are flat objects. Nothing is loaded or filtered here: callers pass in the rows and the current
 * time, and get the finished bytes.
 */
#include "core/lan/LanReplies.h"

#include "core/lan/LanDatagram.h"
#include "core/sync/SyncJson.h"

#include <optional>

namespace velmora::pos {

namespace {

const QString kRepliesDataKey = QStringLiteral("data");
// Written as null in orders, tables, categories, products and combos: the key stays in the reply,
// but the tenant is not disclosed by it.
const QString kRepliesTenantKey = QStringLiteral("tenantId");

// Writes null for a missing amount, so a reader can tell "unknown" from 0. Returns the same object
// it was given, which lets a chain of calls go on from it.
SyncJson &nullableAmount(SyncJson &json, const QString &key, const std::optional<double> &value)
{
    return value ? json.amount(key, *value) : json.null(key);
}

// Writes one order line. The modifiers go out as the stored JSON text inside a string, not as a
// nested list, so a reader has to parse that member a second time.
SyncJson lineJson(const OrderItemEntity &line)
{
    SyncJson json;
    json.text(QStringLiteral("id"), line.id())
            .nullableText(QStringLiteral("clientItemId"), line.clientItemId())
            .text(QStringLiteral("productId"), line.productId())
            .text(QStringLiteral("productName"), line.productName())
            .nullableText(QStringLiteral("categoryName"), line.categoryName())
            .amount(QStringLiteral("quantity"), line.quantity())
            .amount(QStringLiteral("unitPrice"), line.unitPrice())
            .amount(QStringLiteral("discountPercent"), line.discountPercent())
            .amount(QStringLiteral("discountAmount"), line.discountAmount())
            .amount(QStringLiteral("vatRate"), line.vatRate())
            .amount(QStringLiteral("totalAmount"), line.totalAmount())
            .nullableText(QStringLiteral("modifiers"), line.modifiersJson())
            .nullableText(QStringLiteral("notes"), line.notes())
            .text(QStringLiteral("status"), line.status())
            .nullableText(QStringLiteral("kitchenId"), line.kitchenId());
    return json;
}

// Writes an order with its lines nested under "items".
SyncJson orderJson(const LanOpenOrder &open)
{
    const OrderEntity &order = open.order;
    SyncJson::List lines;
    for (const OrderItemEntity &line : open.lines)
        lines.add(lineJson(line));
    SyncJson json;
    // The server's id is preferred and the local one stands in until there is one; clientOrderId
    // is the local id in both cases. An order "a1" with server id "s9" gives "s9" and "a1";
    // without a server id both are "a1". LanRelayStore finds an order by either.
    json.text(QStringLiteral("id"), order.serverId().value_or(order.id()))
            .text(QStringLiteral("clientOrderId"), order.id())
            .null(kRepliesTenantKey)
            .nullableText(QStringLiteral("orderNumber"), order.orderNumber())
            .text(QStringLiteral("orderType"), order.orderType())
            .text(QStringLiteral("status"), order.status())
            .nullableText(QStringLiteral("tableId"), order.tableId())
            .nullableText(QStringLiteral("waiterId"), order.waiterId())
            .nullableText(QStringLiteral("waiterName"), order.waiterName())
            .amount(QStringLiteral("subtotal"), order.subtotal())
            .amount(QStringLiteral("discountAmount"), order.discountAmount())
            .amount(QStringLiteral("vatAmount"), order.vatAmount())
            .amount(QStringLiteral("serviceCharge"), order.serviceCharge())
            .amount(QStringLiteral("totalAmount"), order.totalAmount())
            .amount(QStringLiteral("paidAmount"), order.paidAmount())
            .amount(QStringLiteral("tipAmount"), order.tipAmount())
            .nullableText(QStringLiteral("notes"), order.notes())
            .text(QStringLiteral("openedAt"), LanDatagram::startedAtText(order.openedAt()))
            .list(QStringLiteral("items"), lines);
    return json;
}

// The table's number is written as text and its capacity as an integer. Inactive tables are not
// left out here but marked by isActive, as are categories, products and combos.
SyncJson tableJson(const RestaurantTableEntity &table)
{
    SyncJson json;
    json.text(QStringLiteral("id"), table.id())
            .null(kRepliesTenantKey)
            .text(QStringLiteral("number"), table.number())
            .text(QStringLiteral("floor"), table.floor())
            .integer(QStringLiteral("capacity"), table.capacity())
            .text(QStringLiteral("status"), table.status())
            .nullableText(QStringLiteral("qrKey"), table.qrKey())
            .boolean(QStringLiteral("isActive"), table.isActive());
    return json;
}

// Optional texts such as the description or the kitchen are written as null when unset, so the set
// of keys is the same for every category. The sortOrder is passed along; the rows are not sorted
// by it here.
SyncJson categoryJson(const CategoryEntity &category)
{
    SyncJson json;
    json.text(QStringLiteral("id"), category.id())
            .null(kRepliesTenantKey)
            .text(QStringLiteral("name"), category.name())
            .nullableText(QStringLiteral("description"), category.description())
            .nullableText(QStringLiteral("imageUrl"), category.imageUrl())
            .text(QStringLiteral("color"), category.color())
            .nullableText(QStringLiteral("iconEmoji"), category.iconEmoji())
            .amount(QStringLiteral("vatRate"), category.vatRate())
            .nullableText(QStringLiteral("kitchenId"), category.kitchenId())
            .integer(QStringLiteral("sortOrder"), category.sortOrder())
            .boolean(QStringLiteral("isActive"), category.isActive());
    return json;
}

// Writes one product. As with order lines, the modifiers are the stored JSON text in a string, or
// null if there are none.
SyncJson productJson(const ProductEntity &product)
{
    SyncJson json;
    json.text(QStringLiteral("id"), product.id())
            .null(kRepliesTenantKey)
            .nullableText(QStringLiteral("categoryId"), product.categoryId())
            .nullableText(QStringLiteral("sku"), product.sku())
            .nullableText(QStringLiteral("barcode"), product.barcode())
            .text(QStringLiteral("name"), product.name())
            .nullableText(QStringLiteral("description"), product.description())
            .nullableText(QStringLiteral("imageUrl"), product.imageUrl())
            .amount(QStringLiteral("price"), product.price());
    // nullableAmount() is a free function, so the chain has to end before it and resumes on the
    // reference it returns. The members after it still land in the same object.
    nullableAmount(json, QStringLiteral("cost"), product.cost())
            .amount(QStringLiteral("vatRate"), product.vatRate())
            .nullableText(QStringLiteral("unit"), product.unit())
            .boolean(QStringLiteral("trackStock"), product.trackStock())
            .amount(QStringLiteral("stockQuantity"), product.stockQuantity())
            .amount(QStringLiteral("reorderPoint"), product.reorderPoint())
            .boolean(QStringLiteral("isActive"), product.isActive())
            .nullableText(QStringLiteral("modifiers"), product.modifiersJson());
    return json;
}

// The combo's parts stay in itemsJson as the stored text, which the reader parses itself.
SyncJson comboJson(const ComboEntity &combo)
{
    SyncJson json;
    json.text(QStringLiteral("id"), combo.id())
            .null(kRepliesTenantKey)
            .nullableText(QStringLiteral("categoryId"), combo.categoryId())
            .text(QStringLiteral("name"), combo.name())
            .nullableText(QStringLiteral("description"), combo.description())
            .nullableText(QStringLiteral("imageUrl"), combo.imageUrl())
            .amount(QStringLiteral("price"), combo.price())
            .text(QStringLiteral("itemsJson"), combo.itemsJson())
            .boolean(QStringLiteral("isActive"), combo.isActive())
            .integer(QStringLiteral("sortOrder"), combo.sortOrder());
    return json;
}

// Shared by the answering terminal's own row and those of its peers; the caller decides the role
// and whether the device counts as online.
SyncJson peerJson(const QString &deviceId, const QString &ip, const QString &role, bool online)
{
    SyncJson json;
    json.text(QStringLiteral("deviceId"), deviceId)
            .text(QStringLiteral("ip"), ip)
            .text(QStringLiteral("role"), role)
            .boolean(QStringLiteral("online"), online);
    return json;
}

// Calls the writer once per row and keeps the order of the rows. No rows give a list without
// items, not a missing one, so the reply still has its "data" member.
template<class Row, class Write>
SyncJson::List listOf(const QList<Row> &rows, Write write)
{
    SyncJson::List list;
    for (const Row &row : rows)
        list.add(write(row));
    return list;
}

// The common envelope, {"data": [...]}, for replies that consist of a single list.
QByteArray dataList(const SyncJson::List &list)
{
    SyncJson json;
    json.list(kRepliesDataKey, list);
    return json.bytes();
}

} // namespace

namespace LanReplies {

// The time is handed in by the caller and written unchanged as "ts"; the clock is not read here.
QByteArray health(const QString &deviceId, qint64 nowMs)
{
    SyncJson json;
    json.boolean(QStringLiteral("ok"), true)
            .text(QStringLiteral("deviceId"), deviceId)
            .integer(QStringLiteral("ts"), nowMs);
    return json.bytes();
}

// Writes every order it is given; which orders count as open is settled by the caller.
QByteArray openOrders(const QList<LanOpenOrder> &orders)
{
    return dataList(listOf(orders, orderJson));
}

QByteArray tables(const QList<RestaurantTableEntity> &tables)
{
    return dataList(listOf(tables, tableJson));
}

// Here "data" holds an object instead of a list: {"data": {"categories": [...], "products": [...],
// "combos": [...]}}. That is why dataList() is not used.
QByteArray menu(const LanMenu &menu)
{
    SyncJson lists;
    lists.list(QStringLiteral("categories"), listOf(menu.categories, categoryJson))
            .list(QStringLiteral("products"), listOf(menu.products, productJson))
            .list(QStringLiteral("combos"), listOf(menu.combos, comboJson));
    SyncJson json;
    json.object(kRepliesDataKey, lists);
    return json.bytes();
}

// Lists the answering terminal first, as master, then the known peers as slaves in the order
// given.
QByteArray peers(const QString &deviceId, const QString &ip, const QList<LanPeer> &peers,
                 const QDateTime &now, qint64 onlineSeconds)
{
    SyncJson::List list;
    // The terminal that answers is online by the fact of answering, so no time is compared for it.
    list.add(peerJson(deviceId, ip, QStringLiteral("master"), true));
    for (const LanPeer &peer : peers) {
        // Whole seconds, truncated: 14.999 s is still 14.
        const qint64 silentSeconds = peer.lastSeen.msecsTo(now) / 1000;
        // The limit itself is already offline. With onlineSeconds at 15, a peer silent for 14.999
        // s counts as 14 and is online, while one silent for exactly 15 s is not. A lastSeen later
        // than now gives zero or less and counts as online.
        list.add(peerJson(peer.deviceId, peer.ip, QStringLiteral("slave"),
                          silentSeconds < onlineSeconds));
    }
    return dataList(list);
}

// A flat object with no "data" member, so a reader can tell a failure from a list by its keys.
QByteArray error(const QString &text)
{
    SyncJson json;
    json.text(QStringLiteral("error"), text);
    return json.bytes();
}

} // namespace LanReplies

} // namespace velmora::pos
