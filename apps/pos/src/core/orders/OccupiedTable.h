#pragma once

#include "platform/async/Loadable.h"
#include "platform/async/Observable.h"
#include "core/database/tables/Orders.h"
#include "core/database/tables/RestaurantTables.h"

#include <QList>

namespace velmora::pos {

class OpenOrdersFeed;
class TablesFeed;

// A dining table with its open orders, oldest opened first (never empty).
struct OccupiedTable
{
    RestaurantTableEntity table;
    QList<OrderEntity> orders;

    double totalAmount() const;
    // What is left to pay over all the orders.
    double unpaidAmount() const;
    // The earliest opened order; of orders opened at the same time, the one
    // later in the list.
    const OrderEntity &oldestOrder() const;

    friend bool operator==(const OccupiedTable &, const OccupiedTable &) = default;
};

using OccupiedTablesState = velmora::platform::Loadable<QList<OccupiedTable>>;

// The tables that have open orders, from the open orders and the active
// tables: loading until both have delivered rows (a failure before that
// counts as loading), failed when either now carries a failure (the orders'
// first). Orders without a table, paid or void orders and
// orders of tables that are not active are left out. Sorted by table number
// as people count ("2" before "10", "1A" before "2"); numbers that differ
// only in case follow plain text order; stable for equal numbers.
OccupiedTablesState
occupiedTables(const velmora::platform::Loadable<QList<OrderEntity>> &openOrders,
               const velmora::platform::Loadable<QList<RestaurantTableEntity>> &tables);

// The occupied tables of the two feeds, recomputed whenever either changes.
class OccupiedTablesFeed : public velmora::platform::Observable
{
public:
    OccupiedTablesFeed(const OpenOrdersFeed &openOrders, const TablesFeed &tables,
                       QObject *parent = nullptr);

    const OccupiedTablesState &state() const { return m_state; }

private:
    void recompute();

    const OpenOrdersFeed &m_openOrders;
    const TablesFeed &m_tables;
    OccupiedTablesState m_state;
};

} // namespace velmora::pos
