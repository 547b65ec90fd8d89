/*
 * Regroups a product's modifier links into the JSON text stored with the product. One pass over
 * the links fills groups keyed by an id made from the group name; a second sorts the options of
 * each group and writes the groups in the order they first appeared. Unusable links are passed
 * over, but a field of the wrong kind throws and so costs the whole product its row in the master
 * data read.
 */
#include "core/sync/ModifiersGrouped.h"

#include "platform/api/ApiException.h"
#include "core/sync/SyncJson.h"
#include "orders/ServerNumber.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <algorithm>
#include <cmath>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

namespace {

const QString kDefaultGroupName = QStringLiteral("Əlavə");

struct Option
{
    QString id;
    QString name;
    double price = 0;
    qint64 sortOrder = 0;
    bool isDefault = false;
};

struct Group
{
    QString id;
    QString name;
    bool required = false;
    QList<Option> options;
};

// The message is UTF-8 because readList decodes it with fromUtf8 when it becomes the reason of a
// rejection.
[[noreturn]] void refuse(const QJsonObject &modifier, const QString &reason)
{
    const QJsonValue id = modifier.value(QStringLiteral("id"));
    const QString who = id.isString() ? id.toString() : QStringLiteral("(no id)");
    throw DataFormatError(
            QStringLiteral("modifier %1: %2").arg(who, reason).toUtf8().toStdString());
}

// An empty text passes; only the kind is checked.
QString requiredText(const QJsonObject &modifier, const QString &key)
{
    const QJsonValue value = modifier.value(key);
    if (!value.isString())
        refuse(modifier, QStringLiteral("\"%1\" is not text").arg(key));
    return value.toString();
}

// A JSON number, or a text holding a decimal number; anything else is 0.
double priceOf(const QJsonValue &value)
{
    return serverNumber(value).value_or(0);
}

// A missing order counts as 0, so such an option sorts after negative orders and before positive
// ones.
qint64 sortOrderOf(const QJsonObject &modifier)
{
    const QJsonValue value = modifier.value(QStringLiteral("sortOrder"));
    if (value.isNull() || value.isUndefined())
        return 0;
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::trunc(number) || std::abs(number) > 9.0e15)
        refuse(modifier, QStringLiteral("\"sortOrder\" is not a whole number"));
    return qint64(number);
}

// Expects a character that is already lower-cased. It sees one UTF-16 unit at a time, so each half
// of a surrogate pair is refused.
bool isChar(QChar c)
{
    static const QString kLetters = QStringLiteral("əüöğışç");
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || kLetters.contains(c);
}

} // namespace

// " Sous / Dip " is trimmed and lower-cased to "sous / dip"; the space, slash and space become a
// single "_", which gives "sous_dip".
QString modifierGroupId(const QString &groupName)
{
    const QString lower = groupName.trimmed().toLower();
    QString id;
    id.reserve(lower.size());
    for (const QChar c : lower) {
        const QChar out = isChar(c) ? c : QChar(u'_');
        // Applies to underscores of the name itself as well, so "a _b" gives "a_b".
        if (out == u'_' && id.endsWith(u'_'))
            continue;
        id += out;
    }
    return id;
}

std::optional<QString> buildModifiersGrouped(const QJsonValue &modifiers)
{
    if (!modifiers.isArray())
        return std::nullopt;
    // A list rather than a hash, so that the groups keep the order of their first modifier.
    QList<Group> groups;
    for (const QJsonValue &linkValue : modifiers.toArray()) {
        if (!linkValue.isObject())
            continue;
        const QJsonObject link = linkValue.toObject();
        const QJsonValue modifierValue = link.value(QStringLiteral("modifier"));
        if (!modifierValue.isObject())
            continue;
        const QJsonObject modifier = modifierValue.toObject();
        // Only an explicit false leaves the modifier out; an absent or null flag counts as active.
        if (modifier.value(QStringLiteral("isActive")) == QJsonValue(false))
            continue;

        // An absent or null name takes the default group. An empty or blank text does not: it
        // makes a group whose name and id are both empty.
        const QJsonValue groupValue = modifier.value(QStringLiteral("groupName"));
        QString groupName = kDefaultGroupName;
        if (groupValue.isString())
            groupName = groupValue.toString();
        else if (!groupValue.isNull() && !groupValue.isUndefined())
            refuse(modifier, QStringLiteral("\"groupName\" is not text"));
        groupName = groupName.trimmed();
        const QString groupId = modifierGroupId(groupName);

        const bool required = link.value(QStringLiteral("isRequired")) == QJsonValue(true);
        // Groups meet by id, not by name: "Hot Dip" and "hot-dip" both give "hot_dip", and the
        // name seen first is the one written.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group &g) { return g.id == groupId; });
        if (group == groups.end()) {
            groups.append(Group{groupId, groupName, required, {}});
            // append() may move the elements, so the old iterator is replaced by one to the new
            // last group.
            group = groups.end() - 1;
        }
        // A single required link makes the whole group required, wherever it stands in the list.
        group->required = group->required || required;

        // The group is already in the list at this point, but a throw below discards the whole
        // list, so no group is written without options.
        Option option;
        option.id = requiredText(modifier, QStringLiteral("id"));
        option.name = requiredText(modifier, QStringLiteral("name"));
        option.price = priceOf(modifier.value(QStringLiteral("price")));
        option.sortOrder = sortOrderOf(modifier);
        option.isDefault = link.value(QStringLiteral("isDefault")) == QJsonValue(true);
        group->options.append(option);
    }
    if (groups.isEmpty())
        return std::nullopt;

    SyncJson::List out;
    for (Group &group : groups) {
        std::stable_sort(
                group.options.begin(), group.options.end(),
                [](const Option &a, const Option &b) { return a.sortOrder < b.sortOrder; });
        SyncJson::List options;
        for (const Option &option : group.options) {
            SyncJson json;
            json.text(QStringLiteral("id"), option.id)
                    .text(QStringLiteral("name"), option.name)
                    .amount(QStringLiteral("price"), option.price);
            if (option.isDefault)
                json.boolean(QStringLiteral("isDefault"), true);
            options.add(json);
        }
        SyncJson json;
        json.text(QStringLiteral("groupId"), group.id)
                .text(QStringLiteral("groupName"), group.name)
                .boolean(QStringLiteral("required"), group.required)
                .boolean(QStringLiteral("multiSelect"), true)
                .list(QStringLiteral("options"), options);
        out.add(json);
    }
    return QString::fromUtf8(out.bytes());
}

} // namespace velmora::pos
