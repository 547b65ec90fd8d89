/*
 * Signs staff in to a terminal and out again, keeping one AuthState in m_state that setState
 * replaces and announces. Setup runs from checkBrand to loginWithEmail, which stores the server
 * session but leaves nobody signed in; a PIN then does that, online through loginWithPinAs or from
 * local records through loginOfflineAs. Secure storage holds the slug, tokens, user and last PIN
 * credential between starts, and restore and bootstrapAuthStage derive the next screen from it.
 * Anything that talks to the server on behalf of the session must run after persistSession and
 * before logout removes the tokens.
 */
#include "core/auth/AuthService.h"
#include "platform/storage/SecureStoreKeys.h"

#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "core/auth/PinCredential.h"
#include "core/auth/StaffCredentialsCache.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/i18n/keys/auth.h"
#include "platform/i18n/keys/flow.h"

#include <QJsonValue>
#include <QLoggingCategory>

#include <QCoroSignal>

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcAuth, "velmora.auth")

namespace {

// The stored form of a grant. loginOfflineAs compares against exactly these two words, so a change
// here must be made there as well.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A required text of a sign-in answer; a missing one fails the whole sign-in.
QString requiredText(const QJsonObject &object, const char *key, const char *where)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // The error names the path and not the value, for instance "sign-in answer without
    // tokens.accessToken", so tokens do not reach the log. An empty string passes, since only the
    // type is checked.
    if (!value.isString())
        throw std::runtime_error(std::string("sign-in answer without ") + where + "." + key);
    return value.toString();
}

QJsonObject requiredObject(const QJsonObject &object, const char *key)
{
    // A missing key gives an undefined value, which is not an object either, so absent, null and
    // wrongly typed parts all end in the same throw.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isObject())
        throw std::runtime_error(std::string("sign-in answer without an object \"") + key + "\"");
    return value.toObject();
}

// "fullName", else "name", else "User".
QString userNameOf(const QJsonObject &user)
{
    // The first key holding a string wins, even an empty one; null or a number moves on to the
    // next key. persistSession and the published state both use this, so the stored name and the
    // shown name agree.
    for (const char *key : {"fullName", "name"}) {
        const QJsonValue value = user.value(QLatin1String(key));
        if (value.isString())
            return value.toString();
    }
    return QStringLiteral("User");
}

// Falls back to "CASHIER" when the role is missing or not text, the same default loginOfflineAs
// uses when no role is stored.
QString roleOf(const QJsonObject &user)
{
    const QJsonValue value = user.value(QLatin1String("role"));
    return value.isString() ? value.toString() : QStringLiteral("CASHIER");
}

// The three objects of a sign-in answer: {"data": {"tenant", "user", "tokens"}},
// each checked for its required fields before anything is stored.
struct SignInAnswer
{
    QJsonObject tenant;
    QJsonObject user;
    QJsonObject tokens;

    // Throws std::runtime_error on the first thing missing. Callers run it before persistSession,
    // so a half-formed answer leaves the stored session as it was.
    static SignInAnswer from(const QJsonValue &body)
    {
        if (!body.isObject())
            throw std::runtime_error("sign-in answer is not an object");
        const QJsonObject data = requiredObject(body.toObject(), "data");
        SignInAnswer answer{requiredObject(data, "tenant"), requiredObject(data, "user"),
                            requiredObject(data, "tokens")};
        // Called for the check alone; the returned texts are dropped and read again from the
        // objects later. The later plain toString() calls on these five fields rely on it.
        requiredText(answer.tenant, "id", "tenant");
        requiredText(answer.tenant, "name", "tenant");
        requiredText(answer.user, "id", "user");
        requiredText(answer.tokens, "accessToken", "tokens");
        requiredText(answer.tokens, "refreshToken", "tokens");
        return answer;
    }
};

// Statuses taken as a verdict on the PIN itself, after which its offline records are removed. A
// refusal with another status still blocks the offline sign-in but leaves those records alone.
bool isPinRefusal(int status)
{
    return status == 400 || status == 401 || status == 403 || status == 404;
}

} // namespace

// Carries the outcome of a call that the caller may stop waiting for.
class PendingApiCall : public QObject
{
    Q_OBJECT
public:
    // Set before finished() is emitted. withDeadline reads it to tell an answer that came before
    // the wait began, whose signal nobody would have heard.
    bool done = false;
    QJsonValue value;
    // Null when the request succeeded; otherwise the exception, kept so that withDeadline can
    // throw it again in its own caller.
    std::exception_ptr error;
signals:
    // Emitted once, after either value or error has been filled in.
    void finished();
};

