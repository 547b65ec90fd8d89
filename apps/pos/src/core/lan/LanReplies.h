#pragma once

#include "core/database/tables/Categories.h"
#include "core/database/tables/Combos.h"
#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "core/database/tables/Products.h"
#include "core/database/tables/RestaurantTables.h"
#include "core/lan/LanPeer.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace velmora::pos {

// An open order of the master with its lines, as "/orders/open" serves it.
struct LanOpenOrder
{
    OrderEntity order;
    QList<OrderItemEntity> lines;
};

// The master's menu as "/menu" serves it.
struct LanMenu
{
    QList<CategoryEntity> categories;
    QList<ProductEntity> products;
    QList<ComboEntity> combos;
};

// The bodies of the master's read routes, written with their members in the
// order the other terminals and the handhelds read them, amounts always as
// floating-point numbers, date-times as local time without a zone, absent
// values as null. No tenant id crosses the network: "tenantId" is null in
// every row. Pure.
namespace LanReplies {

QByteArray health(const QString &deviceId, qint64 nowMs);
QByteArray openOrders(const QList<LanOpenOrder> &orders);
QByteArray tables(const QList<RestaurantTableEntity> &tables);
QByteArray menu(const LanMenu &menu);
// This terminal as master, then each peer; "online" while fewer than
// `onlineSeconds` whole seconds have passed since it was last heard.
QByteArray peers(const QString &deviceId, const QString &ip, const QList<LanPeer> &peers,
                 const QDateTime &now, qint64 onlineSeconds = 15);
QByteArray error(const QString &text);

} // namespace LanReplies

} // namespace velmora::pos
