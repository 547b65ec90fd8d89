/*
 * Puts the trimmed sales channel before an order-type label, returning the label untouched when no
 * channel text remains.
 */
#include "orders/OrderTypeLabel.h"

namespace velmora::orders {

QString labelWithChannel(const QString &label, const std::optional<QString> &channel)
{
    if (!channel)
        return label;
    const QString trimmed = channel->trimmed();
    if (trimmed.isEmpty())
        return label;
    return trimmed + QStringLiteral(" · ") + label;
}

} // namespace velmora::orders