namespace {

// Holds its own share of `call`, so the object outlives withDeadline when that gives up first.
// Catching everything matters: with the deadline passed, nobody is left to receive an exception.
QCoro::Task<> completeInto(std::shared_ptr<PendingApiCall> call, QCoro::Task<QJsonValue> request)
{
    try {
        call->value = co_await std::move(request);
    } catch (...) {
        call->error = std::current_exception();
    }
    // The flag goes before the signal, because the signal may resume withDeadline straight away
    // and that reads the flag.
    call->done = true;
    emit call->finished();
}

// The request's answer, or absent when it took longer than `timeoutMs` in all
// (connection included). A late answer is dropped.
QCoro::Task<std::optional<QJsonValue>> withDeadline(QCoro::Task<QJsonValue> request, int timeoutMs)
{
    auto call = std::make_shared<PendingApiCall>();
    // A QCoro task starts running at once, so the request is already under way here, and dropping
    // the task object later does not cancel it.
    auto runner = completeInto(call, std::move(request));
    // A request that failed or finished without suspending has already emitted its signal; waiting
    // for it now would run the full time-out for nothing.
    if (!call->done) {
        auto wait =
                qCoro(call.get(), &PendingApiCall::finished, std::chrono::milliseconds(timeoutMs));
        const auto signalled = co_await wait;
        // Both conditions are needed: if the time-out fires but the answer has landed by the time
        // this resumes, the answer is used. With 10000 ms and an answer at 12 s, the caller gets
        // nullopt at 10 s.
        if (!signalled && !call->done)
            co_return std::nullopt;
    }
    // Failures of the request reach the caller as if it had awaited the request directly, so
    // ApiException handlers around withDeadline keep working.
    if (call->error)
        std::rethrow_exception(call->error);
    co_return call->value;
}

} // namespace

