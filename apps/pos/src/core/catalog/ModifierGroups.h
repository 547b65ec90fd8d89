#pragma once

#include "core/cart/models/ModifierSelection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::pos {

// One option of a modifier group as the modifier picker reads it.
struct ModifierOption
{
    QString id;
    QString name;
    double price = 0.0;
    bool isDefault = false;

    friend bool operator==(const ModifierOption &, const ModifierOption &) = default;
};

// One modifier group of a product (the grouped form the master-data pull
// stores in products.modifiers_json, see core/sync/ModifiersGrouped.h).
struct ModifierGroup
{
    QString id;
    QString name;
    bool required = false;
    bool multiSelect = false;
    QList<ModifierOption> options;

    // The group's first option with that id, or null.
    const ModifierOption *option(const QString &optionId) const;

    friend bool operator==(const ModifierGroup &, const ModifierGroup &) = default;
};

// The groups of a stored modifiers text, in their stored order. The reading is
// strict: a text that is not a JSON list of group objects, or any value of the
// wrong kind (a price written as text, "required" as text, an id as a number),
// gives no groups at all rather than a half-read menu. Absent and null values
// take their defaults (empty text, false, 0, no options); the group id and
// name fall back to "id" and "name".
QList<ModifierGroup> parseModifierGroups(const QString &modifiersJson);

// What is chosen in the modifier picker: per group id, the chosen option ids in
// the order they were chosen. Groups with the same id share one choice.
class ModifierChoice
{
public:
    ModifierChoice() = default;
    // The opening choice: a group's default options (all of them when it is
    // multi-select, else the first), else the first option of a required
    // single-select group, else nothing.
    explicit ModifierChoice(QList<ModifierGroup> groups);

    const QList<ModifierGroup> &groups() const { return m_groups; }
    QStringList chosen(const QString &groupId) const { return m_chosen.value(groupId); }
    bool isChosen(const QString &groupId, const QString &optionId) const;

    // A multi-select group adds or removes the option; any other group takes
    // exactly this option (so its choice can change but not be emptied).
    void toggle(const ModifierGroup &group, const QString &optionId);

    // Every required group has at least one chosen option.
    bool isValid() const;
    // What the chosen options add to the unit price.
    double extraPrice() const;
    // The chosen options, groups in order and each group's in the order chosen;
    // an id no option of the group has is left out.
    QList<ModifierSelection> selections() const;

private:
    QList<ModifierGroup> m_groups;
    QHash<QString, QStringList> m_chosen;
};

} // namespace velmora::pos
