#pragma once

#include "core/lan/LanReplies.h"

#include <QList>
#include <QString>

#include <QCoroTask>

namespace velmora::pos {

class AppDatabase;

// What the master's read routes take from its store: one restaurant's rows,
// in the order they were stored. A row of another tenant (a store that served
// another restaurant before) is never read.
namespace LanStoreReads {

// The orders still open ("OPEN", "PREPARING", "READY", "SERVED"), each with its lines.
QCoro::Task<QList<LanOpenOrder>> openOrders(AppDatabase &db, QString tenantId);
// Every dining table, active or not.
QCoro::Task<QList<RestaurantTableEntity>> tables(AppDatabase &db, QString tenantId);
// Every category, product and combo, active or not.
QCoro::Task<LanMenu> menu(AppDatabase &db, QString tenantId);

} // namespace LanStoreReads

} // namespace velmora::pos
