#pragma once

#include <QJsonValue>

#include <optional>

namespace velmora::orders {

// The number rule of the server's records: a JSON number, or a text that reads
// as a finite decimal number (blanks around it allowed); "12,50" is none.
std::optional<double> serverNumber(const QJsonValue &value);

} // namespace velmora::orders
