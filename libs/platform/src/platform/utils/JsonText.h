#pragma once

#include <QJsonValue>
#include <QString>

namespace velmora::platform {

// Any JSON value in its text form: a text as it is, a number in decimal (12 is
// "12", 0.5 is "0.5"), "true"/"false", "null", an array or object as compact
// JSON; a missing value (undefined) is the empty text.
QString jsonValueText(const QJsonValue &value);

} // namespace velmora::platform
