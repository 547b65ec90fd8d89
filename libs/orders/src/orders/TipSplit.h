#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace velmora::orders {

// One share of a tip: who receives it, how much, and the payment method of the
// payment that carries it.
struct TipSplit
{
    QString recipientId;
    double amount = 0;
    QString paymentMethod;

    QJsonObject toJson() const
    {
        return {{QStringLiteral("recipientId"), recipientId},
                {QStringLiteral("amount"), amount},
                {QStringLiteral("paymentMethod"), paymentMethod}};
    }
    bool operator==(const TipSplit &) const = default;
};

// The client id of the tip entry of one payment on the order `orderId` (its
// local id, also once it has a server id): "tip-<id>-<ms since 1970>". Made
// once per payment and kept across its retries, so the entry is queued once.
inline QString tipClientId(const QString &orderId,
                           const QDateTime &at = QDateTime::currentDateTimeUtc())
{
    return QStringLiteral("tip-") + orderId + QLatin1Char('-')
            + QString::number(at.toMSecsSinceEpoch());
}

} // namespace velmora::orders
