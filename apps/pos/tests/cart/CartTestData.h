/*
 * Builds products and modifier lists for the cart tests, with fixed values for what a test does
 * not choose.
 */
#pragma once

#include "core/cart/models/CartItem.h"

#include <QList>

// Money is never rounded inside the cart: compare with a tight tolerance.
inline constexpr double kMoneyTolerance = 1e-9;

// Without a name the id is used, so "extra" is also called "extra".
inline CartProduct makeProduct(const QString &id, double price, double vatRate = 0.0,
                               const QString &name = QString())
{
    return CartProduct{
            .id = id,
            .tenantId = QStringLiteral("tenant-1"),
            .categoryId = QStringLiteral("cat-1"),
            .name = name.isEmpty() ? id : name,
            .price = price,
            .vatRate = vatRate,
    };
}

inline QList<ModifierSelection> modifiersPriced(const QList<double> &prices)
{
    // Ids count from 0, so equal prices give equal lists.
    QList<ModifierSelection> list;
    for (int i = 0; i < prices.size(); ++i)
        list.append({QStringLiteral("mod-%1").arg(i), QStringLiteral("Modifier %1").arg(i),
                     prices.at(i)});
    return list;
}