AuthService::AuthService(ApiClient &api, AppSecureStorage &storage,
                         StaffCredentialsCache &staffCache, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_storage(storage)
    , m_staffCache(staffCache)
{
    // The timer runs from construction until dispose, signed in or not; a tick with nobody signed
    // in does nothing.
    m_permissionTimer.setInterval(kPermissionRefreshMs);
    connect(&m_permissionTimer, &QTimer::timeout, this, [this] {
        if (m_state.isSignedIn()) {
            auto task = refreshPermissions(); // not awaited; bounded by its own time-outs
            Q_UNUSED(task);
        }
    });
    m_permissionTimer.start();
    // Any request made through the shared client can report a refused session, not only those sent
    // from here.
    connect(&m_api, &ApiClient::sessionRefused, this, &AuthService::onSessionRefused);
}

AuthService::~AuthService() = default;

// Marks the state expired without signing anyone out. The second test makes the first report the
// only one that emits: five requests refused in a row give one changed(). A successful
// loginWithPinAs clears the mark.
void AuthService::onSessionRefused()
{
    // Selling goes on locally; the screens ask for a PIN to get a new session.
    if (m_state.isSignedIn() && !m_state.sessionExpired) {
        qCWarning(lcAuth) << "the server refused the terminal's session; a new sign-in is needed";
        setState(m_state.copyWith({.sessionExpired = true}));
    }
}

void AuthService::dispose()
{
    // Stops new permission refreshes from starting; one already waiting for its answer still runs
    // to its end.
    m_permissionTimer.stop();
}

void AuthService::setState(AuthState next)
{
    // Stored before the signal, so a slot that reads the service's state sees the new one. The
    // signal goes out even when the new state equals the old.
    m_state = std::move(next);
    emit changed(m_state);
}

// Rebuilds the sign-in stage from storage at start and never ends signed in: a stored refresh
// token leads to the PIN step, not past it.
QCoro::Task<> AuthService::restore()
{
    setState(m_state.copyWith({.status = AuthStatus::loading}));
    try {
        const std::optional<QString> brand = co_await m_storage.read(SecureStoreKeys::kBrandSlug);
        std::optional<QString> tenantName =
                co_await m_storage.read(SecureStoreKeys::kCachedTenantName);
        // The cached name is written by the brand check and e-mail sign-in, the other by
        // persistSession; either will do for display.
        if (!tenantName)
            tenantName = co_await m_storage.read(SecureStoreKeys::kTenantName);
        // An absent flag compares unequal to "1", so it counts as setup not finished.
        const bool setupComplete = (co_await m_storage.read(SecureStoreKeys::kDeviceSetupComplete))
                == QStringLiteral("1");
        const bool hasRefreshToken =
                (co_await m_storage.read(SecureStoreKeys::kRefreshToken)).has_value();

        AuthState next;
        next.status = AuthStatus::loggedOut;
        if (!brand) {
            next.setupStage = SetupStage::brand;
        } else {
            // Either sign of a finished setup is enough for the PIN step. After an ordinary logout
            // the refresh token is gone but the flag is still "1", so the stage is pin; only a
            // slug with neither gives email.
            next.setupStage =
                    (!setupComplete && !hasRefreshToken) ? SetupStage::email : SetupStage::pin;
            next.cachedBrandSlug = brand;
            next.cachedTenantName = tenantName;
        }
        setState(next);
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "session restore failed:" << error.what();
        // An unreadable store gives a fresh signed-out state without a brand, which also takes the
        // screens out of loading.
        AuthState next;
        next.status = AuthStatus::loggedOut;
        setState(next);
    }
}

// Decides the stage again without passing through loading. It looks at the refresh token alone, so
// a slug with no token gives the e-mail step even where restore, which also counts the setup flag,
// would give the PIN step.
QCoro::Task<> AuthService::bootstrapAuthStage()
{
    try {
        const std::optional<QString> brand = co_await m_storage.read(SecureStoreKeys::kBrandSlug);
        const std::optional<QString> tenantName =
                co_await m_storage.read(SecureStoreKeys::kCachedTenantName);
        const bool hasRefreshToken =
                (co_await m_storage.read(SecureStoreKeys::kRefreshToken)).has_value();
        AuthState next;
        next.status = AuthStatus::loggedOut;
        if (brand) {
            next.setupStage = hasRefreshToken ? SetupStage::pin : SetupStage::email;
            next.cachedBrandSlug = brand;
            next.cachedTenantName = tenantName;
        }
        setState(next);
    } catch (const std::exception &error) {
        // The screens stay where they are; the next restore decides again.
        qCWarning(lcAuth) << "sign-in stage could not be read:" << error.what();
    }
}

QCoro::Task<Result<>> AuthService::checkBrand(QString slug)
{
    // The slug is normalised before it is sent or stored, so "  MyCafe " is asked for, saved and
    // later posted as "mycafe".
    slug = slug.trimmed().toLower();
    setState(m_state.copyWith({.status = AuthStatus::loading}));
    // Filled in by the handlers and returned after them, so that the state leaves loading in one
    // place for every failure.
    Failure failure;
    try {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("slug"), slug);
        const QJsonValue body = co_await m_api.get(QStringLiteral("/public/brands/check"), query);
        const QJsonValue data = body.toObject().value(QLatin1String("data"));
        if (!body.isObject() || !data.isObject())
            throw std::runtime_error("brand check answer without a \"data\" object");
        // The slug itself serves as the display name until a text is found; "name" is preferred to
        // "displayName".
        QString name = slug;
        for (const char *key : {"name", "displayName"}) {
            const QJsonValue value = data.toObject().value(QLatin1String(key));
            if (value.isString()) {
                name = value.toString();
                break;
            }
        }
        // Stored before the state moves on, so the e-mail step is not shown for a brand that
        // storage failed to keep. A throw here ends in the general handler below.
        co_await m_storage.write(SecureStoreKeys::kBrandSlug, slug);
        co_await m_storage.write(SecureStoreKeys::kCachedTenantName, name);
        setState(m_state.copyWith({.status = AuthStatus::loggedOut,
                                   .setupStage = SetupStage::email,
                                   .cachedBrandSlug = slug,
                                   .cachedTenantName = name}));
        co_return Result<>{};
    } catch (const ApiException &error) {
        failure.kind = failureKindOf(error);
        if (error.status() == 404) {
            failure.message = t(tr::authBrandNotFound);
        } else if (error.kind() == ApiErrorKind::insecureAddress
                   || error.kind() == ApiErrorKind::redirectRefused) {
            // These two kinds get their own text ahead of the lookup in the body, which would
            // otherwise give only the general message.
            failure.message = friendlyMessageOf(error);
        } else {
            // A body that is not an object turns into an empty one here, so the lookup finds no
            // text and the general message is used.
            const QJsonValue message = error.body().toObject().value(QLatin1String("message"));
            failure.message = message.isString() ? message.toString() : t(tr::authBrandCheckFailed);
        }
    } catch (const std::exception &error) {
        failure = {FailureKind::unexpected,
                   t(tr::authUnknownErrorPrefix) + QString::fromUtf8(error.what())};
    }
    setState(m_state.copyWith({.status = AuthStatus::loggedOut}));
    co_return failure;
}

