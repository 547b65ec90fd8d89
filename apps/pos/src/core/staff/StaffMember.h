#pragma once

#include <QJsonObject>
#include <QString>

namespace velmora::pos {

// One staff account of the tenant as the server describes it. The terminal
// never holds a member's PIN: a "pin" in an answer is not read.
struct StaffMember
{
    QString id;
    QString fullName;
    QString email;
    QString role = QStringLiteral("CASHIER");
    bool isActive = true;
    // May confirm cash and card payments alone; otherwise a manager is called.
    bool canAcceptPayment = true;

    // "id" (a text, required); the name from "fullName", else "name", else "";
    // "email" (""); "role" ("CASHIER"); "isActive" and "canAcceptPayment"
    // (true). A key that is absent or null takes its default; one of another
    // JSON kind (a number id, the text "true") throws DataFormatError, which
    // fails the whole call that read it. Other keys are ignored.
    static StaffMember fromJson(const QJsonObject &json);

    friend bool operator==(const StaffMember &, const StaffMember &) = default;
};

} // namespace velmora::pos
