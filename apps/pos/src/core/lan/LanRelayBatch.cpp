/*
 * Turns the body of a relay push into checked entries, or into one error text and no batch.
 * readLanRelayBatch parses the body with Qt for its checks, then RelayJsonWalk goes over the same
 * bytes to cut out each payload's text, because a parsed QJsonObject does not keep the order its
 * members were sent in. The two readings are joined by item position, so their counts must agree.
 * The walk checks little by itself and relies on the Qt parse having succeeded first. Entries
 * gather in a local batch, so a fault in a late item drops the earlier ones too.
 */
#include "core/lan/LanRelayBatch.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velmora::pos {

namespace {

// Walks JSON text already known to be valid, far enough to give the raw text
// of values: the payloads are queued as sent, in their members' order.
class RelayJsonWalk
{
public:
    explicit RelayJsonWalk(const QByteArray &text)
        : m_text(text)
    {
    }

    void blanks()
    {
        while (m_pos < m_text.size() && QByteArrayView(" \n\r\t").contains(m_text[m_pos]))
            ++m_pos;
    }
    // Blanks are consumed even when the character does not match, but nothing else is. A caller
    // can therefore try '}' first and then read a name from the same spot.
    bool take(char c)
    {
        blanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // A member name (escapes left as written).
    std::optional<QByteArray> name()
    {
        blanks();
        const qsizetype start = m_pos;
        if (!skipString())
            return std::nullopt;
        // For "items" starting at 0, m_pos is 7 after the closing quote, and mid(1, 5) gives the
        // five letters between the quotes.
        return m_text.mid(start + 1, m_pos - start - 2);
    }
    // Skips one value and gives its raw text.
    std::optional<QByteArray> value()
    {
        blanks();
        const qsizetype start = m_pos;
        if (m_pos >= m_text.size())
            return std::nullopt;
        const char first = m_text[m_pos];
        if (first == '"') {
            if (!skipString())
                return std::nullopt;
        } else if (first == '{' || first == '[') {
            int depth = 0;
            do {
                const char c = m_text[m_pos];
                // Strings are stepped over whole, so a bracket inside one, as in {"a":"}"}, does
                // not change the depth. The continue goes to the loop's own test, not past it.
                if (c == '"') {
                    if (!skipString())
                        return std::nullopt;
                    continue;
                }
                if (c == '{' || c == '[')
                    ++depth;
                else if (c == '}' || c == ']')
                    --depth;
                ++m_pos;
            } while (depth > 0 && m_pos < m_text.size());
            if (depth > 0)
                return std::nullopt;
        } else {
            // A number, true, false or null ends before a comma, closing bracket or blank, which
            // stays unread for the caller's next take().
            while (m_pos < m_text.size() && !QByteArrayView(",}] \n\r\t").contains(m_text[m_pos]))
                ++m_pos;
        }
        return m_text.mid(start, m_pos - start);
    }

private:
    bool skipString()
    {
        if (m_pos >= m_text.size() || m_text[m_pos] != '"')
            return false;
        ++m_pos;
        // A backslash takes the following character with it, so \" does not end the string. That
        // double step can pass the end of the text, hence >= in the test after the loop.
        while (m_pos < m_text.size() && m_text[m_pos] != '"')
            m_pos += m_text[m_pos] == '\\' ? 2 : 1;
        if (m_pos >= m_text.size())
            return false;
        ++m_pos;
        return true;
    }

    // Only a reference is held, so the text must outlive the walk. The pieces returned by name()
    // and value() are byte arrays of their own and may be kept longer.
    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

// The raw text of each item's "payload" member, in item order (empty where an
// item has none); nothing when the text is not shaped as expected.
std::optional<QList<QByteArray>> rawPayloads(const QByteArray &body)
{
    RelayJsonWalk walk(body);
    QList<QByteArray> payloads;
    if (!walk.take('{'))
        return std::nullopt;
    while (!walk.take('}')) {
        const std::optional<QByteArray> member = walk.name();
        if (!member || !walk.take(':'))
            return std::nullopt;
        if (*member != "items") {
            if (!walk.value())
                return std::nullopt;
        } else if (walk.take('[')) {
            // A second "items" list replaces the first instead of adding to it, so the count stays
            // that of one list.
            payloads.clear();
            while (!walk.take(']')) {
                QByteArray payload;
                if (!walk.take('{'))
                    return std::nullopt;
                while (!walk.take('}')) {
                    const std::optional<QByteArray> key = walk.name();
                    if (!key || !walk.take(':'))
                        return std::nullopt;
                    const std::optional<QByteArray> text = walk.value();
                    if (!text)
                        return std::nullopt;
                    if (*key == "payload")
                        payload = *text;
                    // The result is ignored because the comma is optional here: the Qt parse has
                    // already refused a body with misplaced separators.
                    walk.take(',');
                }
                payloads << payload;
                walk.take(',');
            }
        } else if (!walk.value()) {
            return std::nullopt;
        }
        walk.take(',');
    }
    return payloads;
}

// The missing batch is what marks a failure; a push without items gives a batch with an empty
// entry list instead.
LanRelayRead relayFault(const QString &error)
{
    return {std::nullopt, error};
}

} // namespace

LanRelayRead readLanRelayBatch(const QByteArray &body)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return relayFault(QStringLiteral("body is not a JSON object"));
    const QJsonObject root = document.object();
    const QJsonValue deviceId = root.value(QStringLiteral("deviceId"));
    if (!deviceId.isString())
        return relayFault(QStringLiteral("deviceId must be a text"));
    const QJsonValue items = root.value(QStringLiteral("items"));
    // Absent and null both pass, and toArray() below turns either into an empty list.
    if (!items.isUndefined() && !items.isNull() && !items.isArray())
        return relayFault(QStringLiteral("items must be a list"));

