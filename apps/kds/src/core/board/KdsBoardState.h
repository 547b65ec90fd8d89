#pragma once

#include "core/models/KdsOrder.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora::kds {

// The kitchen board as the screens see it; an immutable value replaced whole.
struct KdsBoardState
{
    QList<KdsOrder> orders; // oldest first, without dismissed or pending ones
    QList<Kitchen> kitchens;
    std::optional<QString> kitchenFilterId; // none: every kitchen
    bool audioOn = true;
    bool realtimeConnected = false;
    bool loading = false;
    std::optional<QString> error;

    // The orders of the chosen kitchen, in the same order.
    QList<KdsOrder> filtered() const;

    bool operator==(const KdsBoardState &) const = default;
};

} // namespace velmora::kds
