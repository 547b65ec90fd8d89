/*
 * Joins the open orders with the active tables into one sorted list of occupied tables, and keeps
 * that list current. The pure function occupiedTables() does the joining; the feed calls it at
 * construction and on each change of either source, stores the result and signals only when it
 * differs. A table enters the list together with its first order, which is why its group is never
 * empty.
 */
#include "core/orders/OccupiedTable.h"

#include "core/orders/OpenOrdersFeed.h"
#include "orders/OrderVocabulary.h"
#include "core/orders/TablesFeed.h"
#include "core/utils/NaturalCompare.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

double OccupiedTable::totalAmount() const
{
    double sum = 0;
    for (const OrderEntity &order : orders)
        sum += order.totalAmount();
    return sum;
}

double OccupiedTable::unpaidAmount() const
{
    double sum = 0;
    for (const OrderEntity &order : orders)
        sum += order.totalAmount() - order.paidAmount();
    return sum;
}

const OrderEntity &OccupiedTable::oldestOrder() const
{
    // The result is a reference into the list, so there must be an element to refer to; it stays
    // valid only while that list is left unchanged.
    if (orders.isEmpty())
        throw std::logic_error("an occupied table without orders");
    const OrderEntity *oldest = &orders.first();
    for (const OrderEntity &order : orders) {
        // Written as "not earlier" rather than "later" so that an equal time also replaces the
        // candidate, which lets the last of a tie win.
        if (!(oldest->openedAt() < order.openedAt()))
            oldest = &order;
    }
    return *oldest;
}

OccupiedTablesState occupiedTables(const Loadable<QList<OrderEntity>> &openOrders,
                                   const Loadable<QList<RestaurantTableEntity>> &tables)
{
    // A feed that failed before its first result still counts as loading.
    if (!openOrders.hasValue || !tables.hasValue)
        return {};
    // An error wins even when rows from an earlier delivery are still held.
    if (openOrders.hasError())
        return OccupiedTablesState::failed(openOrders.error);
    if (tables.hasError())
        return OccupiedTablesState::failed(tables.error);

    QHash<QString, qsizetype> tableIndex;
    for (qsizetype i = 0; i < tables.value.size(); ++i)
        tableIndex.insert(tables.value[i].id(), i);

    // Groups in the order their first order came, each keeping the orders' order.
    QList<OccupiedTable> occupied;
    QHash<QString, qsizetype> groupOf;
    for (const OrderEntity &order : openOrders.value) {
        const std::optional<QString> &tableId = order.tableId();
        if (!tableId)
            continue;
        const QString &word = order.status();
        if (word == orderStatusWord(OrderStatus::paid)
            || word == orderStatusWord(OrderStatus::voided))
            continue;
        const auto table = tableIndex.constFind(*tableId);
        if (table == tableIndex.constEnd())
            continue;
        // Groups are remembered by position, not by pointer, because appending to the list may
        // move its elements. The positions hold only until the sort below.
        auto group = groupOf.constFind(*tableId);
        if (group == groupOf.constEnd()) {
            // The size before the append is the index the new group is about to get, so the insert
            // has to come first.
            group = groupOf.insert(*tableId, occupied.size());
            occupied.append(OccupiedTable{tables.value[*table], {}});
        }
        occupied[*group].orders.append(order);
    }
    std::stable_sort(occupied.begin(), occupied.end(),
                     [](const OccupiedTable &a, const OccupiedTable &b) {
                         const int natural = naturalCompare(a.table.number(), b.table.number());
                         if (natural != 0)
                             return natural < 0;
                         return a.table.number() < b.table.number();
                     });
    return OccupiedTablesState::loaded(occupied);
}

OccupiedTablesFeed::OccupiedTablesFeed(const OpenOrdersFeed &openOrders, const TablesFeed &tables,
                                       QObject *parent)
    : Observable(parent)
    , m_openOrders(openOrders)
    , m_tables(tables)
{
    connect(&openOrders, &Observable::changed, this, &OccupiedTablesFeed::recompute);
    connect(&tables, &Observable::changed, this, &OccupiedTablesFeed::recompute);
    // The sources may already hold rows and would not signal again for them, so the first state is
    // computed here.
    recompute();
}

void OccupiedTablesFeed::recompute()
{
    OccupiedTablesState next = occupiedTables(m_openOrders.state(), m_tables.state());
    if (next == m_state)
        return;
    // Stored before the signal, so a listener that calls state() sees the new list.
    m_state = std::move(next);
    emit changed();
}

} // namespace velmora::pos
