#pragma once

#include <QList>
#include <QString>

#include <optional>

// One component of a combo: a product id and how many of it the combo holds.
struct CartComboComponent
{
    QString productId;
    int quantity = 1;

    bool operator==(const CartComboComponent &) const = default;
};

// What the cart reads of a stored combo. `components` is the combo's parsed
// component list, in stored order.
struct CartCombo
{
    QString id;
    QString tenantId;
    std::optional<QString> categoryId;
    QString name;
    std::optional<QString> description;
    std::optional<QString> imageUrl;
    double price = 0.0;
    QList<CartComboComponent> components;
};
