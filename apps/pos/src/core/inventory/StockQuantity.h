#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <compare>
#include <optional>

namespace velmora::pos {

// An amount of an item's unit in whole thousandths. Stock levels, thresholds
// and counts are compared and subtracted exactly: with doubles a count of 7.1
// against a listed 10.2 would send -3.0999999999999996, and 1.005 would show
// as 1.00. A number or text from the server is rounded to the nearest
// thousandth (half away from zero) from its shortest decimal form, so binary
// error never decides the rounding. Amounts beyond a trillion units, which no
// stock reaches, are unreadable.
class StockQuantity
{
public:
    static constexpr qint64 kMaxThousandths = 1'000'000'000'000'000; // a trillion units

    constexpr StockQuantity() = default;
    static constexpr StockQuantity fromThousandths(qint64 value) { return StockQuantity(value); }
    static constexpr StockQuantity units(qint64 whole) { return StockQuantity(whole * 1000); }

    // A number as the server sends it; none when not finite or out of range.
    static std::optional<StockQuantity> fromDouble(double value);
    // A decimal text with "." as the server sends it ("12.5", "-3", "1e2");
    // none for anything else ("12,5", "", "abc").
    static std::optional<StockQuantity> fromServerText(const QString &text);
    // The lenient reading of a server field: a number, or a decimal text with
    // "."; anything else (absent, null, "2,5", an object) reads 0.
    static StockQuantity fromJson(const QJsonValue &value);
    // What a person typed: digits with at most one "." or "," and at most three
    // decimals, no sign, no blanks; none otherwise (a lone separator too).
    static std::optional<StockQuantity> fromInput(const QString &text);

    constexpr qint64 thousandths() const { return m_thousandths; }
    double toDouble() const { return double(m_thousandths) / 1000.0; }
    constexpr bool isWhole() const { return m_thousandths % 1000 == 0; }

    // As a JSON number written from the thousandths, always with a fraction:
    // "7.0", "-3.1", "0.005".
    QByteArray jsonNumber() const;
    // As the screens show it: no decimals when whole, else two, rounded half
    // away from zero (1.005 shows 1.01); never "-0.00".
    QString display() const;
    // The text an input starts with: all the decimals it has, "." as separator.
    QString inputText() const;

    friend constexpr StockQuantity operator+(StockQuantity a, StockQuantity b)
    {
        return StockQuantity(a.m_thousandths + b.m_thousandths);
    }
    friend constexpr StockQuantity operator-(StockQuantity a, StockQuantity b)
    {
        return StockQuantity(a.m_thousandths - b.m_thousandths);
    }
    friend constexpr auto operator<=>(StockQuantity, StockQuantity) = default;
    friend constexpr bool operator==(StockQuantity, StockQuantity) = default;

private:
    constexpr explicit StockQuantity(qint64 thousandths)
        : m_thousandths(thousandths)
    {
    }

    qint64 m_thousandths = 0;
};

} // namespace velmora::pos
