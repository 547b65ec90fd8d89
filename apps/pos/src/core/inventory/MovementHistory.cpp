/*
 * Groups a flat list of stock movements by local day and serves the result as the rows of one list
 * model. setMovements keeps the list, has daysOf sort it into days, then flattens those days into
 * rows. Days and rows hold only indices into the lists kept beside them, so the three lists stay
 * valid only when they are replaced together.
 */
#include "core/inventory/MovementHistory.h"

#include <QMap>

#include <algorithm>

namespace velmora::pos {

QDateTime MovementHistory::shownTime(const StockMovement &movement)
{
    const QDateTime when = movement.occurredAt && movement.occurredAt->isValid()
            ? *movement.occurredAt
            : movement.createdAt;
    return when.toLocalTime();
}

QString MovementHistory::sign(const StockMovement &movement)
{
    const int direction = StockMovementTypes::direction(movement.type);
    // Where the type gives no direction the quantity's own sign decides: 2 gives plus, while −2
    // and also 0 give minus.
    const bool adds = direction == 0 ? movement.quantity > StockQuantity() : direction > 0;
    return adds ? QStringLiteral("+") : QStringLiteral("\u2212");
}

QString MovementHistory::quantityText(const StockMovement &movement)
{
    const qint64 thousandths = movement.quantity.thousandths();
    return StockQuantity::fromThousandths(thousandths < 0 ? -thousandths : thousandths).display();
}

QList<MovementHistory::Day> MovementHistory::daysOf(const QList<StockMovement> &movements)
{
    // Keyed by the local date, whose order is the order of its days.
    QMap<QDate, QList<int>> byDay;
    // The movements of one sale share their time; the local date of the same
    // instant is the same, so the conversion to local time is made once for it.
    std::optional<QDateTime> lastWhen;
    QDate lastDate;
    for (int i = 0; i < int(movements.size()); ++i) {
        const StockMovement &movement = movements.at(i);
        const QDateTime &when = movement.occurredAt && movement.occurredAt->isValid()
                ? *movement.occurredAt
                : movement.createdAt;
        if (!lastWhen || *lastWhen != when) {
            lastWhen = when;
            lastDate = shownTime(movement).date();
        }
        // Indices are added in ascending order, so a day keeps the answer's order even when its
        // movements are scattered through the list.
        byDay[lastDate].append(i);
    }
    QList<Day> days;
    days.reserve(byDay.size());
    for (auto day = byDay.cbegin(); day != byDay.cend(); ++day)
        days.append(Day{day.key(), day.value()});
    // Only the days are turned round, from the map's oldest first; the indices within a day stay
    // as they were.
    std::reverse(days.begin(), days.end());
    return days;
}

void MovementHistoryModel::setMovements(QList<StockMovement> movements)
{
    beginResetModel();
    m_movements = std::move(movements);
    // Groups the member, because the parameter has just been moved from.
    m_days = MovementHistory::daysOf(m_movements);
    m_rows.clear();
    // One header per day plus one row per movement: days of 3 and 1 movements give 6 rows, with
    // the headers at 0 and 4.
    m_rows.reserve(m_days.size() + m_movements.size());
    for (int d = 0; d < int(m_days.size()); ++d) {
        m_rows.append(Row{Row::Kind::day, d});
        for (int index : m_days.at(d).movements)
            m_rows.append(Row{Row::Kind::movement, index});
    }
    endResetModel();
}

int MovementHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MovementHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || role != Qt::DisplayRole)
        return {};
    const Row &row = m_rows.at(index.row());
    if (row.kind == Row::Kind::day)
        return m_days.at(row.index).date;
    const StockMovement &movement = m_movements.at(row.index);
    return movement.productName.value_or(StockMovementTypes::label(movement.type));
}

} // namespace velmora::pos
