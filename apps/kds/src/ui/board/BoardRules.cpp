/*
 * Holds the decisions behind the board's tabs and grid, free of widgets. One membership test,
 * belongsTo, feeds both the counts and the filtered list, so a tab's number matches its list as
 * long as both get the same orders and the same `now`. The switches name each filter without a
 * default, and the return after them covers a value outside the enum.
 */
#include "ui/board/BoardRules.h"

#include "ui/board/BoardColors.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::kds {

QString tabLabel(KdsFilter filter)
{
    switch (filter) {
    case KdsFilter::all: return t(tr::kdsTabAll);
    case KdsFilter::prepared: return t(tr::kdsTabPreparing);
    case KdsFilter::delayed: return t(tr::kdsTabDelayed);
    case KdsFilter::ready: return t(tr::kdsTabReady);
    }
    return {};
}

QColor tabAccent(KdsFilter filter)
{
    switch (filter) {
    case KdsFilter::all: return {};
    case KdsFilter::prepared: return BoardColors::warning();
    case KdsFilter::delayed: return BoardColors::danger();
    case KdsFilter::ready: return BoardColors::success();
    }
    return {};
}

bool belongsTo(KdsFilter filter, const KdsOrder &order, const QDateTime &now)
{
    switch (filter) {
    case KdsFilter::all: return true;
    case KdsFilter::prepared: return order.status == OrderStatus::preparing;
    case KdsFilter::delayed: return order.isDelayed(now);
    case KdsFilter::ready: return order.status == OrderStatus::ready;
    }
    return false;
}

TabCounts TabCounts::of(const QList<KdsOrder> &orders, const QDateTime &now)
{
    // The tabs are tested one by one, so they need not add up to the total: an order that is
    // preparing and also delayed counts in both, while one in neither state counts in the total
    // alone.
    TabCounts counts;
    counts.total = static_cast<int>(orders.size());
    for (const KdsOrder &order : orders) {
        counts.preparing += belongsTo(KdsFilter::prepared, order, now) ? 1 : 0;
        counts.delayed += belongsTo(KdsFilter::delayed, order, now) ? 1 : 0;
        counts.ready += belongsTo(KdsFilter::ready, order, now) ? 1 : 0;
    }
    return counts;
}

int TabCounts::of(KdsFilter filter) const
{
    switch (filter) {
    case KdsFilter::all: return total;
    case KdsFilter::prepared: return preparing;
    case KdsFilter::delayed: return delayed;
    case KdsFilter::ready: return ready;
    }
    return 0;
}

QList<KdsOrder> applyFilter(KdsFilter filter, const QList<KdsOrder> &orders, const QDateTime &now)
{
    if (filter == KdsFilter::all)
        return orders;
    QList<KdsOrder> result;
    // Appending in the list's own order keeps the board's order.
    for (const KdsOrder &order : orders) {
        if (belongsTo(filter, order, now))
            result.append(order);
    }
    return result;
}

int columnsForWidth(int width)
{
    // Each bound belongs to the wider step: 979 gives 2 columns, 980 gives 3.
    if (width < 720)
        return 1;
    if (width < 980)
        return 2;
    if (width < 1280)
        return 3;
    if (width < 1600)
        return 4;
    return 5;
}

QString clockText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

} // namespace velmora::kds
