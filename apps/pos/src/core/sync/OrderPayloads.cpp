/*
 * Turns order lines into the forms they are stored and sent in, shares money out in whole qəpik,
 * and edits JSON objects as text. The two editing functions at the end walk the text with one
 * scanner, note where values start and end, and copy the bytes around those spans; parsing and
 * writing the object anew could change member order or number forms. The functions share no
 * changing state, so the same input gives the same ids, shares and text each time.
 */
#include "core/sync/OrderPayloads.h"

#include "orders/Money.h"

#include <QUuid>

#include <cmath>
#include <tuple>

using namespace velmora::orders;

namespace velmora::pos {

namespace {
const QString kComboPrefix = QStringLiteral("combo:");

// Reads JSON text just far enough to find where values begin and end; the
// caller has already checked that the whole text is valid JSON.
class JsonScanner
{
public:
    // Keeps a reference, not a copy, so the text must outlive the scanner.
    explicit JsonScanner(const QByteArray &text)
        : m_text(text)
    {
    }
    // Callers read this before and after value() to get a value's span, and advance it themselves
    // to step over an opening bracket.
    qsizetype pos = 0;

    void skipBlanks()
    {
        while (pos < m_text.size()
               && (m_text[pos] == ' ' || m_text[pos] == '\n' || m_text[pos] == '\r'
                   || m_text[pos] == '\t'))
            ++pos;
    }
    bool take(char c)
    {
        skipBlanks();
        if (pos < m_text.size() && m_text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Leaves the character unread but does move pos past blanks, so after a true result pos stands
    // exactly on that character.
    bool peek(char c)
    {
        skipBlanks();
        return pos < m_text.size() && m_text[pos] == c;
    }
    // A string at pos; gives its raw content (escapes left as written).
    std::optional<QByteArray> string()
    {
        skipBlanks();
        if (pos >= m_text.size() || m_text[pos] != '"')
            return std::nullopt;
        const qsizetype start = ++pos;
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string. The double step can carry pos beyond the end of the text, hence the >= in the
        // check below.
        while (pos < m_text.size() && m_text[pos] != '"')
            pos += m_text[pos] == '\\' ? 2 : 1;
        if (pos >= m_text.size())
            return std::nullopt;
        return m_text.mid(start, pos++ - start);
    }
    // Skips one value of any kind.
    bool value()
    {
        skipBlanks();
        if (pos >= m_text.size())
            return false;
        if (m_text[pos] == '"')
            return string().has_value();
        if (m_text[pos] != '{' && m_text[pos] != '[') {
            // A number, true, false or null: up to the next delimiter or blank.
            while (pos < m_text.size() && !QByteArrayView(",}] \n\r\t").contains(m_text[pos]))
                ++pos;
            return true;
        }
        // Both bracket kinds share one counter, which is enough only because the text is known to
        // be valid JSON. Strings go through string(), so a bracket inside one is not counted: in
        // {"a":"}"} the depth returns to 0 at the last brace.
        int depth = 0;
        while (pos < m_text.size()) {
            const char c = m_text[pos];
            if (c == '"') {
                if (!string())
                    return false;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;
            ++pos;
            if (depth == 0)
                return true;
        }
        return false;
    }

private:
    const QByteArray &m_text;
};
} // namespace

namespace OrderPayloads {

bool isComboProductId(const QString &productId)
{
    return productId.startsWith(kComboPrefix);
}

// Cuts the prefix length off without checking, so ask isComboProductId() first.
QString comboIdOf(const QString &productId)
{
    return productId.mid(kComboPrefix.size());
}

// storedModifiers() writes its text from this same list, so a change of member here changes both
// the stored and the sent form.
SyncJson::List modifierList(const QList<ModifierSelection> &modifiers)
{
    SyncJson::List list;
    for (const ModifierSelection &modifier : modifiers)
        list.add(SyncJson()
                         .text(QStringLiteral("id"), modifier.id)
                         .text(QStringLiteral("name"), modifier.name)
                         .amount(QStringLiteral("price"), modifier.price));
    return list;
}

std::optional<QString> storedModifiers(const QList<ModifierSelection> &modifiers)
{
    if (modifiers.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(modifierList(modifiers).bytes());
}

// The line id is part of the hashed name as well as the namespace, so two lines whose ids both
// fall back to the null UUID still get different component ids.
QString comboComponentItemId(const QString &lineId, int position)
{
    // The line id is itself a UUID; one that is not still gives a stable
    // namespace (the null UUID), so the id stays reproducible.
    return QUuid::createUuidV5(QUuid::fromString(lineId),
                               lineId + QLatin1Char('/') + QString::number(position))
            .toString(QUuid::WithoutBraces);
}

QStringList comboComponentItemIds(const QString &lineId, qsizetype count)
{
    QStringList ids;
    for (qsizetype position = 0; position < count; ++position)
        ids << comboComponentItemId(lineId, int(position));
    return ids;
}

QList<qint64> qepikShares(double amount, const QList<double> &weights)
{
    QList<qint64> shares(weights.size(), 0);
    if (weights.isEmpty())
        return shares;
    // Rounded before sharing, so the shares add up to this whole number. For 1000 over weights 1,
    // 1, 1 each share is cut to 333, 999 is given, and the 1 left makes the result 334, 333, 333.
    const qint64 total = std::llround(Money::round(amount) * 100.0);
    double sum = 0.0;
    qsizetype largest = 0;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        sum += weights.at(i);
        // Strictly greater, so the first of equal weights keeps the remainder.
        if (weights.at(i) > weights.at(largest))
            largest = i;
    }
    qint64 given = 0;
    // With a sum of 0 the division is skipped, given stays 0 and largest stays 0, so the first
    // part receives the whole total.
    if (sum > 0.0)
        for (qsizetype i = 0; i < weights.size(); ++i) {
            // A share that is a whole qəpik in decimals may come out a hair
            // below it in binary; it keeps its qəpik.
            const double exact = double(total) * weights.at(i) / sum;
            shares[i] = qint64(std::floor(exact + std::abs(exact) * 1e-12));
            given += shares.at(i);
        }
    shares[largest] += total - given;
    return shares;
}

std::optional<QByteArray> withoutListElements(const QByteArray &objectText, const QString &key,
                                              const QList<int> &indices)
{
    JsonScanner scan(objectText);
    if (!scan.take('{'))
        return std::nullopt;
    const QByteArray wanted = key.toUtf8();
    while (!scan.peek('}')) {
        const std::optional<QByteArray> name = scan.string();
        if (!name || !scan.take(':'))
            return std::nullopt;
        // Names are compared as written in the text, so a name spelled with escapes does not
        // match. A member of this name that is not a list is passed over like the others.
        if (*name == wanted && scan.peek('[')) {
            ++scan.pos;
            // Spans of the elements: start of the value to its end.
            QList<QPair<qsizetype, qsizetype>> spans;
            const qsizetype listStart = scan.pos;
            while (!scan.peek(']')) {
                scan.skipBlanks();
                const qsizetype start = scan.pos;
                if (!scan.value())
                    return std::nullopt;
                spans.append({start, scan.pos});
                if (!scan.take(',') && !scan.peek(']'))
                    return std::nullopt;
            }
            const qsizetype listEnd = scan.pos;
            QList<QByteArray> kept;
            // Only the list is rebuilt: blanks between its elements are dropped and the commas set
            // anew. Taking index 1 out of {"items":[1, 2, 3],"n":1.50} gives
            // {"items":[1,3],"n":1.50}. Indices beyond the list have no effect.
            for (int i = 0; i < spans.size(); ++i)
                if (!indices.contains(i))
                    kept << objectText.mid(spans[i].first, spans[i].second - spans[i].first);
            return objectText.left(listStart) + kept.join(',') + objectText.mid(listEnd);
        }
        if (!scan.value())
            return std::nullopt;
        if (!scan.take(',') && !scan.peek('}'))
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QByteArray> withMemberValues(const QByteArray &objectText,
                                           const QList<QPair<QString, QByteArray>> &values)
{
    JsonScanner scan(objectText);
    if (!scan.take('{'))
        return std::nullopt;
    // Spans of the values to replace, in text order, with their new text.
    QList<std::tuple<qsizetype, qsizetype, QByteArray>> replaced;
    while (!scan.peek('}')) {
        const std::optional<QByteArray> name = scan.string();
        if (!name || !scan.take(':'))
            return std::nullopt;
        scan.skipBlanks();
        const qsizetype start = scan.pos;
        if (!scan.value())
            return std::nullopt;
        // Each key may stand only once in `values`: a second pair would add the same span again,
        // while the copying below needs spans that move forward.
        for (const auto &[key, text] : values)
            if (*name == key.toUtf8())
                replaced.append({start, scan.pos, text});
        if (!scan.take(',') && !scan.peek('}'))
            return std::nullopt;
    }
    // Copies the gap before each span, then the new text. For {"a":1,"b":2} with b set to 30, that
    // is everything up to the 2, then 30, then the closing brace. With nothing to replace, the
    // input comes back unchanged.
    QByteArray out;
    qsizetype from = 0;
    for (const auto &[start, end, text] : replaced) {
        out += objectText.mid(from, start - from) + text;
        from = end;
    }
    return out + objectText.mid(from);
}

} // namespace OrderPayloads

} // namespace velmora::pos
