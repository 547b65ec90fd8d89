#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <optional>

// Number forms of the printed documents.

inline const QString kAzn = QStringLiteral(" AZN");

// The value rounded to whole hundredths (halves away from zero), so that
// what prints is the rounded value and never "-0.00".
inline double roundedToCents(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e13)
        return value;
    const double rounded = std::round(value * 100.0) / 100.0;
    return rounded == 0.0 ? 0.0 : rounded; // no negative zero
}

// Two decimals, no currency.
inline QString printMoney(double amount)
{
    return QString::number(roundedToCents(amount), 'f', 2);
}

// A whole number when there is no fraction, else two decimals.
inline QString printQuantity(double qty)
{
    qty = roundedToCents(qty);
    if (std::isfinite(qty) && qty == std::floor(qty) && std::fabs(qty) < 1e15)
        return QString::number(qint64(qty));
    return QString::number(qty, 'f', 2);
}

// A stored JSON value as text: absent or null gives none, a string itself,
// anything else its text form.
inline std::optional<QString> jsonText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromUtf8(
            value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}
