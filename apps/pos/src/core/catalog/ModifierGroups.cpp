/*
 * Reads a stored modifiers text into groups and keeps track of which options are chosen from them.
 * The small readers throw WrongKind when a value has the wrong kind, and parseModifierGroups is
 * the one place that catches it, so a single bad field drops the entire text. ModifierChoice takes
 * the groups, derives the opening choice in its constructor, and afterwards toggle changes only
 * the id lists in m_chosen. Validity, selections and extra price are worked out anew from the
 * groups and those lists on each call, so nothing needs refreshing after a toggle.
 */
#include "core/catalog/ModifierGroups.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace velmora::pos {

namespace {

// A value that is not of the kind a field must have ends the whole reading.
struct WrongKind
{
};

// QJsonObject::value gives Undefined for an absent key and Null for a JSON null. Both count as
// missing, so the readers below give a default for them instead of throwing.
bool isMissing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

QString text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isMissing(value))
        return {};
    if (!value.isString())
        throw WrongKind{};
    return value.toString();
}

// The text under `key`, or under `fallback` when `key` is absent or null.
QString textOr(const QJsonObject &object, const QString &key, const QString &fallback)
{
    // Only a missing `key` leads to `fallback`: an empty text under `key` is kept, and a value of
    // the wrong kind throws even if `fallback` holds a good text, as with {"groupId": 5, "id":
    // "a"}.
    return isMissing(object.value(key)) ? text(object, fallback) : text(object, key);
}

bool flag(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isMissing(value))
        return false;
    if (!value.isBool())
        throw WrongKind{};
    return value.toBool();
}

double number(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isMissing(value))
        return 0.0;
    if (!value.isDouble())
        throw WrongKind{};
    return value.toDouble();
}

QJsonObject objectOf(const QJsonValue &value)
{
    if (!value.isObject())
        throw WrongKind{};
    return value.toObject();
}

ModifierOption readOption(const QJsonObject &json)
{
    ModifierOption option;
    option.id = text(json, QStringLiteral("id"));
    option.name = text(json, QStringLiteral("name"));
    option.price = number(json, QStringLiteral("price"));
    // Only the JSON value true marks a default; other kinds are ignored.
    option.isDefault = json.value(QStringLiteral("isDefault")) == QJsonValue(true);
    return option;
}

ModifierGroup readGroup(const QJsonObject &json)
{
    ModifierGroup group;
    group.id = textOr(json, QStringLiteral("groupId"), QStringLiteral("id"));
    group.name = textOr(json, QStringLiteral("groupName"), QStringLiteral("name"));
    group.required = flag(json, QStringLiteral("required"));
    group.multiSelect = flag(json, QStringLiteral("multiSelect"));
    const QJsonValue options = json.value(QStringLiteral("options"));
    if (!isMissing(options)) {
        if (!options.isArray())
            throw WrongKind{};
        // A null is forgiven for a field but not for an entry: [null] reaches objectOf, which
        // throws.
        for (const QJsonValue &entry : options.toArray())
            group.options.append(readOption(objectOf(entry)));
    }
    return group;
}

} // namespace

// The pointer leads into this group's own `options`, so it holds only while that list is neither
// changed nor destroyed.
const ModifierOption *ModifierGroup::option(const QString &optionId) const
{
    for (const ModifierOption &candidate : options)
        if (candidate.id == optionId)
            return &candidate;
    return nullptr;
}

QList<ModifierGroup> parseModifierGroups(const QString &modifiersJson)
{
    if (modifiersJson.isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(modifiersJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<ModifierGroup> groups;
    try {
        for (const QJsonValue &entry : document.array())
            groups.append(readGroup(objectOf(entry)));
    } catch (const WrongKind &) {
        // Groups read before the bad value are dropped with it. The caller gets the same empty
        // list as for a valid [].
        return {};
    }
    return groups;
}

ModifierChoice::ModifierChoice(QList<ModifierGroup> groups)
    : m_groups(std::move(groups))
{
    // Walks m_groups because the parameter has already been moved from.
    for (const ModifierGroup &group : m_groups) {
        QStringList defaults;
        for (const ModifierOption &option : group.options)
            if (option.isDefault)
                defaults.append(option.id);
        QStringList initial;
        // With defaults a and b, a multi-select group opens with both and any other with a alone.
        // A required multi-select group without defaults opens empty, so isValid stays false until
        // something is toggled.
        if (!defaults.isEmpty())
            initial = group.multiSelect ? defaults : QStringList{defaults.first()};
        else if (group.required && !group.multiSelect && !group.options.isEmpty())
            initial = QStringList{group.options.first().id};
        m_chosen.insert(group.id, initial);
    }
}

bool ModifierChoice::isChosen(const QString &groupId, const QString &optionId) const
{
    return m_chosen.value(groupId).contains(optionId);
}

void ModifierChoice::toggle(const ModifierGroup &group, const QString &optionId)
{
    // operator[] creates an empty list for a group id not seen before, while the const readers use
    // value(), which leaves m_chosen as it is.
    QStringList &chosen = m_chosen[group.id];
    if (!group.multiSelect)
        chosen = QStringList{optionId};
    else if (chosen.contains(optionId))
        chosen.removeAll(optionId);
    else
        chosen.append(optionId);
}

bool ModifierChoice::isValid() const
{
    for (const ModifierGroup &group : m_groups)
        if (group.required && m_chosen.value(group.id).isEmpty())
            return false;
    return true;
}

double ModifierChoice::extraPrice() const
{
    double extra = 0.0;
    // Summing over selections() keeps the price in step with the listed options: an id that
    // matches no option adds to neither.
    for (const ModifierSelection &selection : selections())
        extra += selection.price;
    return extra;
}

QList<ModifierSelection> ModifierChoice::selections() const
{
    QList<ModifierSelection> list;
    for (const ModifierGroup &group : m_groups)
        for (const QString &id : m_chosen.value(group.id))
            if (const ModifierOption *option = group.option(id))
                list.append(ModifierSelection{option->id, option->name, option->price});
    return list;
}

} // namespace velmora::pos