// Sets the device up for a brand with an owner's e-mail and password. Success stores the session
// and moves to the PIN step with status loggedOut: the user is known, but nobody can sell until a
// PIN is entered.
QCoro::Task<Result<>> AuthService::loginWithEmail(QString email, QString password)
{
    std::optional<QString> slug = m_state.cachedBrandSlug;
    Failure failure;
    try {
        // Storage is asked only when the state has no slug. A failed read is logged and then
        // treated as no slug, which ends in notSetUp before any request is made.
        if (!slug)
            slug = co_await m_storage.read(SecureStoreKeys::kBrandSlug);
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "brand slug could not be read:" << error.what();
    }
    if (!slug) {
        setState(m_state.copyWith({.status = AuthStatus::loggedOut}));
        co_return Failure{FailureKind::notSetUp, t(tr::authNoBrand)};
    }

    setState(m_state.copyWith({.status = AuthStatus::loading}));
    email = email.trimmed();
    try {
        const QJsonObject request{{QStringLiteral("brandSlug"), *slug},
                                  {QStringLiteral("email"), email},
                                  {QStringLiteral("password"), password}};
        const QJsonValue body = co_await m_api.post(QStringLiteral("/auth/login"), request);
        const SignInAnswer answer = SignInAnswer::from(body);
        // The session comes first and the setup flag last, so a write that throws midway does not
        // leave the device marked as set up by this call.
        co_await persistSession(answer.tenant, answer.tokens, answer.user);
        const QString tenantName = answer.tenant.value(QLatin1String("name")).toString();
        co_await m_storage.write(SecureStoreKeys::kCachedEmail, email);
        co_await m_storage.write(SecureStoreKeys::kCachedTenantName, tenantName);
        co_await m_storage.write(SecureStoreKeys::kDeviceSetupComplete, QStringLiteral("1"));
        // Started once the tokens are stored and not awaited, so the sign-in does not depend on
        // how long the staff list takes.
        m_staffCache.unawaitedSync();
        setState(m_state.copyWith({.status = AuthStatus::loggedOut,
                                   .tenantId = answer.tenant.value(QLatin1String("id")).toString(),
                                   .tenantName = tenantName,
                                   .userId = answer.user.value(QLatin1String("id")).toString(),
                                   .userName = userNameOf(answer.user),
                                   .role = roleOf(answer.user),
                                   .setupStage = SetupStage::pin,
                                   .cachedBrandSlug = slug,
                                   .cachedTenantName = tenantName}));
        co_return Result<>{};
    } catch (const ApiException &error) {
        // The server refusing the e-mail and password is not an expired session.
        const std::optional<int> status = error.status();
        failure.kind = failureKindOf(error);
        // Both statuses get the fixed wording whatever the server wrote; other failures go through
        // friendlyApiError, with that wording as the fallback.
        failure.message = (status == 401 || status == 403)
                ? t(tr::authWrongEmailOrPassword)
                : friendlyApiError(error, t(tr::authWrongEmailOrPassword));
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "e-mail sign-in failed:" << error.what();
        failure = {FailureKind::unexpected, friendlyApiError(error, t(tr::authUnknownLoginError))};
    }
    setState(m_state.copyWith({.status = AuthStatus::loggedOut}));
    co_return failure;
}

QCoro::Task<Result<>> AuthService::loginWithPin(QString pin, std::optional<QString> tenantSlug)
{
    return loginWithPinAs(std::move(pin), std::move(tenantSlug), std::nullopt);
}

// The online PIN sign-in behind the public variants. `owner` demands that the PIN belong to that
// staff id. `renewing` is for a member already signed in: the state skips loading and is not
// signed out on failure, so a wrong PIN or a dead network does not interrupt their work.
QCoro::Task<Result<>> AuthService::loginWithPinAs(QString pin, std::optional<QString> tenantSlug,
                                                  std::optional<QString> owner, bool renewing)
{
    if (!renewing)
        setState(m_state.copyWith({.status = AuthStatus::loading}));
    // Unreachable is the starting point and stays for a time-out, a broken answer or any error
    // that is not a refusal. signInAs tries the offline records for this kind only, so changing
    // the default changes who may sign in offline.
    Failure failure{FailureKind::unreachable, {}};
    // Carries the verdict out of the handler, since C++ does not allow co_await inside a catch
    // block.
    bool refusedPin = false;
    try {
        QJsonObject request{{QStringLiteral("pin"), pin}};
        if (tenantSlug)
            request.insert(QStringLiteral("tenantSlug"), *tenantSlug);
        ApiRequestOptions options;
        // The client's own limit covers receiving only; withDeadline gets the same number for the
        // whole exchange, so a slow connection cannot stretch the wait beyond it.
        options.receiveTimeoutMs = m_pinLoginTimeoutMs;
        const std::optional<QJsonValue> body = co_await withDeadline(
                m_api.post(QStringLiteral("/auth/login"), request, options), m_pinLoginTimeoutMs);
        if (!body) {
            failure.message = t(tr::authServerNotAnswering);
        } else {
            const SignInAnswer answer = SignInAnswer::from(*body);
            // Must come before the owner check: the logout below needs the new session's tokens in
            // place to close that session on the server.
            co_await persistSession(answer.tenant, answer.tokens, answer.user);
            if (owner && answer.user.value(QLatin1String("id")).toString() != *owner) {
                // Signing out with the session just stored closes it on the
                // server too; nobody was signed in here meanwhile.
                qCWarning(lcAuth) << "a staff card's PIN belongs to another member";
                // Also leaves the state signed out at the PIN step, so this path returns without a
                // setState of its own.
                co_await logout();
                co_return Failure{FailureKind::refused, t(tr::flowLoginCardNotLinked)};
            }
            // What is kept is the credential's combined text, which fromCombined and matchesAsync
            // can check later. Each sign-in overwrites it, so one last PIN is remembered per
            // device.
            const PinCredential credential = co_await PinCredential::createAsync(pin);
            co_await m_storage.write(SecureStoreKeys::kLastUserPin, credential.toCombined());

            const QJsonValue emailValue = answer.user.value(QLatin1String("email"));
            // Named locals only in the co_await below: this compiler destroys a
            // conditional's temporary inside a co_await expression twice.
            const QString email = emailValue.isString() ? emailValue.toString() : QString();
            const QString userId = answer.user.value(QLatin1String("id")).toString();
            const QString userName = userNameOf(answer.user);
            const QString role = roleOf(answer.user);
            const bool canAcceptPayment = parseCanAcceptPayment(answer.user);
            const bool canFreeTable = parseFreeTableGrant(answer.user);
            // Feeds the records that verifyPin and verifyPinOf search, which is what lets this
            // member sign in later without the server. The grants go along so that an offline
            // sign-in has them too.
            co_await m_staffCache.recordSuccessfulLogin(userId, email, userName, role, pin,
                                                        canAcceptPayment, canFreeTable);
            co_await m_storage.write(SecureStoreKeys::kDeviceSetupComplete, QStringLiteral("1"));
            // Published last, after the storage and cache writes: if one of them throws, the
            // sign-in is reported as failed instead of half done.
            setState(m_state.copyWith(
                    {.status = AuthStatus::authenticated,
                     .tenantId = answer.tenant.value(QLatin1String("id")).toString(),
                     .tenantName = answer.tenant.value(QLatin1String("name")).toString(),
                     .userId = userId,
                     .userName = userName,
                     .role = role,
                     .canFreeTableGrant = canFreeTable,
                     .canAcceptPaymentGrant = canAcceptPayment,
                     .sessionExpired = false}));
            co_return Result<>{};
        }
    } catch (const ApiException &error) {
        failure.message = friendlyApiError(error, t(tr::authServerNotAnswering));
        if (failureKindOf(error) == FailureKind::refused) {
            // The server answered about this PIN: offline must not overrule it.
            failure.kind = FailureKind::refused;
            // An error without a status becomes 0, which is not a PIN refusal, so the offline
            // records stay.
            refusedPin = isPinRefusal(error.status().value_or(0));
            if (refusedPin)
                failure.message = t(tr::authPinNotRecognised);
        }
    } catch (const std::exception &error) {
        // A broken answer counts as no answer: the offline sign-in may still help.
        qCWarning(lcAuth) << "PIN sign-in failed:" << error.what();
        failure.message = friendlyApiError(error, t(tr::authUnknownLoginError));
    }
    // Runs before the failure is returned, so the refused PIN has been dealt with by the time the
    // user can try again.
    if (refusedPin)
        co_await forgetRefusedPin(pin);
    if (!renewing)
        setState(m_state.copyWith({.status = AuthStatus::loggedOut}));
    co_return failure;
}

