#pragma once

#include <QString>

#include <optional>

namespace velmora::orders {

// The order-type label with its sales channel in front ("Wolt · Apar"); the
// label alone when there is no channel or only blanks.
QString labelWithChannel(const QString &label, const std::optional<QString> &channel);

} // namespace velmora::orders
