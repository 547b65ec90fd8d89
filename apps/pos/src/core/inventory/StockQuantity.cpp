#include "core/inventory/StockQuantity.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// Digits, an optional fraction and exponent, as the shortest form of a double
// or a server's decimal text writes them.
std::optional<StockQuantity> quantityOfDecimal(const QByteArray &text)
{
    static const QRegularExpression shape(
            QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d{1,4}))?$"));
    const QRegularExpressionMatch match = shape.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return std::nullopt;
    const QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // The digits as one integer and the power of ten that places its point.
    QString digits = whole + fraction;
    int exponent =
            -int(fraction.size()) + (match.captured(4).isEmpty() ? 0 : match.captured(4).toInt());
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // Thousandths: shift the point three places right.
    exponent += 3;
    qint64 magnitude = 0;
    if (exponent >= 0) {
        if (digits.size() + exponent > 18)
            return digits.count(QLatin1Char('0')) == digits.size() ? std::optional(StockQuantity())
                                                                   : std::nullopt;
        magnitude = (digits + QString(exponent, QLatin1Char('0'))).toLongLong();
    } else {
        const qsizetype cut = digits.size() + exponent; // digits kept before the point
        const QString kept = cut > 0 ? digits.left(cut) : QString();
        const QString dropped =
                cut > 0 ? digits.mid(cut) : QString(-cut, QLatin1Char('0')) + digits;
        if (kept.size() > 18)
            return std::nullopt;
        magnitude = kept.isEmpty() ? 0 : kept.toLongLong();
        // Half away from zero: the first dropped digit decides.
        if (!dropped.isEmpty() && dropped.at(0) >= QLatin1Char('5'))
            ++magnitude;
    }
    if (magnitude > StockQuantity::kMaxThousandths)
        return std::nullopt;
    return StockQuantity::fromThousandths(match.captured(1) == QLatin1String("-") ? -magnitude
                                                                                  : magnitude);
}

} // namespace

std::optional<StockQuantity> StockQuantity::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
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
