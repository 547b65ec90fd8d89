#pragma once

#include "platform/result/Result.h"
#include "core/staff/StaffMember.h"
#include "core/staff/StaffRole.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class NfcEnrollmentStore;
class StaffCredentialsCache;

// What a staff edit sends. Texts are sent as the repository describes, not as
// typed.
struct StaffAccountForm
{
    QString fullName;
    QString email;
    // A new account's password, sent unchanged; on an update an empty one is
    // not sent, so the account keeps its password.
    QString password;
    QString role = QStringLiteral("CASHIER");
    // Four digits; an empty PIN is not sent (an update keeps the old one).
    QString pin;
    bool canAcceptPayment = true;
};

// The tenant's staff accounts on the server ("/hr/employees"). Holds nothing
// between calls; the terminal keeps no copy of the list.
//
// The writes check the signed-in writer's rank first (mayWriteStaffAccount)
// and refuse without sending anything when it is not enough. An update that
// sets a PIN forgets the member's offline sign-in record before it is sent (a
// change whose answer was lost may still have been made), and once the server
// took it the member's staff cards here take the new PIN. A deletion, once
// made, forgets the record and unlinks the cards.
class StaffRepository
{
public:
    // What the writes need beside the server. Without a writer role every
    // write is refused; without the cache or the card links they are left alone.
    struct Neighbours
    {
        // The signed-in staff member's role ("" when nobody is signed in).
        std::function<QString()> writerRole;
        StaffCredentialsCache *credentials = nullptr;
        NfcEnrollmentStore *cards = nullptr;
    };

    // Reads only: every write is refused.
    explicit StaffRepository(velmora::platform::ApiClient &api);
    StaffRepository(velmora::platform::ApiClient &api, Neighbours neighbours);

    // The staff in the server's order. The answer is a list, or an object
    // whose "data" is one; elements that are not objects are left out. A
    // failed request, an answer of neither form or a member that cannot be
    // read reaches the caller as an exception.
    QCoro::Task<QList<StaffMember>> list();

    // POST "/hr/employees": the name trimmed, the e-mail trimmed and in lower
    // case, the password, the role, the PIN when not empty, the permission.
    QCoro::Task<velmora::platform::Result<StaffMember>> create(StaffAccountForm form);
    // PATCH "/hr/employees/<id>" of `member` with the same keys (the password
    // and the PIN only when not empty). The rank check reads the member's
    // present role.
    QCoro::Task<velmora::platform::Result<StaffMember>> update(StaffMember member,
                                                               StaffAccountForm form);
    // DELETE "/hr/employees/<id>". The server refuses deleting the last owner
    // or one's own account; its message is the failure's.
    QCoro::Task<velmora::platform::Result<>> remove(StaffMember member);

    // One line for a failure of these calls: the server's "message" (a text,
    // or the first of a list), else a text for 401, 403 and 409, else the
    // failure's own friendly text.
    static QString friendlyError(const std::exception &error);

private:
    velmora::platform::Failure failureOf(const std::exception &error) const;
    std::optional<velmora::platform::Failure>
    refusalOf(const std::optional<QString> &presentRole,
              const std::optional<QString> &newRole) const;
    QCoro::Task<> forgetOfflineSignIn(QString staffId);
    // The member's staff cards here take the new PIN, or are unlinked (none).
    QCoro::Task<> updateCards(QString staffId, std::optional<QString> newPin);

    velmora::platform::ApiClient &m_api;
    Neighbours m_neighbours;
};

// The staff `list` gives, or none when it fails: a picker then still opens
// with what it holds.
QCoro::Task<QList<StaffMember>> staffOrNone(std::function<QCoro::Task<QList<StaffMember>>()> list);

} // namespace velmora::pos