    LanRelayBatch batch{deviceId.toString(), {}};
    const QJsonArray list = items.toArray();
    if (list.isEmpty())
        return {batch, {}};
    // Every item must be an object, so the walk finds one payload per item.
    for (const QJsonValue &item : list)
        if (!item.isObject())
            return relayFault(QStringLiteral("an item is not an object"));
    const std::optional<QList<QByteArray>> payloads = rawPayloads(body);
    if (!payloads || payloads->size() != list.size())
        return relayFault(QStringLiteral("items cannot be read"));

    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject item = list.at(i).toObject();
        const QString where = QStringLiteral("item %1: ").arg(i);
        LanRelayEntry entry;
        // Each JSON name is paired with the entry field it fills, so one loop checks all four and
        // stops at the first that is missing, empty or not a text. Items count from 0: an empty
        // relayKey in the second item gives "item 1: relayKey must be a text".
        for (const auto &[key, field] :
             {std::pair{"clientId", &entry.clientId}, std::pair{"entityType", &entry.entityType},
              std::pair{"operation", &entry.operation}, std::pair{"relayKey", &entry.relayKey}}) {
            const QJsonValue value = item.value(QLatin1String(key));
            if (!value.isString() || value.toString().isEmpty())
                return relayFault(where + QLatin1String(key) + QStringLiteral(" must be a text"));
            *field = value.toString();
        }
        const QJsonValue payload = item.value(QStringLiteral("payload"));
        if (!payload.isObject())
            return relayFault(where + QStringLiteral("payload must be an object"));
        entry.payload = payload.toObject();
        entry.payloadText = payloads->at(i).trimmed();
        // The text queued must be the payload that was applied (an item
        // naming "payload" twice could be read one way here, another there).
        if (QJsonDocument::fromJson(entry.payloadText).object() != entry.payload)
            return relayFault(where + QStringLiteral("payload cannot be read"));
        const QJsonValue timestamp = item.value(QStringLiteral("timestamp"));
        // Only an absent timestamp leaves createdAt unset. An explicit null is not undefined, so
        // it reaches the parse as an empty text and is refused.
        if (!timestamp.isUndefined()) {
            const QDateTime at = QDateTime::fromString(timestamp.toString(), Qt::ISODateWithMs);
            if (!timestamp.isString() || !at.isValid())
                return relayFault(where + QStringLiteral("timestamp cannot be read"));
            entry.createdAt = at;
        }
        batch.entries << entry;
    }
    return {batch, {}};
}

} // namespace velmora::pos
