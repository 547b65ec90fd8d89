/*
 * Keeps the offline staff list as one stored JSON value and answers PIN checks from it. Each
 * change follows the same path: take a turn at the gate, read the whole list, build a new one,
 * save it. The turn must span the read and the save, or two coroutines could overwrite each
 * other's result. Online sign-ins add entries with a fresh credential and then start a refresh,
 * which merges the server's names, roles and grants into entries already known here. PIN hashing
 * runs on worker threads, on copies of the list, while everything else stays on the event loop.
 */
#include "core/auth/StaffCredentialsCache.h"
#include "platform/storage/SecureStoreKeys.h"

#include "platform/api/ApiClient.h"
#include "core/auth/PinCredential.h"
#include "platform/storage/AppSecureStorage.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <stdexcept>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcStaffCache, "velmora.auth.staffcache")

namespace {

// Strict on purpose: the first thing out of shape throws, and readEntries() turns that into
// dropping the stored value. No partly read list ever comes back.
QList<CachedStaff> parseEntries(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("the stored staff cache is not JSON: "
                                 + error.errorString().toStdString());
    if (!document.isArray())
        throw std::runtime_error("the stored staff cache is not a list");
    QList<CachedStaff> entries;
    for (const QJsonValue &element : document.array()) {
        if (!element.isObject())
            throw std::runtime_error(
                    "the stored staff cache holds an element that is not an object");
        entries.append(CachedStaff::fromJson(element.toObject()));
    }
    return entries;
}

// A missing, null or non-text value throws, which ends the whole refresh before anything is saved.
// An empty text passes.
QString requiredServerText(const QJsonObject &user, const char *key)
{
    const QJsonValue value = user.value(QLatin1String(key));
    if (!value.isString())
        throw std::runtime_error(std::string("staff credentials answer: a user without a text \"")
                                 + key + "\"");
    return value.toString();
}

// Absent and null both mean the server said nothing, so the fallback applies. A value of another
// type, such as the text "true" or the number 1, throws instead of being read as a grant.
bool optionalServerBool(const QJsonObject &user, const char *key, bool fallback)
{
    const QJsonValue value = user.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isBool())
        throw std::runtime_error(std::string("staff credentials answer: \"") + key
                                 + "\" is not a truth value");
    return value.toBool();
}

// The users list of the answer: the object itself or its "data" object.
QJsonArray usersOf(const QJsonValue &answer)
{
    if (!answer.isObject())
        throw std::runtime_error("staff credentials answer is not an object");
    QJsonObject body = answer.toObject();
    // The wrapper is taken off only when "data" is an object; otherwise "users" is looked up at
    // the top level.
    if (body.value(QLatin1String("data")).isObject())
        body = body.value(QLatin1String("data")).toObject();
    const QJsonValue users = body.value(QLatin1String("users"));
    if (users.isUndefined() || users.isNull())
        return {};
    if (!users.isArray())
        throw std::runtime_error("staff credentials answer: \"users\" is not a list");
    return users.toArray();
}

} // namespace

// Both references are kept for the cache's lifetime, so the client and the storage must outlive
// it.
StaffCredentialsCache::StaffCredentialsCache(ApiClient &api, AppSecureStorage &storage)
    : m_api(api)
    , m_storage(storage)
{
}

