#pragma once

#include "core/database/tables/Orders.h"
#include "core/database/tables/RestaurantTables.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

// What a row of the order history shows, from the order and the active
// tables; no widgets.
struct HistoryRowLook
{
    QString number;    // the order number, else eight characters of the id in upper case
    QString typeLabel; // with the sales channel in front when it has one
    QString typeIcon;  // icon name
    std::optional<QString> tableLabel; // "Masa 5", "Masa 5 · Terras"
    QString time;                      // "HH:mm", local
    QString waiter;                    // empty when none
    QString amount;                    // "12.50 ₼"
    QString statusLabel;
    QColor statusColour;
};

HistoryRowLook historyRowLook(const OrderEntity &order,
                              const std::optional<QList<RestaurantTableEntity>> &tables);

// "16 dekabr 2026": the day in Azerbaijani.
QString historyDayText(const QDate &date);

// The days the picker offers: from 365 days before `now` to `now`'s day.
struct HistoryDayRange
{
    QDate first;
    QDate last;
};
HistoryDayRange historyDayRange(const QDateTime &now);

} // namespace velmora::pos
