#pragma once

#include "core/catalog/ModifiersData.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace velmora::pos {

// What the modifier dialog holds: the fields as typed and the chosen links.
// A failed save opens the dialog again with it.
struct ModifierInput
{
    QString name;
    QString price;
    QString description;
    bool isActive = true;
    QStringList categoryIds;
    QStringList productIds;
};

// The dialog's fields for a stored modifier (none: a new one, empty).
ModifierInput modifierInputOf(const ModifierRecord &record);

// The form a save sends, or the first reason it cannot be sent, checked in
// this order: the name, the price, at least one category or product.
std::variant<ModifierForm, QString> checkModifierInput(const ModifierInput &input);

// A modifier's links and state as its row says them under the name.
QString modifierRowSubtitle(const ModifierRecord &record);

} // namespace velmora::pos
