#include "core/inventory/StockQuantity.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velmora::pos {

namespace {

// Digits, an optional fraction and exponent, as the shortest form of a double
// or a server's decimal text writes them ("-12.5", "1e-07", "3."), read by
// hand: the list of thousands of items reads three of these per item.
std::optional<StockQuantity> quantityOfDecimal(QByteArrayView text)
{
    qsizetype at = 0;
    const qsizetype size = text.size();
    bool negative = false;
    if (at < size && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // Up to 19 significant digits, and where the point goes.
    char digits[20];
    int count = 0;
    int pointShift = 0; // digits after the point that were kept
    bool anyDigit = false;
    bool dropped = false; // a nonzero digit beyond what is kept (only past 19 digits)
    auto take = [&](char c, bool fraction) {
        anyDigit = true;
        if (count == 0 && c == '0') {
            if (fraction)
                ++pointShift;
            return;
        }
        if (count < 19) {
            digits[count++] = c;
            if (fraction)
                ++pointShift;
        } else {
            if (!fraction)
                --pointShift; // a whole digit not kept still counts
            dropped = dropped || c != '0';
        }
    };
    while (at < size && text[at] >= '0' && text[at] <= '9')
        take(text[at++], false);
    if (at < size && text[at] == '.') {
        ++at;
        while (at < size && text[at] >= '0' && text[at] <= '9')
            take(text[at++], true);
    }
    if (!anyDigit)
        return std::nullopt;
    int exponent = 0;
    if (at < size && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < size && (text[at] == '+' || text[at] == '-'))
            negativeExponent = text[at++] == '-';
        int length = 0;
        while (at < size && text[at] >= '0' && text[at] <= '9' && length < 5) {
            exponent = exponent * 10 + (text[at++] - '0');
            ++length;
        }
        if (length == 0)
            return std::nullopt;
        exponent = negativeExponent ? -exponent : exponent;
    }
    if (at != size)
        return std::nullopt;
    if (count == 0)
        return StockQuantity();
    // The kept digits times ten to `power` are the amount in thousandths.
    const int power = exponent - pointShift + 3;
    if (count + power > 18)
        return std::nullopt;
    qint64 magnitude = 0;
    const int whole = power >= 0 ? count : std::max(0, count + power);
    for (int i = 0; i < whole; ++i)
        magnitude = magnitude * 10 + (digits[i] - '0');
    for (int i = 0; i < power; ++i)
        magnitude *= 10;
    // Half away from zero: the first digit not kept decides.
    if (power < 0) {
        const int first = count + power; // index of the first digit dropped; may be negative
        if (first >= 0 && digits[first] >= '5')
            ++magnitude;
    }
    (void)dropped;
    if (magnitude > StockQuantity::kMaxThousandths)
        return std::nullopt;
    return StockQuantity::fromThousandths(negative ? -magnitude : magnitude);
}

} // namespace

std::optional<StockQuantity> StockQuantity::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Most amounts are a whole number of thousandths give or take binary
    // error; only those near a half need their decimal form.
    const double scaled = value * 1000.0;
    const double nearest = std::nearbyint(scaled);
    if (std::abs(scaled - nearest) < 1e-6
        && std::abs(nearest) <= double(StockQuantity::kMaxThousandths))
        return fromThousandths(qint64(nearest));
    return quantityOfDecimal(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
}

std::optional<StockQuantity> StockQuantity::fromServerText(const QString &text)
{
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    return quantityOfDecimal(text.toLatin1());
}

StockQuantity StockQuantity::fromJson(const QJsonValue &value)
{
    std::optional<StockQuantity> read;
    if (value.isDouble())
        read = fromDouble(value.toDouble());
    else if (value.isString())
        read = fromServerText(value.toString());
    return read.value_or(StockQuantity());
}

std::optional<StockQuantity> StockQuantity::fromInput(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d*)(?:[.,](\\d{0,3}))?$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString whole = match.captured(1);
    const QString fraction = match.captured(2);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    if (whole.size() > 12)
        return std::nullopt;
    const qint64 units = whole.isEmpty() ? 0 : whole.toLongLong();
    const qint64 parts =
            fraction.isEmpty() ? 0 : fraction.leftJustified(3, QLatin1Char('0')).toLongLong();
    return fromThousandths(units * 1000 + parts);
}

QByteArray StockQuantity::jsonNumber() const
{
    const qint64 magnitude = m_thousandths < 0 ? -m_thousandths : m_thousandths;
    QByteArray fraction = QByteArray::number(magnitude % 1000).rightJustified(3, '0');
    while (fraction.size() > 1 && fraction.endsWith('0'))
        fraction.chop(1);
    return (m_thousandths < 0 ? "-" : "") + QByteArray::number(magnitude / 1000) + '.' + fraction;
}

QString StockQuantity::display() const
{
    if (isWhole())
        return QString::number(m_thousandths / 1000);
    const qint64 magnitude = m_thousandths < 0 ? -m_thousandths : m_thousandths;
    const qint64 hundredths = (magnitude + 5) / 10;
    const bool negative = m_thousandths < 0 && hundredths != 0;
    return QStringLiteral("%1%2.%3")
            .arg(negative ? QStringLiteral("-") : QString())
            .arg(hundredths / 100)
            .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

QString StockQuantity::inputText() const
{
    QByteArray text = jsonNumber();
    if (text.endsWith(".0"))
        text.chop(2);
    return QString::fromLatin1(text);
}

} // namespace velmora::pos
