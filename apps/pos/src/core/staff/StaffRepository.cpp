#include "StaffRepository.h"

#include "core/api/ApiClient.h"

#include <QJsonArray>

#include <array>

namespace {

struct RoleEntry
{
    const char *code;
    const char *label;
};

// The manager's entry first: it stands for every code the catalogue lacks.
constexpr std::array<RoleEntry, 5> kRoles{{
        {"MANAGER", "Menecer"},
        {"CASHIER", "Kassir"},
        {"WAITER", "Ofisiant"},
        {"KITCHEN", "Mətbəx"},
        {"RECEPTION", "Resepşn"},
}};

StaffRole roleOf(const RoleEntry &entry)
{
    return {QString::fromUtf8(entry.code), QString::fromUtf8(entry.label)};
}

} // namespace

StaffMember StaffMember::fromJson(const QJsonObject &json)
{
    StaffMember member;
    member.id = json.value(QStringLiteral("id")).toString();
    const QJsonValue fullName = json.value(QStringLiteral("fullName"));
    const QJsonValue name = json.value(QStringLiteral("name"));
    if (fullName.isString())
        member.fullName = fullName.toString();
    else if (name.isString())
        member.fullName = name.toString();
    const QJsonValue role = json.value(QStringLiteral("role"));
    if (role.isString())
        member.role = role.toString();
    const QJsonValue active = json.value(QStringLiteral("isActive"));
    if (active.isBool())
        member.isActive = active.toBool();
    return member;
}

StaffRole StaffRole::byCode(const QString &code)
{
    for (const RoleEntry &entry : kRoles)
        if (code == QLatin1String(entry.code))
            return roleOf(entry);
    return roleOf(kRoles.front());
}

QCoro::Task<QList<StaffMember>> StaffRepository::list()
{
    const QJsonValue answer = co_await m_api.get(QStringLiteral("/hr/employees"));
    QJsonArray rows;
    if (answer.isArray())
        rows = answer.toArray();
    else if (answer.isObject() && answer.toObject().value(QStringLiteral("data")).isArray())
        rows = answer.toObject().value(QStringLiteral("data")).toArray();
    else
        throw DataFormatError(
                "the staff list is neither a list nor an object with a \"data\" list");
    QList<StaffMember> staff;
    for (const QJsonValue &row : rows)
        if (row.isObject())
            staff << StaffMember::fromJson(row.toObject());
    co_return staff;
}

QCoro::Task<QList<StaffMember>> staffOrNone(std::function<QCoro::Task<QList<StaffMember>>()> list)
{
    try {
        co_return co_await list();
    } catch (const std::exception &) {
        co_return QList<StaffMember>{};
    }
}
