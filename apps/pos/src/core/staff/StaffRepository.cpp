#include "StaffRepository.h"

// Placeholder until the staff list lands.
StaffMember StaffMember::fromJson(const QJsonObject &json)
{
    StaffMember member;
    member.id = json.value(QStringLiteral("id")).toString();
    member.fullName = json.value(QStringLiteral("fullName")).toString();
    return member;
}

StaffRole StaffRole::byCode(const QString &code)
{
    return {code, code};
}

StaffRepository &StaffRepository::instance()
{
    static StaffRepository repository;
    return repository;
}

QCoro::Task<QList<StaffMember>> StaffRepository::list()
{
    co_return {};
}
