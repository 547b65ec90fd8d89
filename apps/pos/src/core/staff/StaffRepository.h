#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>

class ApiClient;

// One member of the tenant's staff as the tips' recipient picker lists them.
struct StaffMember
{
    QString id;
    QString fullName;
    QString role = QStringLiteral("CASHIER");
    bool isActive = true;

    // "id"; the name from "fullName", else "name", else empty; "role"
    // ("CASHIER" when absent); "isActive" (true when absent).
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

// The tenant's staff on the server (GET "/hr/employees"). Holds nothing
// between calls.
class StaffRepository
{
public:
    static StaffRepository &instance();

    explicit StaffRepository(ApiClient &api)
        : m_api(api)
    {
    }

    // The staff in the server's order. The answer is a list, or an object
    // whose "data" is one; elements that are not objects are left out. A
    // failed request or an answer of neither form reaches the caller as an
    // exception.
    QCoro::Task<QList<StaffMember>> list();

private:
    ApiClient &m_api;
};

// The staff `list` gives, or none when it fails: a picker then still opens
// with what it holds.
QCoro::Task<QList<StaffMember>> staffOrNone(std::function<QCoro::Task<QList<StaffMember>>()> list);
