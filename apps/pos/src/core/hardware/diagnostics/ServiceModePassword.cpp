/*
 * Guards the service mode with a password and a count of wrong entries, both read afresh from the
 * secure store on each call instead of being cached in the object. Setting and entering a password
 * first take a turn from m_turns, because they read, decide and write across several suspensions;
 * reading the stage or the lock takes none. The hashing itself sits in static blocking functions
 * that the coroutines run through QtConcurrent. Storage and hashing errors travel inside as
 * exceptions, and the public coroutines turn them into a Failure.
 */
#include "core/hardware/diagnostics/ServiceModePassword.h"

#include "platform/api/FriendlyErrors.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/i18n/keys/svcm.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcServiceModePassword, "velmora.servicemode.password")

namespace {

// A repeated call returns 1 instead of 0, so only a negative result counts as failure. Both
// blocking functions call this first, since neither can know whether the other has run yet.
void initSodium()
{
    // sodium_init is safe to call repeatedly and from several threads.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

// toHex writes lower-case digits, which is the form isOlderDigest accepts, so the two texts can be
// compared byte by byte.
QByteArray olderDigestOf(const QString &password)
{
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex();
}

int characterCount(const QString &text)
{
    // Counts code points, not UTF-16 units: two emoji have a QString size of 4 but count as 2
    // here, so they are too short for kMinLength.
    return int(text.toUcs4().size());
}

} // namespace

ServiceModePassword::ServiceModePassword(AppSecureStorage &storage, Clock clock)
    : m_storage(storage)
    , m_clock(std::move(clock))
{
}

QDateTime ServiceModePassword::now() const
{
    // Without an injected clock the system time is used, in UTC like the times readLockout
    // restores.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

std::chrono::minutes ServiceModePassword::lockLength(int lockNumber)
{
    // Locks 1 to 4 last 1, 2, 4 and 8 minutes; the fifth would be 16 and is cut to 15. The clamp
    // keeps the shift in range however large the count grows, and treats a number below 1 like the
    // first lock.
    const int doublings = std::clamp(lockNumber - 1, 0, 8);
    return std::min(kFirstLock * (1 << doublings), kLongestLock);
}

bool ServiceModePassword::isOlderDigest(const QString &stored)
{
    // An Argon2id string starts with "$", so it cannot be taken for a digest.
    static const QRegularExpression kHex64(QStringLiteral("^[0-9a-f]{64}$"));
    return kHex64.match(stored).hasMatch();
}

QString ServiceModePassword::hashBlocking(const QString &password)
{
    initSodium();
    // Trimmed here as well as in matchesBlocking: if only one of them did it, a password typed
    // with a space at its end would no longer match.
    const QByteArray bytes = password.trimmed().toUtf8();
    // The library picks a new salt each time and writes it into the text with the cost settings.
    // Hashing the same password twice therefore gives different strings, and only the verify call
    // can compare them.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("the password could not be hashed (out of memory)");
    return QString::fromLatin1(out);
}

bool ServiceModePassword::matchesBlocking(const QString &stored, const QString &password)
{
    initSodium();
    const QByteArray bytes = password.trimmed().toUtf8();
    if (isOlderDigest(stored)) {
        const QByteArray expected = stored.toLatin1();
        const QByteArray actual = olderDigestOf(password.trimmed());
        // Compares in constant time, so the duration does not tell how many leading digits agree.
        return sodium_memcmp(expected.constData(), actual.constData(), size_t(expected.size()))
                == 0;
    }
    // The library's strings fit into crypto_pwhash_STRBYTES including the closing zero, so a
    // longer text, or one with another prefix, is no match and is never handed to the verify call.
    const QByteArray text = stored.toLatin1();
    if (!text.startsWith("$argon2id$") || text.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(text.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size()))
            == 0;
}

QCoro::Task<ServiceModePassword::Lockout> ServiceModePassword::readLockout()
{
    const std::optional<QString> text =
            co_await m_storage.read(SecureStoreKeys::kServiceModeLockout);
    Lockout lockout;
    if (!text)
        co_return lockout;
    // Text that is not a JSON object gives an empty object here, and so zero counts and no lock.
    const QJsonObject json = QJsonDocument::fromJson(text->toUtf8()).object();
    lockout.wrong = std::max(0, json.value(QStringLiteral("wrong")).toInt());
    lockout.locks = std::max(0, json.value(QStringLiteral("locks")).toInt());
    const qint64 until = json.value(QStringLiteral("until")).toInteger(0);
    if (until > 0)
        lockout.until = QDateTime::fromMSecsSinceEpoch(until, Qt::UTC);
    co_return lockout;
}

QCoro::Task<> ServiceModePassword::writeLockout(Lockout lockout)
{
    // A cleared state is stored as no entry at all, which readLockout returns as the same zeros.
    if (lockout.wrong == 0 && lockout.locks == 0 && !lockout.until) {
        co_await m_storage.remove(SecureStoreKeys::kServiceModeLockout);
        co_return;
    }
    QJsonObject json{{QStringLiteral("wrong"), lockout.wrong},
                     {QStringLiteral("locks"), lockout.locks}};
    if (lockout.until)
        json.insert(QStringLiteral("until"), lockout.until->toMSecsSinceEpoch());
    co_await m_storage.write(SecureStoreKeys::kServiceModeLockout,
                             QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
}

QCoro::Task<Result<ServiceGateStage>> ServiceModePassword::readStage()
{
    try {
        const std::optional<QString> stored =
                co_await m_storage.read(SecureStoreKeys::kServiceModePassword);
        // An empty stored text counts as no password, as it does in setPassword and check.
        co_return stored && !stored->isEmpty() ? ServiceGateStage::enterPassword
                                               : ServiceGateStage::setPassword;
    } catch (const std::exception &e) {
        qCWarning(lcServiceModePassword) << "the service password could not be read:" << e.what();
        co_return Failure{failureKindOf(e), friendlyMessageOf(e)};
    }
}

QCoro::Task<ServiceGateStart> ServiceModePassword::readStart()
{
    // The two reads fail independently: a stage that cannot be read still leaves the lock's end
    // available, and the other way round.
    Result<ServiceGateStage> stage = co_await readStage();
    Result<std::optional<QDateTime>> until = co_await lockedUntil();
    co_return ServiceGateStart{std::move(stage), std::move(until)};
}

QCoro::Task<Result<std::optional<QDateTime>>> ServiceModePassword::lockedUntil()
{
    try {
        const Lockout lockout = co_await readLockout();
        // The end itself is already outside the lock, as in check. A past end may still be in the
        // store, because only an unlock or a new lock replaces it.
        if (lockout.until && now() < *lockout.until)
            co_return std::optional<QDateTime>(lockout.until);
        co_return std::optional<QDateTime>();
    } catch (const std::exception &e) {
        co_return Failure{failureKindOf(e), friendlyMessageOf(e)};
    }
}

QCoro::Task<Result<ServiceGateAnswer>> ServiceModePassword::setPassword(QString password,
                                                                        QString repetition)
{
    const QString chosen = password.trimmed();
    if (characterCount(chosen) < kMinLength)
        co_return ServiceGateAnswer{ServiceGateVerdict::tooShort, std::nullopt};
    if (chosen != repetition.trimmed())
        co_return ServiceGateAnswer{ServiceGateVerdict::mismatch, std::nullopt};
    // The checks above need no storage and so no turn. The stored password is read only once the
    // turn is held; otherwise two calls could both find none and the later would overwrite the
    // earlier.
    auto turn = co_await m_turns.enter();
    try {
        const std::optional<QString> stored =
                co_await m_storage.read(SecureStoreKeys::kServiceModePassword);
        // Only the first password is chosen here: one already stored is
        // changed by nobody who merely opens the screen.
        if (stored && !stored->isEmpty())
            co_return Failure{FailureKind::refused, t(tr::svcmAlreadySet)};
        const QString hashed =
                co_await QtConcurrent::run(&ServiceModePassword::hashBlocking, chosen);
        co_await m_storage.write(SecureStoreKeys::kServiceModePassword, hashed);
        // A new password starts with no wrong entries and no lock.
        co_await writeLockout({});
        co_return ServiceGateAnswer{ServiceGateVerdict::unlocked, std::nullopt};
    } catch (const std::exception &e) {
        qCWarning(lcServiceModePassword) << "the service password was not stored:" << e.what();
        co_return Failure{failureKindOf(e), friendlyMessageOf(e)};
    }
}

QCoro::Task<Result<ServiceGateAnswer>> ServiceModePassword::enter(QString password)
{
    auto turn = co_await m_turns.enter();
    try {
        // Awaited inside the try so that an exception from check ends up in the handler below;
        // check itself catches only a failed digest replacement.
        co_return co_await check(std::move(password));
    } catch (const std::exception &e) {
        qCWarning(lcServiceModePassword)
                << "the service password could not be checked:" << e.what();
        co_return Failure{failureKindOf(e), friendlyMessageOf(e)};
    }
}

QCoro::Task<ServiceGateAnswer> ServiceModePassword::check(QString password)
{
    // Must run while enter holds the turn: two overlapping checks could read the same count and
    // store it raised by one instead of two.
    Lockout lockout = co_await readLockout();
    const QDateTime at = now();
    if (lockout.until && at < *lockout.until)
        co_return ServiceGateAnswer{ServiceGateVerdict::locked, lockout.until};

    const std::optional<QString> stored =
            co_await m_storage.read(SecureStoreKeys::kServiceModePassword);
    const QString storedText = stored.value_or(QString());
    // Stays false when no password is stored, so such an entry counts as a wrong one.
    bool matches = false;
    if (!storedText.isEmpty())
        matches = co_await QtConcurrent::run(&ServiceModePassword::matchesBlocking, storedText,
                                             password);
    if (matches) {
        if (isOlderDigest(storedText)) {
            // The unlock stands even when the stronger form cannot be stored:
            // the older digest then stays until the next unlock.
            try {
                const QString hashed =
                        co_await QtConcurrent::run(&ServiceModePassword::hashBlocking, password);
                co_await m_storage.write(SecureStoreKeys::kServiceModePassword, hashed);
            } catch (const std::exception &e) {
                qCWarning(lcServiceModePassword)
                        << "the older service password digest was not replaced:" << e.what();
            }
        }
        // Skips the write when there is nothing to clear.
        if (lockout.wrong != 0 || lockout.locks != 0 || lockout.until)
            co_await writeLockout({});
        co_return ServiceGateAnswer{ServiceGateVerdict::unlocked, std::nullopt};
    }

    // With 4 wrong entries stored, this one makes 5: locks goes from 0 to 1, wrong returns to 0
    // and the gate is locked for 1 minute. As locks is kept, five more wrong entries after that
    // lock bring 2 minutes.
    ++lockout.wrong;
    if (lockout.wrong >= kWrongEntriesPerLock) {
        ++lockout.locks;
        lockout.wrong = 0;
        // Counted from the time read before the password was checked, so the hashing time is part
        // of the lock.
        lockout.until = at.addSecs(std::chrono::seconds(lockLength(lockout.locks)).count());
        co_await writeLockout(lockout);
        co_return ServiceGateAnswer{ServiceGateVerdict::locked, lockout.until};
    }
    co_await writeLockout(lockout);
    co_return ServiceGateAnswer{ServiceGateVerdict::wrong, std::nullopt};
}

} // namespace velmora::pos
