#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::pos {

// The address this terminal announces, chosen from the machine's interfaces
// (each interface's IPv4 addresses in dotted form, loopback and link-local
// left out, in the system's order): the first private-looking address
// ("192.168", "10.", "172." as plain text prefixes), else the first
// interface's first address, else "127.0.0.1" (also when listing failed,
// which `std::nullopt` stands for).
QString chooseLanAddress(const std::optional<QList<QStringList>> &interfaces);

// The machine's interfaces as `chooseLanAddress` reads them; none when the
// system gives no list.
std::optional<QList<QStringList>> systemLanInterfaces();

} // namespace velmora::pos
