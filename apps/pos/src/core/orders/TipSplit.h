#pragma once

#include <QJsonObject>
#include <QString>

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
