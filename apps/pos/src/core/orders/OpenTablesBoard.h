#pragma once

#include "core/database/tables/Orders.h"
#include "core/orders/OccupiedTable.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

// The rules of the open-tables board, its table sheet and the order detail
// that do not need a widget: which floor a table is on, how old its oldest
// unpaid order is, what the strip of take-away and delivery orders shows and
// the summary over every occupied table. The board keeps nothing; it computes
// these from the local lists at each redraw.

// The colour of an order's status word on cards, badges and the detail's
// header; a word outside the vocabulary (lower case included) is muted.
// "READY" and "PAID" share a colour and differ by their labels.
QColor orderStatusColor(const QString &statusWord);

// "#" and the order number; without one, the first `idChars` characters of
// the local id (all of it when shorter) in upper case.
QString orderReference(const OrderEntity &order, int idChars);

// The occupied tables of one floor, in the order of the occupied-tables list.
struct FloorGroup
{
    // The trimmed floor, or the "other area" text when that leaves nothing.
    QString name;
    QList<OccupiedTable> tables;
};

// The floors in plain text order (character code by character code, so "Bar"
// comes before "Other area" and "Terrace").
QList<FloorGroup> floorGroups(const QList<OccupiedTable> &tables);

// How many cards a row of the grid holds at this width.
int boardColumns(int width);

enum class StaleLevel { fresh, warning, urgent, critical };

// The age in whole minutes of the table's oldest order that is still open and
// not fully paid; 0 when there is none.
int oldestUnpaidAgeMinutes(const OccupiedTable &table, const QDateTime &now);
StaleLevel staleLevelOf(int ageMinutes);
// The badge's age text: "45d", "2s", "1s 15d".
QString formatStaleAge(int ageMinutes);

// The distinct waiter names of the table's orders: none, one name, or the
// first followed by " +" and the number of the others.
QString waiterLine(const OccupiedTable &table);

// The three figures above the grid; none when no table is occupied.
struct BoardSummary
{
    int tables = 0;
    int orders = 0;
    double unpaid = 0; // may fall below zero when an order is overpaid
};
std::optional<BoardSummary> boardSummary(const QList<OccupiedTable> &tables);

// One chip of the strip of open orders that are not dine-in.
struct StripChip
{
    QString orderId;
    bool takeaway = false; // else delivery and every other type
    bool dineIn = false;   // a dine-in order without a table (in the take-away colour)
    QString typeLabel;     // with the sales channel in front
    QString reference;     // "#" and the number, or six characters of the id
    QString openedAt;      // "HH:mm", local time
    QString total;         // "12.50 ₼"
};
// The chips of the open orders that are not "DINE_IN", and of the dine-in
// orders that sit at none of the board's table `cards`, in their order: one
// without a table, or at a table the restaurant no longer lists (deleted on
// the server meanwhile). So every unpaid order stays on the board. Without
// `cards` (not loaded yet), only the dine-in orders without a table.
QList<StripChip> stripChips(const QList<OrderEntity> &openOrders,
                            const std::optional<QList<OccupiedTable>> &cards);
// The strip's heading: "TAKEAWAY / DELIVERY (3)".
QString stripHeading(int count);

// The order the sheet's Take payment opens: the first (oldest) that is not
// void and not fully paid, else the first. None for a table without orders.
std::optional<OrderEntity> firstUnpaidOrder(const OccupiedTable &table);

// An amount with two decimals followed by " ₼".
QString moneyText(double amount);
// A quantity as the sheet's badge writes it: "2×", "1.5×".
QString quantityBadge(double quantity);

} // namespace velmora::pos
