#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoroTask>

// One member of the tenant's staff as the tips' recipient picker lists them.
struct StaffMember
{
    QString id;
    QString fullName;
    QString role = QStringLiteral("CASHIER");
    bool isActive = true;

    static StaffMember fromJson(const QJsonObject &json);
};

// The fixed role catalogue.
struct StaffRole
{
    QString code;
    QString label;

    // The entry whose code is exactly `code`, else the manager's.
    static StaffRole byCode(const QString &code);
};

// The tenant's staff on the server (GET "/hr/employees").
class StaffRepository
{
public:
    static StaffRepository &instance();
    // A failed request reaches the caller as an exception.
    QCoro::Task<QList<StaffMember>> list();
};
