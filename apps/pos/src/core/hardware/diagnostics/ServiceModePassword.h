#pragma once

#include "platform/async/SerialGate.h"
#include "platform/result/Result.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora::platform {
class AppSecureStorage;
}

namespace velmora::pos {

// Where the service mode's gate starts: no password on this terminal yet (the
// first manager to open it chooses one) or one to enter.
enum class ServiceGateStage { setPassword, enterPassword };

// What one press of the gate's button came to.
enum class ServiceGateVerdict {
    unlocked,
    tooShort, // fewer than four characters once trimmed
    mismatch, // the repetition differs
    wrong,
    locked, // too many wrong entries: nothing was checked
};

struct ServiceGateAnswer
{
    ServiceGateVerdict verdict = ServiceGateVerdict::wrong;
    // Set while the gate is locked (after the entry that locked it too).
    std::optional<QDateTime> lockedUntil;

    bool operator==(const ServiceGateAnswer &) const = default;
};

// The service mode's password. Only an Argon2id string (libsodium's
// crypto_pwhash_str) is stored, never the password; hashing and checking run on
// the worker pool, since each costs tens of milliseconds by design. A stored
// SHA-256 hex digest (what older terminals kept) still unlocks, and is then
// replaced by the Argon2id form. Passwords are compared trimmed at both ends.
//
// Guessing is slowed by a lock: every fifth wrong entry in a row locks the gate,
// for 1 minute the first time, twice as long each time after, at most 15
// minutes. The count and the lock are kept in the secure store, so closing the
// screen or restarting the terminal does not reset them; an unlock does.
// Operations run one at a time.
// Where the gate starts: the stage, and a lock still in force.
struct ServiceGateStart
{
    velmora::platform::Result<ServiceGateStage> stage;
    velmora::platform::Result<std::optional<QDateTime>> lockedUntil;
};

class ServiceModePassword
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int kMinLength = 4;
    static constexpr int kWrongEntriesPerLock = 5;
    static constexpr std::chrono::minutes kFirstLock{1};
    static constexpr std::chrono::minutes kLongestLock{15};

    explicit ServiceModePassword(velmora::platform::AppSecureStorage &storage, Clock clock = {});

    QCoro::Task<velmora::platform::Result<ServiceGateStage>> readStage();
    // The end of the lock in force now, if any.
    QCoro::Task<velmora::platform::Result<std::optional<QDateTime>>> lockedUntil();
    // Both, for the gate's first showing.
    QCoro::Task<ServiceGateStart> readStart();
    // Stores the first password of this terminal; refused when one is stored.
    QCoro::Task<velmora::platform::Result<ServiceGateAnswer>> setPassword(QString password,
                                                                          QString repetition);
    QCoro::Task<velmora::platform::Result<ServiceGateAnswer>> enter(QString password);

    // How long the lock after the n-th run of wrong entries lasts (n from 1).
    static std::chrono::minutes lockLength(int lockNumber);
    // The stored form of a password (blocking: one Argon2id derivation).
    static QString hashBlocking(const QString &password);
    // Whether `password` matches a stored Argon2id string or older digest.
    static bool matchesBlocking(const QString &stored, const QString &password);
    static bool isOlderDigest(const QString &stored);

private:
    struct Lockout
    {
        int wrong = 0; // wrong entries since the last lock or unlock
        int locks = 0; // locks since the last unlock
        std::optional<QDateTime> until;
    };

    QCoro::Task<Lockout> readLockout();
    QCoro::Task<> writeLockout(Lockout lockout);
    QCoro::Task<ServiceGateAnswer> check(QString password);
    QDateTime now() const;

    velmora::platform::AppSecureStorage &m_storage;
    Clock m_clock;
    velmora::platform::SerialGate m_turns;
};

} // namespace velmora::pos
