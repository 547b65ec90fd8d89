#pragma once

#include <QString>

#include <optional>

namespace velmora::pos {

// The terminal's default device name, shown on the sign-in screen: the
// computer's name (on Linux its host name) trimmed, "PC" when empty, cut to
// 24 characters; when the name cannot be had, the network host name as the
// system gives it; failing that too, "Terminal".
QString deviceNameFrom(const std::optional<QString> &computerName,
                       const std::optional<QString> &networkHostName);

// This computer's device name, as deviceNameFrom makes it from what the system
// says now.
QString thisDeviceName();

} // namespace velmora::pos
