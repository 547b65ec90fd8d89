/*
 * Keeps the display's sign-in as one AuthState and mirrors it in the secure store, so that a
 * restart can pick it up. A sign-in goes from the brand to the email stage through checkBrand and
 * on to ready through login; bootstrap jumps to the stage that the stored values allow. Changes
 * pass through setState, which tells listeners. In the store the access token marks a session: it
 * is written last and removed first, so an interrupted step does not leave a half session that
 * looks whole. Failures of the server or the store become texts in lastError.
 */
#include "core/auth/AuthService.h"

#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/async/AsyncGate.h"
#include "platform/async/Detached.h"
#include "core/auth/KdsTexts.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QDebug>
#include <QJsonValue>
#include <QTimer>
#include <QUrlQuery>

#include <array>
#include <memory>

using namespace velmora::platform;

namespace velmora::kds {

namespace {

namespace keys = SecureStoreKeys;

// The seven keys bootstrap reads, in the order of BootstrapReads::values.
const std::array<QString, 7> &bootstrapKeys()
{
    // bootstrap unpacks the values by position, v[0] to v[6], so a change of order here has to be
    // made there as well.
    static const std::array<QString, 7> k{keys::kAccessToken, keys::kTenantId, keys::kTenantName,
                                          keys::kBrandSlug,   keys::kUserId,   keys::kUserName,
                                          keys::kRefreshToken};
    return k;
}

// What the reads of one bootstrap share; outlives the service when a store
// answers only after it is gone.
struct BootstrapReads
{
    std::array<std::optional<QString>, 7> values;
    // Has to match the number of keys: a higher count would hold each start until the time limit,
    // a lower one would open the gate before the last read.
    int pending = 7;
    AsyncGate done;
};

// A missing key, a null and a number all give no value; an empty string is a text and comes back
// as it is.
std::optional<QString> textField(const QJsonObject &map, const QString &key)
{
    const QJsonValue value = map.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QString> messageOf(const ApiException &failure)
{
    if (!failure.body().isObject())
        return std::nullopt;
    return textField(failure.body().toObject(), QStringLiteral("message"));
}

// The thrown words reach the screen: without "tokens" in the answer, login shows the error prefix
// and then: the answer has no "tokens".
QJsonObject requiredMap(const QJsonObject &map, const QString &key)
{
    const QJsonValue value = map.value(key);
    if (!value.isObject())
        throw std::runtime_error(QStringLiteral("the answer has no \"%1\"").arg(key).toStdString());
    return value.toObject();
}

// Here, too, the words end on the screen, such as: tenant "id" is not a text. An empty text
// passes.
QString requiredTextOf(const QJsonObject &map, const QString &key, const char *what)
{
    const std::optional<QString> value = textField(map, key);
    if (!value)
        throw std::runtime_error(QStringLiteral("%1 \"%2\" is not a text")
                                         .arg(QLatin1String(what), key)
                                         .toStdString());
    return *value;
}

// A failure that is no answer of the server (a broken answer, a store that
// could not write): its own words after the prefix.
QString otherFailureText(const std::exception &error)
{
    return t(tr::kdsErrorPrefix) + QString::fromUtf8(error.what());
}

// A 404 has its own text, even when the server sent a message. For other API failures the server's
// message comes first and the general text is the fallback, also when there was no answer and so
// no status.
QString brandCheckFailureText(const std::exception &error)
{
    const auto *failure = dynamic_cast<const ApiException *>(&error);
    if (!failure)
        return otherFailureText(error);
    if (failure->status() == 404)
        return t(tr::kdsBrandNotFound);
    return messageOf(*failure).value_or(t(tr::kdsBrandCheckFailed));
}

// Unlike the brand check, the server's message wins over the status. Without one, no status means
// that the server was not reached, 503 gives the server error, and 401 or another status below 500
// gives wrong credentials.
QString loginFailureText(const std::exception &error)
{
    const auto *failure = dynamic_cast<const ApiException *>(&error);
    if (!failure)
        return otherFailureText(error);
    if (const std::optional<QString> message = messageOf(*failure))
        return *message;
    // Has to come before the comparison below, which dereferences the status.
    if (!failure->status())
        return t(tr::kdsNoServer);
    if (*failure->status() >= 500)
        return t(tr::kdsServerError);
    return t(tr::kdsWrongCredentials);
}

} // namespace

// "fullName" wins over "name" even when it is an empty text; the default name stands in when
// neither is a text. persist and login both use this, so the stored name and the shown one agree.
QString userDisplayName(const QJsonObject &user)
{
    for (const char *key : {"fullName", "name"})
        if (const std::optional<QString> name = textField(user, QLatin1String(key)))
            return *name;
    return texts::kDefaultUserName;
}

AuthService::AuthService(ApiClient &api, AppSecureStorage &storage,
                         std::chrono::milliseconds bootstrapLimit, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_storage(storage)
    , m_bootstrapLimit(bootstrapLimit)
{
    // The hook holds this object, while the client is owned elsewhere and may live longer; the
    // destructor therefore takes it out again.
    m_api.setSessionExpiredHook([this] { onSessionExpired(); });
}

AuthService::~AuthService()
{
    m_api.setSessionExpiredHook({});
}

void AuthService::fail(QString text)
{
    setState(m_state.copyWith({.loading = false, .lastError = std::move(text)}));
}

// An equal state sends no signal. The new one is in place before changed() goes out, so a listener
// that reads the state sees the new values.
void AuthService::setState(AuthState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit changed();
}

// A failed read looks like a missing key to the caller; the log alone tells them apart. The key is
// taken by value because the coroutine still needs it after it has been suspended.
QCoro::Task<std::optional<QString>> AuthService::readSafe(QString key)
{
    try {
        co_return co_await m_storage.read(key);
    } catch (const std::exception &error) {
        qWarning().noquote() << "kds: cannot read" << key
                             << "from the secure store:" << error.what();
    }
    co_return std::nullopt;
}

// Starts the seven reads side by side and waits on one gate, opened by the last answer or by the
// time limit, whichever comes first. The stored session is then taken from a complete set of
// answers or not at all.
QCoro::Task<> AuthService::bootstrap()
{
    try {
        auto reads = std::make_shared<BootstrapReads>();
        for (std::size_t i = 0; i < bootstrapKeys().size(); ++i) {
            // Each read runs on by itself (only values and the store, which
            // outlives the services, are captured), so a store that never
            // answers holds nothing here.
            auto readOne = [](AppSecureStorage &storage, QString key,
                              std::shared_ptr<BootstrapReads> into,
                              std::size_t slot) -> QCoro::Task<> {
                // A read that throws leaves its slot empty and still reaches the countdown below.
                // If it did not, one failed key would hold the start until the limit.
                try {
                    into->values[slot] = co_await storage.read(key);
                } catch (const std::exception &error) {
                    qWarning().noquote() << "kds: cannot read" << key
                                         << "from the secure store:" << error.what();
                }
                if (--into->pending == 0)
                    into->done.open();
            };
            startDetached(readOne(m_storage, bootstrapKeys()[i], reads, i), "kds session read");
        }
        // Not cancelled when the reads finish first, so the gate can be opened a second time. With
        // this object as the context, the timer does nothing once the service is gone.
        QTimer::singleShot(m_bootstrapLimit, this, [reads] { reads->done.open(); });
        co_await reads->done.wait();
        // The count tells who opened the gate. With six of seven answers in, pending is 1 and the
        // start is signed out, even if the access token was among the six; a late answer just
        // fills the shared block.
        if (reads->pending > 0) {
            qWarning() << "kds: the secure store did not answer in time; starting signed out";
            setState(AuthState{});
            co_return;
        }
        const auto &v = reads->values;
        const auto &access = v[0], &tenantId = v[1], &tenantName = v[2], &brand = v[3],
                   &userId = v[4], &userName = v[5], &refresh = v[6];
        // A session needs both the token and the tenant. If a kill during persist left the tenant
        // and user but no token, this fails and the stored brand leads to the email stage.
        if (access && !access->isEmpty() && tenantId && !tenantId->isEmpty()) {
            AuthState ready;
            ready.stage = AuthStage::ready;
            ready.brandSlug = brand;
            ready.tenantId = tenantId;
            ready.tenantName = tenantName;
            ready.userId = userId;
            ready.userName = userName;
            ready.accessToken = access;
            ready.refreshToken = refresh;
            setState(ready);
        } else if (brand && !brand->isEmpty()) {
            AuthState email;
            email.stage = AuthStage::email;
            email.brandSlug = brand;
            email.tenantName = tenantName;
            setState(email);
        } else {
            setState(AuthState{});
        }
    } catch (const std::exception &error) {
        qWarning() << "kds: restoring the sign-in failed:" << error.what();
        setState(AuthState{});
    }
}

QCoro::Task<bool> AuthService::checkBrand(QString slug)
{
    // " Velmora-Demo " becomes "velmora-demo"; this form is sent, stored and kept in the state.
    const QString normalised = slug.toLower().trimmed();
    setState(m_state.copyWith({.loading = true}));
    try {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("slug"), normalised);
        // A public read: it never carries the session, whatever is stored.
        const QJsonValue answer = co_await m_api.get(QStringLiteral("/public/brands/check"), query,
                                                     ApiRequestOptions{.noAuth = true});
        // A missing or misshapen "data" becomes an empty object and is no failure: the name then
        // falls back from "name" to "displayName" to the slug itself.
        const QJsonObject data = answer.toObject().value(QStringLiteral("data")).toObject();
        const QString name = textField(data, QStringLiteral("name"))
                                     .value_or(textField(data, QStringLiteral("displayName"))
                                                       .value_or(normalised));
        // Stored before the stage moves on, so a write that throws ends in the catch below and the
        // screen does not advance.
        co_await m_storage.write(keys::kBrandSlug, normalised);
        co_await m_storage.write(keys::kTenantName, name);
        setState(m_state.copyWith({.stage = AuthStage::email,
                                   .loading = false,
                                   .brandSlug = normalised,
                                   .tenantName = name}));
        co_return true;
    } catch (const std::exception &error) {
        fail(brandCheckFailureText(error));
    }
    co_return false;
}

QCoro::Task<bool> AuthService::login(QString email, QString password)
{
    // The state's brand comes first, the stored one is the fallback. With neither, the user goes
    // back to the brand stage and no request is sent.
    std::optional<QString> brand = m_state.brandSlug;
    if (!brand)
        brand = co_await readSafe(keys::kBrandSlug);
    if (!brand || brand->isEmpty()) {
        setState(m_state.copyWith({.stage = AuthStage::brand, .lastError = t(tr::kdsNoBrand)}));
        co_return false;
    }
    setState(m_state.copyWith({.loading = true}));
    // The email loses its outer blanks; the password goes out exactly as typed.
    const QString trimmed = email.trimmed();
    try {
        const QJsonValue answer =
                co_await m_api.post(QStringLiteral("/auth/login"),
                                    QJsonObject{{QStringLiteral("brandSlug"), *brand},
                                                {QStringLiteral("email"), trimmed},
                                                {QStringLiteral("password"), password}});
        const QJsonObject data = requiredMap(answer.toObject(), QStringLiteral("data"));
        const QJsonObject tokens = requiredMap(data, QStringLiteral("tokens"));
        const QJsonObject user = requiredMap(data, QStringLiteral("user"));
        const QJsonObject tenant = requiredMap(data, QStringLiteral("tenant"));
        // Throws when a required value is missing or a write fails, so the ready state below is
        // reached only with the session stored. It has also checked the ids, the tenant name and
        // the tokens, which is why textField is enough for them there.
        co_await persist(trimmed, tenant, tokens, user);
        setState(m_state.copyWith(
                {.stage = AuthStage::ready,
                 .loading = false,
                 .tenantId = textField(tenant, QStringLiteral("id")),
                 .tenantName = textField(tenant, QStringLiteral("name")),
                 .userId = textField(user, QStringLiteral("id")),
                 .userName = userDisplayName(user),
                 .accessToken = textField(tokens, QStringLiteral("accessToken")),
                 .refreshToken = textField(tokens, QStringLiteral("refreshToken"))}));
        co_return true;
    } catch (const std::exception &error) {
        fail(loginFailureText(error));
    }
    co_return false;
}

QCoro::Task<> AuthService::persist(QString email, QJsonObject tenant, QJsonObject tokens,
                                   QJsonObject user)
{
    // Every value first: a missing one leaves the store as it was.
    const QString tenantId = requiredTextOf(tenant, QStringLiteral("id"), "tenant");
    const QString tenantName = requiredTextOf(tenant, QStringLiteral("name"), "tenant");
    const QString userId = requiredTextOf(user, QStringLiteral("id"), "user");
    const QString accessToken = requiredTextOf(tokens, QStringLiteral("accessToken"), "tokens");
    const QString refreshToken = requiredTextOf(tokens, QStringLiteral("refreshToken"), "tokens");
    const QList<QPair<QString, QString>> writes{
            {keys::kTenantId, tenantId},
            {keys::kTenantName, tenantName},
            {keys::kUserId, userId},
            {keys::kUserName, userDisplayName(user)},
            {keys::kRefreshToken, refreshToken},
            {keys::kCachedEmail, email},
            // Last: its presence is what makes a stored session.
            {keys::kAccessToken, accessToken},
    };
    // C++ allows no co_await inside a catch block, so the exception is kept here and the clean-up
    // runs after it.
    std::exception_ptr failure;
    try {
        for (const auto &[key, value] : writes)
            co_await m_storage.write(key, value);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Clears the part already written, then hands the first failure on to login, which shows
        // it. The cached email is not among the keys removed.
        co_await removeSession();
        std::rethrow_exception(failure);
    }
}

// The brand slug, tenant name and cached email stay, so the next sign-in can begin at the email
// stage.
QCoro::Task<> AuthService::removeSession()
{
    // The access token first: a session without it is no session, whatever
    // else a kill leaves behind.
    for (const QString &key : {keys::kAccessToken, keys::kRefreshToken, keys::kTenantId,
                               keys::kUserId, keys::kUserName}) {
        // Caught for each key, so one that cannot be deleted does not keep the rest in the store.
        try {
            co_await m_storage.remove(key);
        } catch (const std::exception &error) {
            qWarning().noquote() << "kds: cannot delete" << key
                                 << "from the secure store:" << error.what();
        }
    }
}

QCoro::Task<> AuthService::logout()
{
    // The server is told first, while the tokens are still in the store.
    try {
        co_await m_api.post(QStringLiteral("/auth/logout"), QJsonObject{},
                            ApiRequestOptions{.silent = true});
    } catch (const std::exception &) {
        // Signing out of this screen never depends on the server.
    }
    co_await removeSession();
    // Built afresh, so nothing of the old user is carried over. If the brand cannot be read the
    // stage is still email, and login then sends the user back to the brand stage.
    AuthState next;
    next.stage = AuthStage::email;
    next.brandSlug = co_await readSafe(keys::kBrandSlug);
    next.tenantName = co_await readSafe(keys::kTenantName);
    setState(next);
}

QCoro::Task<> AuthService::resetBrand()
{
    for (const QString &key : {keys::kBrandSlug, keys::kTenantName, keys::kCachedEmail}) {
        try {
            co_await m_storage.remove(key);
        } catch (const std::exception &error) {
            qWarning().noquote() << "kds: cannot delete" << key
                                 << "from the secure store:" << error.what();
        }
    }
    // Reached even when a key could not be deleted, which is just logged.
    setState(AuthState{});
}

// Called by the API client's hook. It takes the brand from memory and does not wait for the store,
// so the state changes at once; without a brand the default state carries the message.
void AuthService::onSessionExpired()
{
    AuthState next;
    if (m_state.brandSlug) {
        next.stage = AuthStage::email;
        next.brandSlug = m_state.brandSlug;
        next.tenantName = m_state.tenantName;
    }
    next.lastError = t(tr::kdsSessionExpired);
    setState(next);
}

} // namespace velmora::kds
