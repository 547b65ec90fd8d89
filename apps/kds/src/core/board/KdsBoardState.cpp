/*
 * Narrows the board's orders to the chosen kitchen, or returns them all when none is chosen.
 */
#include "core/board/KdsBoardState.h"

namespace velmora::kds {

QList<KdsOrder> KdsBoardState::filtered() const
{
    if (!kitchenFilterId)
        return orders;
    QList<KdsOrder> shown;
    for (const KdsOrder &order : orders)
        if (order.matchesKitchen(kitchenFilterId))
            shown.append(order);
    return shown;
}

} // namespace velmora::kds
