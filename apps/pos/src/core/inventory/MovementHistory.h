#pragma once

#include "core/inventory/StockRecords.h"

#include <QAbstractListModel>
#include <QDate>

namespace velmora::pos {

// How the movement history reads a movement: when it happened, its sign and
// the amount shown beside it.
namespace MovementHistory {
// When it happened, else when it was recorded, in the terminal's local time:
// the day it is listed under and the clock time it shows.
QDateTime shownTime(const StockMovement &movement);
// "+" for what adds to the stock, "−" (U+2212) for what takes from it; an
// adjustment adds when its quantity is above 0.
QString sign(const StockMovement &movement);
// The quantity without its sign: 3, 2.50, and 4 for −4.
QString quantityText(const StockMovement &movement);

// The movements of one local day, by their indices in the answer and in its order.
struct Day
{
    QDate date;
    QList<int> movements;
};
// The days of the movements, newest first, whatever order the answer has.
QList<Day> daysOf(const QList<StockMovement> &movements);
} // namespace MovementHistory

// The history's rows: each day's header followed by that day's movements.
class MovementHistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Row
    {
        enum class Kind { day, movement } kind = Kind::movement;
        int index = -1; // into days() or movements()
    };

    using QAbstractListModel::QAbstractListModel;

    void setMovements(QList<StockMovement> movements);

    const QList<StockMovement> &movements() const { return m_movements; }
    const QList<MovementHistory::Day> &days() const { return m_days; }
    Row row(int index) const { return m_rows.at(index); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<StockMovement> m_movements;
    QList<MovementHistory::Day> m_days;
    QList<Row> m_rows;
};

} // namespace velmora::pos
