#pragma once

#include "orders/Money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace velmora::printing {

// Number forms of the printed documents.

inline const QString kAzn = QStringLiteral(" AZN");

// What a receipt line shows: the stored line before its own discount, which
// the receipt's discount line carries with the order's, so that the lines add
// up to the subtotal (itself before the lines' discounts).
inline double receiptLineAmount(double totalAmount, double discountAmount)
{
    return totalAmount + std::max(0.0, discountAmount);
}

// The labels of the receipt's charges besides its lines.
inline const QString kServiceChargeLabel = QStringLiteral("Servis haqqı");
inline const QString kDeliveryFeeLabel = QStringLiteral("Çatdırılma");

// Two decimals, no currency: the amount rounded to cents as everywhere else
// (Money::round), so what prints is what was compared, never "-0.00".
inline QString printMoney(double amount)
{
    return velmora::orders::Money::format(amount);
}

// A whole number when there is no fraction, else two decimals (rounded to
// hundredths the way amounts are).
inline QString printQuantity(double qty)
{
    qty = velmora::orders::Money::round(qty);
    if (std::isfinite(qty) && qty == std::floor(qty) && std::fabs(qty) < 1e15)
        return QString::number(qint64(qty));
    return QString::number(qty, 'f', velmora::orders::Money::kDecimals);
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

} // namespace velmora::printing
