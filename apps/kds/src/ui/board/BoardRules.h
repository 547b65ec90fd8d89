#pragma once

#include "core/models/KdsOrder.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>

// The board screen's pure rules: the tabs, their counts and the grid's columns.
namespace velmora::kds {

// The tabs, in the order they stand.
enum class KdsFilter { all, prepared, delayed, ready };
inline constexpr std::array<KdsFilter, 4> kAllFilters{KdsFilter::all, KdsFilter::prepared,
                                                      KdsFilter::delayed, KdsFilter::ready};

QString tabLabel(KdsFilter filter);
// The tab's accent colour; `all` has none (invalid).
QColor tabAccent(KdsFilter filter);
// Whether an order belongs to the tab at `now`.
bool belongsTo(KdsFilter filter, const KdsOrder &order, const QDateTime &now);

// Counted over the kitchen-filtered orders, whatever tab is selected.
struct TabCounts
{
    int total = 0;
    int preparing = 0;
    int delayed = 0;
    int ready = 0;

    static TabCounts of(const QList<KdsOrder> &orders, const QDateTime &now);
    int of(KdsFilter filter) const;
    bool operator==(const TabCounts &) const = default;
};

// The orders of the tab, in the board's order (oldest first).
QList<KdsOrder> applyFilter(KdsFilter filter, const QList<KdsOrder> &orders, const QDateTime &now);

// The grid's columns for the width it has.
int columnsForWidth(int width);

// "09:05": the local time's hours and minutes.
QString clockText(const QDateTime &time);

} // namespace velmora::kds
