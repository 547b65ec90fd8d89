#include "core/utils/NaturalCompare.h"

#include <QList>
#include <QStringView>

#include <optional>

namespace velmora::pos {

namespace {
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Longest runs of ASCII digits or of other characters. A surrogate pair is one
// character; neither of its halves is a digit, so a pair never splits.
QList<QStringView> chunksOf(QStringView text)
{
    QList<QStringView> chunks;
    qsizetype start = 0;
    for (qsizetype i = 1; i <= text.size(); ++i) {
        if (i == text.size() || isAsciiDigit(text[i]) != isAsciiDigit(text[start])) {
            chunks.append(text.mid(start, i - start));
            start = i;
        }
    }
    return chunks;
}

// The chunk's value when it is a digit run that fits a signed 64-bit integer;
// a longer run counts as a text chunk.
std::optional<qint64> numberOf(QStringView chunk)
{
    if (chunk.isEmpty() || !isAsciiDigit(chunk[0]))
        return std::nullopt;
    bool ok = false;
    const qint64 value = chunk.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}
} // namespace

int naturalCompare(const QString &a, const QString &b)
{
    const QString lowerA = a.toLower();
    const QString lowerB = b.toLower();
    const QList<QStringView> chunksA = chunksOf(lowerA);
    const QList<QStringView> chunksB = chunksOf(lowerB);
    const qsizetype common = std::min(chunksA.size(), chunksB.size());
    for (qsizetype i = 0; i < common; ++i) {
        const std::optional<qint64> numberA = numberOf(chunksA[i]);
        const std::optional<qint64> numberB = numberOf(chunksB[i]);
        if (numberA && numberB) {
            if (*numberA != *numberB)
                return *numberA < *numberB ? -1 : 1;
            continue;
        }
        if (numberA)
            return -1;
        if (numberB)
            return 1;
        // Plain UTF-16 code unit order, no locale.
        const int byUnits = sign(QStringView(chunksA[i]).compare(chunksB[i], Qt::CaseSensitive));
        if (byUnits != 0)
            return byUnits;
    }
    return sign(static_cast<int>(chunksA.size() - chunksB.size()));
}

} // namespace velmora::pos