// Replaces an expired server session while somebody is signed in. No owner is passed, so another
// member's PIN is accepted as well, and the state then names that member.
QCoro::Task<Result<>> AuthService::renewSession(QString pin)
{
    if (!m_state.isSignedIn())
        co_return Failure{FailureKind::refused, t(tr::authPinNotRecognised)};
    std::optional<QString> slug;
    try {
        slug = co_await m_storage.read(SecureStoreKeys::kBrandSlug);
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "brand slug not read:" << e.what();
    }
    // Unlike signInAs, this stops without a slug: a PIN alone does not say which brand it belongs
    // to, and the owner has to sign in again.
    if (!slug || slug->isEmpty())
        co_return Failure{FailureKind::notSetUp, t(tr::authRenewNeedsOwner)};
    co_return co_await loginWithPinAs(std::move(pin), slug, std::nullopt, /*renewing=*/true);
}

QCoro::Task<> AuthService::signOutToOwnerSignIn()
{
    co_await logout();
    // logout leaves the PIN step; this moves on to the e-mail step. Without a cached slug there is
    // no brand to sign in to, so the stage is left as it is.
    if (m_state.cachedBrandSlug)
        setState(m_state.copyWith({.setupStage = SetupStage::email}));
}

QCoro::Task<Result<>> AuthService::signInWithPin(QString pin, bool online)
{
    return signInAs(std::move(pin), online, std::nullopt);
}

QCoro::Task<Result<>> AuthService::signInAsCardOwner(QString staffId, QString pin, bool online)
{
    return signInAs(std::move(pin), online, std::move(staffId));
}

// Chooses between server and device. Offline goes straight to the local records; online asks the
// server first and falls back only when it could not be reached. For example, a 401 ends here as
// refused, while a time-out goes on to loginOfflineAs.
QCoro::Task<Result<>> AuthService::signInAs(QString pin, bool online, std::optional<QString> owner)
{
    if (online) {
        std::optional<QString> slug;
        try {
            slug = co_await m_storage.read(SecureStoreKeys::kBrandSlug);
        } catch (const std::exception &e) {
            qCWarning(lcAuth) << "brand slug not read:" << e.what();
        }
        // The PIN and owner are passed as copies, because both are needed again for the fallback.
        // A slug that could not be read is simply left out of the request.
        Result<> result = co_await loginWithPinAs(pin, slug, owner);
        // A PIN the server refused is never tried against this device's memory.
        if (result.ok() || result.failure().kind != FailureKind::unreachable)
            co_return result;
    }
    co_return co_await loginOfflineAs(pin, owner);
}