void StaffCredentialsCache::setClockForTests(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

QDateTime StaffCredentialsCache::now() const
{
    // An unset clock function tests as false, which selects the system time.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// The caller must already hold a turn at the gate, because this may delete the stored value.
// Methods that hold a turn call this and not list(): list() would queue for the same gate and wait
// forever for the turn its own caller holds.
QCoro::Task<QList<CachedStaff>> StaffCredentialsCache::readEntries()
{
    const std::optional<QString> stored =
            co_await m_storage.read(SecureStoreKeys::kStaffCredentialsCache);
    // An empty text counts as nothing stored. Passed on to the parser, it would fail as JSON and
    // be logged as damage.
    if (!stored || stored->isEmpty())
        co_return QList<CachedStaff>{};
    try {
        co_return parseEntries(*stored);
    } catch (const std::exception &error) {
        // One bad entry drops the whole cache: offline sign-in then falls back
        // to the credential of the last sign-in.
        qCWarning(lcStaffCache) << "dropping the damaged offline staff cache:" << error.what();
    }
    // Reached only after a parse failure. The removal stands outside the handler because co_await
    // is not allowed inside a catch block.
    co_await m_storage.remove(SecureStoreKeys::kStaffCredentialsCache);
    co_return QList<CachedStaff>{};
}

QCoro::Task<QList<CachedStaff>> StaffCredentialsCache::list()
{
    // Behind the gate so that deleting a damaged value cannot undo a save that is
    // running at the same time.
    auto turn = co_await m_updates.enter();
    QList<CachedStaff> entries = co_await readEntries();
    co_return entries;
}

QCoro::Task<std::optional<CachedStaff>> StaffCredentialsCache::verifyPin(QString pin)
{
    const QList<CachedStaff> entries = co_await list();
    if (entries.isEmpty())
        co_return std::nullopt;
    // The lambda owns copies of the list and the PIN, so the worker shares no changing state with
    // the event loop. Each entry has its own salt and so needs its own derivation: a PIN that
    // matches the third entry costs three, and one that matches nobody costs one per entry.
    QFuture<qsizetype> future = QtConcurrent::run([entries, pin]() -> qsizetype {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (PinCredential{entries.at(i).pinSalt, entries.at(i).pinHash}.matches(pin))
                return i;
        }
        return -1;
    });
    const qsizetype found = co_await future;
    if (found < 0)
        co_return std::nullopt;
    // The index is still valid here, since `entries` is this coroutine's own constant copy,
    // whatever has been saved meanwhile.
    co_return entries.at(found);
}

// Only entries with this id are hashed, so an unknown id returns without any derivation, and
// another person's matching PIN does not count.
QCoro::Task<std::optional<CachedStaff>> StaffCredentialsCache::verifyPinOf(QString staffId,
                                                                           QString pin)
{
    const QList<CachedStaff> entries = co_await list();
    for (const CachedStaff &staff : entries) {
        if (staff.id != staffId)
            continue;
        const PinCredential credential{staff.pinSalt, staff.pinHash};
        const bool matches = co_await credential.matchesAsync(pin);
        if (matches)
            co_return staff;
    }
    co_return std::nullopt;
}

QCoro::Task<> StaffCredentialsCache::recordSuccessfulLogin(QString staffId, QString email,
                                                           QString fullName, QString role,
                                                           QString pin, bool canAcceptPayment,
                                                           bool canFreeTable)
{
    ++m_recordsRunning;
    // The guard also runs when hashing or saving throws, so a failed sign-in cannot leave isBusy()
    // true for good.
    const auto recorded = qScopeGuard([this] { --m_recordsRunning; });
    // The costly hash is made before taking the gate, so it holds nobody up.
    const PinCredential credential = co_await PinCredential::createAsync(pin);
    {
        auto turn = co_await m_updates.enter();
        const QList<CachedStaff> old = co_await readEntries();
        CachedStaff entry;
        entry.id = staffId;
        entry.email = email;
        entry.fullName = fullName;
        entry.role = role;
        entry.pinSalt = credential.salt;
        entry.pinHash = credential.hash;
        entry.canAcceptPayment = canAcceptPayment;
        entry.canFreeTable = canFreeTable;
        entry.cachedAt = now();
        // The new entry leads and the older one with the same id is left out: with A, B, C stored,
        // a sign-in by B gives B, A, C. Being first also makes it the first one verifyPin() tries.
        QList<CachedStaff> next{entry};
        for (const CachedStaff &staff : old) {
            if (staff.id != staffId)
                next.append(staff);
        }
        co_await save(next);
    }
    // Runs after the turn is given back, as the refresh needs one itself. The task starts at once,
    // so its own counter is up before the guard lowers this one, and isBusy() shows no gap between
    // them.
    unawaitedSync();
}

QCoro::Task<int> StaffCredentialsCache::forgetPin(QString pin)
{
    // The turn is held through the hashing as well, because `kept` is built from this reading; an
    // entry saved in between would be lost when `kept` is written.
    auto turn = co_await m_updates.enter();
    const QList<CachedStaff> entries = co_await readEntries();
    QFuture<QList<CachedStaff>> future = QtConcurrent::run([entries, pin] {
        QList<CachedStaff> kept;
        for (const CachedStaff &staff : entries) {
            if (!PinCredential{staff.pinSalt, staff.pinHash}.matches(pin))
                kept.append(staff);
        }
        return kept;
    });
    const QList<CachedStaff> kept = co_await future;
    // More than one entry can go, since two people may use the same PIN. With 5 entries and 2
    // matches, 3 are kept and 2 is returned; with no match nothing is written.
    const int dropped = static_cast<int>(entries.size() - kept.size());
    if (dropped > 0)
        co_await save(kept);
    co_return dropped;
}

QCoro::Task<bool> StaffCredentialsCache::forget(QString staffId)
{
    bool dropped = false;
    {
        auto turn = co_await m_updates.enter();
        const QList<CachedStaff> entries = co_await readEntries();
        QList<CachedStaff> kept;
        for (const CachedStaff &staff : entries) {
            if (staff.id != staffId)
                kept.append(staff);
        }
        if (kept.size() != entries.size()) {
            co_await save(kept);
            dropped = true;
        }
    }
    // The other offline record: the last sign-in's credential, which belongs
    // to the user id stored beside it.
    const std::optional<QString> lastUser = co_await m_storage.read(SecureStoreKeys::kUserId);
    std::optional<QString> lastPin;
    // With no stored user id the comparison is false, so a credential that cannot be tied to this
    // person is left alone.
    if (lastUser == staffId)
        lastPin = co_await m_storage.read(SecureStoreKeys::kLastUserPin);
    if (lastPin) {
        co_await m_storage.remove(SecureStoreKeys::kLastUserPin);
        dropped = true;
    }
    co_return dropped;
}

// Age is counted in whole minutes: 299 seconds after the last one gives 4 and returns, 300 seconds
// gives 5 and goes ahead.
QCoro::Task<> StaffCredentialsCache::refresh()
{
    const QDateTime startedAt = now();
    if (m_lastRefresh) {
        const qint64 elapsedSecs = m_lastRefresh->secsTo(startedAt);
        // A clock set back counts as stale rather than postponing refreshes.
        if (elapsedSecs >= 0 && elapsedSecs / 60 < kRefreshMinutes)
            co_return;
    }
    ++m_refreshesRunning;
    try {
        co_await refreshFromServer(startedAt);
        // Set only on success, so a failed refresh does not hold back the next attempt. It is the
        // start time, the same one the entries carry as `cachedAt`.
        m_lastRefresh = startedAt;
    } catch (const std::exception &error) {
        qCWarning(lcStaffCache) << "offline staff cache refresh failed:" << error.what();
    } catch (...) {
        qCWarning(lcStaffCache) << "offline staff cache refresh failed";
    }
    // Reached on every path past the increment, because both handlers swallow what they catch.
    --m_refreshesRunning;
}

QCoro::Task<> StaffCredentialsCache::refreshFromServer(QDateTime startedAt)
{
    // The request is made before taking the gate, so a slow server does not hold up sign-ins. The
    // stored entries are read only afterwards, which makes the credentials carried over the
    // current ones.
    const QJsonValue answer = co_await m_api.get(QStringLiteral("/sync/staff-credentials"));
    const QJsonArray users = usersOf(answer);

    auto turn = co_await m_updates.enter();
    const QList<CachedStaff> current = co_await readEntries();
    QHash<QString, CachedStaff> known;
    for (const CachedStaff &staff : current)
        known.insert(staff.id, staff);

    // Built completely before the single save, so a malformed user further down the answer throws
    // and leaves the stored list as it was. The new order is that of the server's answer, not the
    // old stored one.
    QList<CachedStaff> next;
    for (const QJsonValue &value : users) {
        if (!value.isObject())
            throw std::runtime_error("staff credentials answer: a user that is not an object");
        const QJsonObject user = value.toObject();
        const QString id = requiredServerText(user, "id");
        const auto remembered = known.constFind(id);
        if (remembered == known.constEnd())
            continue; // never signed in here: the server never hands out PINs
        CachedStaff entry;
        entry.id = id;
        entry.email = requiredServerText(user, "email");
        entry.fullName = requiredServerText(user, "fullName");
        const QJsonValue role = user.value(QLatin1String("role"));
        // A role that is missing or not text becomes the cashier role, while a missing email or
        // name stops the refresh.
        entry.role = role.isString() ? role.toString() : QStringLiteral("CASHIER");
        entry.canAcceptPayment = optionalServerBool(user, "canAcceptPayment", true);
        entry.canFreeTable = optionalServerBool(user, "canFreeTable", false);
        // The credential stays: a PIN changed on the server keeps working offline
        // until its owner signs in online with the new one.
        entry.pinSalt = remembered->pinSalt;
        entry.pinHash = remembered->pinHash;
        entry.cachedAt = startedAt;
        next.append(entry);
    }
    co_await save(next);
}

void StaffCredentialsCache::unawaitedSync()
{
    // refresh() catches its own failures; the task finishes on its own.
    auto task = refresh();
    Q_UNUSED(task);
}

// Replaces the whole stored value, so the caller must hold the gate and pass the full list, not
// just the changed entries.
QCoro::Task<> StaffCredentialsCache::save(QList<CachedStaff> entries)
{
    co_await m_storage.write(SecureStoreKeys::kStaffCredentialsCache,
                             QString::fromUtf8(CachedStaff::listToJsonText(entries)));
}

} // namespace velmora::pos
