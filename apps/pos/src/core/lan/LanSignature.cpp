/*
 * Turns a list of values into one canonical text, then signs that text or checks a signature
 * against it; both sides must list the same values in the same order for the check to pass.
 */
#include "core/lan/LanSignature.h"

#include "core/sync/SyncJson.h"

#include <QMetaType>

#include <stdexcept>

namespace velmora::pos {

namespace LanSignature {

QByteArray canonical(const QVariantList &values)
{
    // The text "a" and the integer 5 give ["a",5]; an empty list gives [].
    QByteArray out = "[";
    bool first = true;
    for (const QVariant &value : values) {
        if (!first)
            out += ',';
        first = false;
        switch (value.typeId()) {
        case QMetaType::QString: out += SyncJson::quoted(value.toString()); break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: out += QByteArray::number(value.toLongLong()); break;
        default: throw std::invalid_argument("a signed value is a text or an integer");
        }
    }
    out += ']';
    return out;
}

QString sign(const LanKey &key, const QVariantList &values)
{
    return QString::fromLatin1(key.mac(canonical(values)).toHex());
}

bool verify(const LanKey &key, const QVariantList &values, const QString &signature)
{
    // The shape is checked first because fromHex skips characters that are not hex digits;
    // upper-case digits are refused too, which leaves one accepted spelling per signature.
    if (signature.size() != 64)
        return false;
    for (const QChar c : signature) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
        if (!hex)
            return false;
    }
    return key.verifies(canonical(values), QByteArray::fromHex(signature.toLatin1()));
}

} // namespace LanSignature

} // namespace velmora::pos
