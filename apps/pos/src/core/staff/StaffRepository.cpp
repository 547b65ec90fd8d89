/*
 * Lists, creates, changes and deletes staff accounts on the server and keeps this terminal's
 * sign-in data in step with them. Each write first asks refusalOf, then sends its request and
 * returns a failure as a value, while `list` lets exceptions through to its caller. A new PIN or a
 * deletion also drops the member's offline sign-in record and updates the linked cards. The
 * neighbours that do this are optional, and a missing one skips its step.
 */
#include "core/staff/StaffRepository.h"

#include "platform/api/ApiAnswer.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/staff/StaffRanks.h"
#include "platform/i18n/keys/mod.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <stdexcept>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcStaff, "velmora.staff")

namespace {

const QString kStaffPath = QStringLiteral("/hr/employees");

// A create or update the server answered without an account: its message is
// what the screens show.
class StaffAnswerError : public std::runtime_error
{
public:
    // The base class keeps the text as UTF-8 for the log; m_message keeps the QString that
    // friendlyError hands to the screens.
    explicit StaffAnswerError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The body of a create or update, its keys in the order the server documents.
// The PIN and, on an update, the password go only when given.
QJsonObject accountBody(const StaffAccountForm &form, bool creating)
{
    QJsonObject body;
    // Name, e-mail, role and the payment right go into every body, also when only the PIN is new,
    // so the form must arrive filled with the member's present values.
    body.insert(QStringLiteral("fullName"), form.fullName.trimmed());
    body.insert(QStringLiteral("email"), form.email.trimmed().toLower());
    // An empty password is still sent on a create; on an update it means unchanged, and the key is
    // left out.
    if (creating || !form.password.isEmpty())
        body.insert(QStringLiteral("password"), form.password);
    body.insert(QStringLiteral("role"), form.role);
    if (!form.pin.isEmpty())
        body.insert(QStringLiteral("pin"), form.pin);
    body.insert(QStringLiteral("canAcceptPayment"), form.canAcceptPayment);
    return body;
}

// The account of a create or update answer: "data" when present and not
// null, else the body itself; it must be an object.
StaffMember accountOf(const QJsonValue &answer, const QString &missing)
{
    // Both {"data":{"id":"5"}} and {"id":"5"} give member 5, and a null "data" falls back to the
    // body. A "data" that holds a list is taken as the account and then fails the object check.
    QJsonValue account = answer;
    if (answer.isObject()) {
        const QJsonValue data = answer.toObject().value(QLatin1String("data"));
        if (!data.isUndefined() && !data.isNull())
            account = data;
    }
    if (!account.isObject())
        throw StaffAnswerError(missing);
    return StaffMember::fromJson(account.toObject());
}

} // namespace

StaffRepository::StaffRepository(ApiClient &api)
    : StaffRepository(api, Neighbours{})
{
}

StaffRepository::StaffRepository(ApiClient &api, Neighbours neighbours)
    : m_api(api)
    , m_neighbours(std::move(neighbours))
{
}

QCoro::Task<QList<StaffMember>> StaffRepository::list()
{
    const QJsonValue answer = co_await m_api.get(kStaffPath);
    QJsonArray rows;
    if (answer.isArray())
        rows = answer.toArray();
    else if (answer.isObject() && answer.toObject().value(QStringLiteral("data")).isArray())
        rows = answer.toObject().value(QStringLiteral("data")).toArray();
    else
        throw DataFormatError(
                "the staff list is neither a list nor an object with a \"data\" list");
    QList<StaffMember> staff;
    // A row that is no object is skipped, but an object that fromJson rejects throws and fails the
    // whole list.
    for (const QJsonValue &row : rows)
        if (row.isObject())
            staff << StaffMember::fromJson(row.toObject());
    co_return staff;
}

QCoro::Task<Result<StaffMember>> StaffRepository::create(StaffAccountForm form)
{
    if (const std::optional<Failure> refused = refusalOf(std::nullopt, form.role))
        co_return *refused;
    try {
        const QJsonValue answer =
                co_await m_api.post(kStaffPath, accountBody(form, true), {.idempotent = true});
        // Read inside the try, so a request that succeeded but brought no usable account also
        // comes back as a Failure.
        co_return accountOf(answer, QStringLiteral("Server cavabında istifadəçi məlumatı yoxdur"));
    } catch (const std::exception &error) {
        qCWarning(lcStaff) << "staff account not created:" << error.what();
        co_return failureOf(error);
    }
}

QCoro::Task<Result<StaffMember>> StaffRepository::update(StaffMember member, StaffAccountForm form)
{
    // Both the role the member has and the one the form gives must be within the writer's rank, so
    // nobody can raise an account above their own.
    if (const std::optional<Failure> refused = refusalOf(member.role, form.role))
        co_return *refused;
    // Settled before the offline record is dropped or anything is sent, so an id that does not fit
    // into a path changes nothing.
    const std::optional<QString> segment = apiPathSegment(member.id);
    if (!segment)
        co_return failureOf(DataFormatError("staff account: the id cannot be sent"));
    // A new PIN may be taken even when its answer never comes back (lost on
    // the way, or this program killed meanwhile): the old one stops opening
    // this terminal offline before the change is sent.
    if (!form.pin.isEmpty())
        co_await forgetOfflineSignIn(member.id);
    StaffMember updated;
    try {
        const QJsonValue answer =
                co_await m_api.patch(kStaffPath + QLatin1Char('/') + *segment,
                                     accountBody(form, false), {.idempotent = true});
        updated = accountOf(answer, QStringLiteral("Yeniləmə uğursuz"));
    } catch (const std::exception &error) {
        qCWarning(lcStaff) << "staff account not changed:" << error.what();
        co_return failureOf(error);
    }
    // Only after the server's answer: cards relinked earlier would hold a PIN that the server may
    // have refused.
    if (!form.pin.isEmpty())
        co_await updateCards(member.id, form.pin);
    co_return updated;
}

QCoro::Task<Result<>> StaffRepository::remove(StaffMember member)
{
    if (const std::optional<Failure> refused = refusalOf(member.role, std::nullopt))
        co_return *refused;
    const std::optional<QString> segment = apiPathSegment(member.id);
    if (!segment)
        co_return failureOf(DataFormatError("staff account: the id cannot be sent"));
    try {
        co_await m_api.del(kStaffPath + QLatin1Char('/') + *segment, {}, {.idempotent = true});
    } catch (const std::exception &error) {
        qCWarning(lcStaff) << "staff account not deleted:" << error.what();
        co_return failureOf(error);
    }
    // Comes after the request, so a refused deletion leaves the offline record and the cards as
    // they were. Store failures in these two steps are only logged, and the deletion still counts
    // as done.
    co_await forgetOfflineSignIn(member.id);
    co_await updateCards(member.id, std::nullopt);
    co_return Result<>{};
}

QString StaffRepository::friendlyError(const std::exception &error)
{
    // The most specific text wins: first the message made in this file, then the server's own,
    // then a fixed one for the status, and last the general one.
    if (const auto *answer = dynamic_cast<const StaffAnswerError *>(&error))
        return answer->message();
    if (const auto *api = dynamic_cast<const ApiException *>(&error)) {
        if (api->status()) {
            // A 409 whose body carries a message shows that message; the fixed texts below serve
            // only answers without one.
            if (const std::optional<QString> message = serverMessageOf(api->body()))
                return *message;
            switch (*api->status()) {
            case 401: return QStringLiteral("Səlahiyyət yoxdur");
            case 403: return QStringLiteral("Bu əməliyyat üçün Menecer/Admin icazəsi lazımdır");
            case 409: return QStringLiteral("Bu e-mail artıq qeydiyyatdadır");
            default: break;
            }
        }
    }
    return friendlyMessageOf(error);
}

Failure StaffRepository::failureOf(const std::exception &error) const
{
    return Failure{failureKindOf(error), friendlyError(error)};
}

std::optional<Failure> StaffRepository::refusalOf(const std::optional<QString> &presentRole,
                                                  const std::optional<QString> &newRole) const
{
    // Without a writerRole function the role is empty, which has no rank, so every write is
    // refused before a request is made.
    const QString writer = m_neighbours.writerRole ? m_neighbours.writerRole() : QString();
    if (mayWriteStaffAccount(writer, presentRole, newRole))
        return std::nullopt;
    qCInfo(lcStaff) << "staff write refused here: the writer's role" << writer
                    << "ranks below the account's";
    return Failure{FailureKind::refused, t(tr::modStaffErrNotAllowed)};
}

// A failure of these two is logged, not reported as a failed save: the server
// changed the account (or may have).
QCoro::Task<> StaffRepository::forgetOfflineSignIn(QString staffId)
{
    if (!m_neighbours.credentials)
        co_return;
    try {
        co_await m_neighbours.credentials->forget(staffId);
    } catch (const std::exception &error) {
        qCWarning(lcStaff) << "the offline sign-in record of a changed member stayed:"
                           << error.what();
    }
}

QCoro::Task<> StaffRepository::updateCards(QString staffId, std::optional<QString> newPin)
{
    if (!m_neighbours.cards)
        co_return;
    try {
        const QMap<QString, QString> links = co_await m_neighbours.cards->allStaffLinks();
        // `links` is a local copy of the map, so changing the store inside the loop does not
        // disturb the iterators.
        for (auto link = links.constBegin(); link != links.constEnd(); ++link) {
            if (link.value() != staffId)
                continue;
            // With a new PIN every card of the member is linked again with it; without one, as
            // after a deletion, every card is unlinked.
            if (newPin)
                co_await m_neighbours.cards->linkStaff(link.key(), staffId, *newPin);
            else
                co_await m_neighbours.cards->unlinkStaff(link.key());
        }
    } catch (const std::exception &error) {
        qCWarning(lcStaff) << "the staff cards of a changed member were not updated:"
                           << error.what();
    }
}

// The function is taken by value so that it, and whatever a lambda has captured, lives in the
// coroutine frame until the list has arrived.
QCoro::Task<QList<StaffMember>> staffOrNone(std::function<QCoro::Task<QList<StaffMember>>()> list)
{
    try {
        // Awaited inside the try, because a failure of the task is thrown at the co_await. The
        // caller cannot tell a failed read from an empty staff list.
        co_return co_await list();
    } catch (const std::exception &) {
        co_return QList<StaffMember>{};
    }
}

} // namespace velmora::pos