// The address of the last successful e-mail sign-in. An ordinary logout leaves it in place, and a
// failed read looks the same as none stored.
QCoro::Task<std::optional<QString>> AuthService::cachedEmail()
{
    try {
        co_return co_await m_storage.read(SecureStoreKeys::kCachedEmail);
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "cached e-mail not read:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<Result<>> AuthService::forgetBrand()
{
    try {
        co_await m_storage.remove(SecureStoreKeys::kBrandSlug);
        co_await m_storage.remove(SecureStoreKeys::kCachedTenantName);
    } catch (const std::exception &e) {
        // The stage below goes back to the brand step only without a slug:
        // report and stay when the slug could not be removed.
        qCWarning(lcAuth) << "brand not forgotten:" << e.what();
        co_return Failure{FailureKind::unexpected, QString::fromUtf8(e.what())};
    }
    // The new stage is read back from storage, so it reflects what was really removed. Tokens are
    // not touched here.
    co_await bootstrapAuthStage();
    co_return Result<>{};
}

// Removes a PIN from both places loginOfflineAs looks: the staff cache and the last PIN record.
// Clearing only one would let the refused PIN in again through the other. A failure is logged and
// the caller still reports the refusal.
QCoro::Task<> AuthService::forgetRefusedPin(QString pin)
{
    try {
        const int dropped = co_await m_staffCache.forgetPin(pin);
        if (dropped > 0)
            qCInfo(lcAuth) << "dropped" << dropped
                           << "offline staff entries whose PIN the server refused";
        const std::optional<QString> last = co_await m_storage.read(SecureStoreKeys::kLastUserPin);
        // A record that is absent or cannot be parsed gives no credential and counts as no match,
        // so it is left alone.
        const std::optional<PinCredential> credential =
                last ? PinCredential::fromCombined(*last) : std::nullopt;
        bool lastMatches = false;
        if (credential)
            lastMatches = co_await credential->matchesAsync(pin);
        if (lastMatches)
            co_await m_storage.remove(SecureStoreKeys::kLastUserPin);
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "a refused PIN could not be removed from the offline records:"
                          << error.what();
    }
}

QCoro::Task<Result<>> AuthService::loginOfflineWithPin(QString pin)
{
    return loginOfflineAs(std::move(pin), std::nullopt);
}

// Signs in from local records in two steps: the staff cache, then the single last PIN record. With
// `owner` set, both steps insist on that member. No match is refused; an exception gives
// unexpected with the same message.
QCoro::Task<Result<>> AuthService::loginOfflineAs(QString pin, std::optional<QString> owner)
{
    const Failure notTheOwner{FailureKind::refused, t(tr::flowLoginCardNotLinked)};
    FailureKind kind = FailureKind::refused;
    try {
        const std::optional<QString> tenantId = co_await m_storage.read(SecureStoreKeys::kTenantId);
        // The tenant id is first written by an online sign-in, so a device that never had one
        // cannot sign anybody in offline.
        if (!tenantId)
            co_return Failure{FailureKind::notSetUp, t(tr::authFirstUseNeedsInternet)};
        std::optional<QString> tenantName = co_await m_storage.read(SecureStoreKeys::kTenantName);
        if (!tenantName)
            tenantName = co_await m_storage.read(SecureStoreKeys::kCachedTenantName);

        std::optional<CachedStaff> staff;
        if (owner) {
            // Asked about the card's owner first, so a PIN shared by two members still works for
            // the owner. Only when that fails does the wider search decide between "someone else's
            // PIN" and "unknown PIN".
            staff = co_await m_staffCache.verifyPinOf(*owner, pin);
            // The card's PIN is someone else's here: never sign them in by it.
            const bool someoneElse = !staff && (co_await m_staffCache.verifyPin(pin)).has_value();
            if (someoneElse)
                co_return notTheOwner;
        } else {
            staff = co_await m_staffCache.verifyPin(pin);
        }
        if (staff) {
            const PinCredential credential = co_await PinCredential::createAsync(pin);
            co_await m_storage.write(SecureStoreKeys::kLastUserPin, credential.toCombined());
            // The last PIN and the user keys are written together, since the fallback below takes
            // the stored user to be the one the last PIN belongs to.
            co_await m_storage.write(SecureStoreKeys::kUserId, staff->id);
            co_await m_storage.write(SecureStoreKeys::kUserName, staff->fullName);
            co_await m_storage.write(SecureStoreKeys::kUserRole, staff->role);
            setState(m_state.copyWith({.status = AuthStatus::authenticated,
                                       .tenantId = tenantId,
                                       .tenantName = tenantName,
                                       .userId = staff->id,
                                       .userName = staff->fullName,
                                       .role = staff->role,
                                       .canFreeTableGrant = staff->canFreeTable,
                                       .canAcceptPaymentGrant = staff->canAcceptPayment}));
            co_return Result<>{};
        }

        // Reached when the staff cache has no match. An ordinary logout does not remove the last
        // PIN record, so this step can still succeed after one.
        const std::optional<QString> last = co_await m_storage.read(SecureStoreKeys::kLastUserPin);
        const std::optional<PinCredential> credential =
                last ? PinCredential::fromCombined(*last) : std::nullopt;
        bool lastMatches = false;
        if (credential)
            lastMatches = co_await credential->matchesAsync(pin);
        if (lastMatches) {
            const std::optional<QString> userId = co_await m_storage.read(SecureStoreKeys::kUserId);
            // An absent user id also differs from the owner, so a card is refused when the record
            // cannot be tied to its holder.
            if (owner && userId != owner)
                co_return notTheOwner;
            const std::optional<QString> userName =
                    co_await m_storage.read(SecureStoreKeys::kUserName);
            const std::optional<QString> role = co_await m_storage.read(SecureStoreKeys::kUserRole);
            const std::optional<QString> canFreeTable =
                    co_await m_storage.read(SecureStoreKeys::kCanFreeTable);
            const std::optional<QString> canAcceptPayment =
                    co_await m_storage.read(SecureStoreKeys::kCanAcceptPayment);
            // The two grants default in opposite directions, as in the parse functions: with
            // nothing stored, freeing a table is denied ("" is not "true") and taking payment is
            // allowed (absent is not "false").
            setState(m_state.copyWith(
                    {.status = AuthStatus::authenticated,
                     .tenantId = tenantId,
                     .tenantName = tenantName,
                     .userId = userId,
                     .userName = userName.value_or(QStringLiteral("User")),
                     .role = role.value_or(QStringLiteral("CASHIER")),
                     .canFreeTableGrant = canFreeTable == QStringLiteral("true"),
                     .canAcceptPaymentGrant = canAcceptPayment != QStringLiteral("false")}));
            co_return Result<>{};
        }
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "offline PIN sign-in failed:" << error.what();
        kind = FailureKind::unexpected;
    }
    co_return Failure{kind, t(tr::authPinNotRecognised)};
}

// Brings the two grants up to date while someone is signed in. Whatever goes wrong, the current
// grants stay: a time-out, an odd answer or an exception changes nothing, and the next tick tries
// again.
QCoro::Task<> AuthService::refreshPermissions()
{
    if (!m_state.isSignedIn())
        co_return;
    // The answer belongs to whoever was signed in when it was asked for.
    const std::optional<QString> userId = m_state.userId;
    const std::optional<QString> tenantId = m_state.tenantId;
    try {
        ApiRequestOptions options;
        options.receiveTimeoutMs = 5000;
        // Sending and receiving may take 5 s each.
        const std::optional<QJsonValue> body =
                co_await withDeadline(m_api.get(QStringLiteral("/auth/me"), {}, options), 10000);
        if (!body || !body->isObject())
            co_return;
        QJsonObject me = body->toObject();
        // Accepts the user both wrapped in "data" and bare.
        if (me.value(QLatin1String("data")).isObject())
            me = me.value(QLatin1String("data")).toObject();
        const QJsonValue pay = me.value(QLatin1String("canAcceptPayment"));
        const QJsonValue free = me.value(QLatin1String("canFreeTable"));
        // A grant may be missing but not of another type; one bad value discards the whole answer
        // instead of applying half of it.
        if ((!pay.isUndefined() && !pay.isBool()) || (!free.isUndefined() && !free.isBool()))
            co_return;
        // A missing grant takes its default: payment allowed, freeing tables denied. Both are read
        // from the top level here, while parseFreeTableGrant looks inside "appAccess".
        const bool canAcceptPayment = pay.isUndefined() ? true : pay.toBool();
        const bool canFreeTable = free.isUndefined() ? false : free.toBool();

        // Repeated after the wait, during which the member may have signed out or another may have
        // signed in; without it one person's grants would be given to the next.
        if (!m_state.isSignedIn() || m_state.userId != userId || m_state.tenantId != tenantId)
            co_return;
        // Nothing changed means no signal and no writes, so the regular refresh does not stir the
        // screens.
        if (canAcceptPayment == m_state.canAcceptPaymentGrant
            && canFreeTable == m_state.canFreeTableGrant)
            co_return;
        setState(m_state.copyWith(
                {.canFreeTableGrant = canFreeTable, .canAcceptPaymentGrant = canAcceptPayment}));
        co_await m_storage.write(SecureStoreKeys::kCanAcceptPayment, boolText(canAcceptPayment));
        co_await m_storage.write(SecureStoreKeys::kCanFreeTable, boolText(canFreeTable));
    } catch (const std::exception &error) {
        qCDebug(lcAuth) << "permission refresh failed:" << error.what();
    }
}

// Ends the session on the server and then here. The server's answer does not matter: offline, or
// with a session it no longer accepts, the local sign-out still happens. With `wipeAll` the device
// also forgets its brand and returns to the first setup step.
QCoro::Task<> AuthService::logout(bool wipeAll)
{
    try {
        // Sent while the tokens are still stored, since the loop below removes them.
        co_await m_api.post(QStringLiteral("/auth/logout"));
    } catch (const std::exception &error) {
        qCInfo(lcAuth) << "server sign-out failed, signing out locally:" << error.what();
    }

    if (wipeAll) {
        try {
            co_await wipeExceptSettings();
        } catch (const std::exception &error) {
            qCWarning(lcAuth) << "device wipe failed:" << error.what();
        }
        // Even if the wipe failed, the state goes back to the brand step.
        AuthState next;
        next.status = AuthStatus::loggedOut;
        next.setupStage = SetupStage::brand;
        setState(next);
        co_return;
    }

    std::optional<QString> brand;
    std::optional<QString> tenantName;
    try {
        brand = co_await m_storage.read(SecureStoreKeys::kBrandSlug);
        tenantName = co_await m_storage.read(SecureStoreKeys::kCachedTenantName);
        // The slug, tenant id, setup flag and last PIN are not in this list, so the next member
        // can sign in by PIN, offline too.
        for (const QString &key :
             {SecureStoreKeys::kAccessToken, SecureStoreKeys::kRefreshToken,
              SecureStoreKeys::kUserId, SecureStoreKeys::kUserName, SecureStoreKeys::kUserRole})
            co_await m_storage.remove(key);
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "session keys could not be cleared:" << error.what();
    }
    AuthState next;
    next.status = AuthStatus::loggedOut;
    next.setupStage = SetupStage::pin;
    next.cachedBrandSlug = brand;
    next.cachedTenantName = tenantName;
    // Published even when the keys could not be cleared; a storage error does not keep anybody
    // signed in on the screens.
    setState(next);
}

// Writes an answer already checked by SignInAnswer::from. The writes are separate, so a throw
// leaves the earlier ones in place. The refresh token is last: restore and bootstrapAuthStage read
// it as a sign of a session, and a first sign-in cut short does not leave it behind.
QCoro::Task<> AuthService::persistSession(QJsonObject tenant, QJsonObject tokens, QJsonObject user)
{
    co_await m_storage.write(SecureStoreKeys::kTenantId,
                             tenant.value(QLatin1String("id")).toString());
    co_await m_storage.write(SecureStoreKeys::kTenantName,
                             tenant.value(QLatin1String("name")).toString());
    co_await m_storage.write(SecureStoreKeys::kUserId, user.value(QLatin1String("id")).toString());
    co_await m_storage.write(SecureStoreKeys::kUserName, userNameOf(user));
    co_await m_storage.write(SecureStoreKeys::kUserRole, roleOf(user));
    co_await m_storage.write(SecureStoreKeys::kCanFreeTable, boolText(parseFreeTableGrant(user)));
    co_await m_storage.write(SecureStoreKeys::kCanAcceptPayment,
                             boolText(parseCanAcceptPayment(user)));
    co_await m_storage.write(SecureStoreKeys::kAccessToken,
                             tokens.value(QLatin1String("accessToken")).toString());
    co_await m_storage.write(SecureStoreKeys::kRefreshToken,
                             tokens.value(QLatin1String("refreshToken")).toString());
}

// Only a true boolean inside "appAccess" grants this; a missing object, a missing key or the text
// "true" all mean no.
bool AuthService::parseFreeTableGrant(const QJsonObject &user)
{
    const QJsonValue access = user.value(QLatin1String("appAccess"));
    if (!access.isObject())
        return false;
    const QJsonValue grant = access.toObject().value(QLatin1String("canFreeTable"));
    return grant.isBool() && grant.toBool();
}

// Allowed unless the server says a plain false: {"canAcceptPayment": false} denies, while a
// missing key or a null allows.
bool AuthService::parseCanAcceptPayment(const QJsonObject &user)
{
    const QJsonValue grant = user.value(QLatin1String("canAcceptPayment"));
    return grant.isBool() ? grant.toBool() : true;
}

QCoro::Task<> AuthService::wipeExceptSettings()
{
    // The copy has to be taken before anything is removed, since the settings are written back
    // from it after deleteAll.
    const QMap<QString, QString> all = co_await m_storage.readAll();
    // Removed one by one first so that the device-configuration backup forgets
    // them too: otherwise the next start would bring the old restaurant back.
    for (const QString &key : {SecureStoreKeys::kBrandSlug, SecureStoreKeys::kDeviceSetupComplete})
        co_await m_storage.remove(key);
    co_await m_storage.deleteAll();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        // Only keys under these two prefixes return. Tokens, user, tenant and PIN records exist
        // only in the copy from here on and go with it.
        if (it.key().startsWith(SecureStoreKeys::kSettingsPrefix)
            || it.key().startsWith(SecureStoreKeys::kHardwarePrefix))
            co_await m_storage.write(it.key(), it.value());
    }
}

} // namespace velmora::pos

#include "AuthService.moc"
