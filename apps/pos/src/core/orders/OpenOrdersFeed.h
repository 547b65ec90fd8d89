#pragma once

#include "core/database/WatchedRows.h"
#include "core/database/tables/Orders.h"

#include <QVariantList>

namespace velmora::pos {

class AppDatabase;

// The local orders that are still open ("OPEN", "PREPARING", "READY",
// "SERVED"), earliest opened first, replaced after every committed write to
// the orders table.
class OpenOrdersFeed : public WatchedRows<OrderEntity>
{
public:
    explicit OpenOrdersFeed(AppDatabase &db, QObject *parent = nullptr);

    // The number of open orders; 0 while loading or after a failure.
    int count() const { return state().hasData() ? int(state().value.size()) : 0; }

    // The status words of an open order, as bound values of a query.
    static const QVariantList &openStatuses();
};

} // namespace velmora::pos
