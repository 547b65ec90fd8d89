/*
 * Builds JSON text by appending to byte arrays, without a document tree, so member order and
 * number form stay as given. The typed methods turn their value into JSON text and pass it to
 * member, which adds comma, quoted key and colon. The braces or brackets are added only in bytes,
 * so an object can still grow after it was read.
 */
#include "core/sync/SyncJson.h"

#include <QLocale>

#include <cmath>

namespace velmora::pos {

QByteArray SyncJson::quoted(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

QByteArray SyncJson::amountText(double value)
{
    if (!std::isfinite(value))
        return "null";
    // The shortest text that reads back as the same double, as QJsonDocument
    // writes it; then a fraction where it has none.
    QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    // Negative zero loses its sign and ends up as 0.0 like plain zero.
    if (text == "-0")
        text = "0";
    // 2 becomes 2.0, while 12.5 and 1e+21 stay as they are, since ".0" after an exponent would not
    // be valid JSON.
    if (!text.contains('.') && !text.contains('e'))
        text += ".0";
    return text;
}

SyncJson &SyncJson::member(const QString &key, const QByteArray &valueText)
{
    // The comma goes before each member but the first, so none trails at the end. The value is
    // appended unescaped and must already be valid JSON.
    if (!m_members.isEmpty())
        m_members += ',';
    m_members += quoted(key);
    m_members += ':';
    m_members += valueText;
    return *this;
}

SyncJson &SyncJson::text(const QString &key, const QString &value)
{
    return member(key, quoted(value));
}

SyncJson &SyncJson::nullableText(const QString &key, const std::optional<QString> &value)
{
    return member(key, value ? quoted(*value) : QByteArray("null"));
}

SyncJson &SyncJson::amount(const QString &key, double value)
{
    return member(key, amountText(value));
}

SyncJson &SyncJson::number(const QString &key, const QByteArray &jsonNumber)
{
    Q_ASSERT(!jsonNumber.isEmpty());
    return member(key, jsonNumber);
}

SyncJson &SyncJson::integer(const QString &key, qint64 value)
{
    return member(key, QByteArray::number(value));
}

SyncJson &SyncJson::boolean(const QString &key, bool value)
{
    return member(key, value ? QByteArray("true") : QByteArray("false"));
}

SyncJson &SyncJson::null(const QString &key)
{
    return member(key, "null");
}

SyncJson &SyncJson::object(const QString &key, const SyncJson &value)
{
    // Copies the nested object's text as it is now; members added to it later do not show up here.
    return member(key, value.bytes());
}

SyncJson &SyncJson::list(const QString &key, const List &value)
{
    return member(key, value.bytes());
}

SyncJson &SyncJson::texts(const QString &key, const QStringList &values)
{
    // An empty list of texts gives [] and not null.
    QByteArray list = "[";
    for (qsizetype i = 0; i < values.size(); ++i)
        list += (i > 0 ? "," : "") + quoted(values.at(i));
    return member(key, list + ']');
}

QByteArray SyncJson::bytes() const
{
    return '{' + m_members + '}';
}

SyncJson::List &SyncJson::List::add(const SyncJson &object)
{
    if (!m_items.isEmpty())
        m_items += ',';
    m_items += object.bytes();
    return *this;
}

QByteArray SyncJson::List::bytes() const
{
    return '[' + m_items + ']';
}

} // namespace velmora::pos
