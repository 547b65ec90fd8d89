#pragma once

#include "core/lan/LanKey.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace velmora::pos {

// The signature of a list of values as it travels in a message: lower-case
// hex of the HMAC over the values' canonical text. The canonical text is the
// JSON list of the values in order (texts quoted and escaped, integers in
// decimal), so no two different lists share it: ["a","b"] is not ["ab"].
namespace LanSignature {

// A value is a text or an integer; anything else has no canonical text.
QByteArray canonical(const QVariantList &values);
QString sign(const LanKey &key, const QVariantList &values);
// False for a signature that is not 64 hex digits or does not match.
bool verify(const LanKey &key, const QVariantList &values, const QString &signature);

} // namespace LanSignature

} // namespace velmora::pos
