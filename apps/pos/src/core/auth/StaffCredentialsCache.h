#pragma once

#include "core/auth/CachedStaff.h"
#include "platform/async/SerialGate.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class AppSecureStorage;
}

namespace velmora::pos {

// The device's offline record of the staff who signed in here online by PIN:
// a salted credential of their PIN, their name, role and two grants, kept as one
// JSON array under the secure key "staff_credentials_cache". A refresh from the
// back end (at most once in 5 minutes) updates names, roles and grants and drops
// staff the back end no longer lists; it never learns a PIN.
//
// The cache is always read, changed and written as a whole; such updates run
// one at a time so that a later save never drops what an earlier one wrote.
class StaffCredentialsCache
{
public:
    explicit StaffCredentialsCache(velmora::platform::ApiClient &api,
                                   velmora::platform::AppSecureStorage &storage);

    // The entries in stored order; a damaged stored value is deleted and reads
    // as the empty cache.
    QCoro::Task<QList<CachedStaff>> list();
    // The first entry, in stored order, whose credential matches the PIN. The
    // hashing runs off the interface thread.
    QCoro::Task<std::optional<CachedStaff>> verifyPin(QString pin);
    // The entry of this staff member when its credential matches the PIN.
    QCoro::Task<std::optional<CachedStaff>> verifyPinOf(QString staffId, QString pin);
    // Stores the staff member first with a new credential of the PIN, replacing
    // an older entry with the same id, then starts a background refresh. A store
    // failure reaches the caller.
    QCoro::Task<> recordSuccessfulLogin(QString staffId, QString email, QString fullName,
                                        QString role, QString pin, bool canAcceptPayment,
                                        bool canFreeTable);
    // Drops every entry whose credential matches the PIN: the back end refused
    // that PIN, so it must not keep working offline. Gives how many were dropped.
    QCoro::Task<int> forgetPin(QString pin);
    // Forgets one staff member on this device (their account was deleted, or
    // their PIN changed): drops their entry and, when they were the last to
    // sign in here, the credential of that sign-in, so no old PIN keeps
    // working offline. Gives whether anything was dropped; a store failure
    // reaches the caller.
    QCoro::Task<bool> forget(QString staffId);
    // Refreshes from GET "/sync/staff-credentials" unless the last successful
    // refresh is less than 5 whole minutes old. Never fails to its caller.
    QCoro::Task<> refresh();
    // Starts refresh() without waiting for it.
    void unawaitedSync();

    // True while a refresh (awaited or started in the background) is running.
    bool isRefreshing() const { return m_refreshesRunning > 0; }
    // True while a refresh runs or a successful sign-in is still being stored
    // (its PIN hash is made on a worker thread first).
    bool isBusy() const { return isRefreshing() || m_recordsRunning > 0; }

    // Tests move the clock instead of waiting minutes.
    void setClockForTests(std::function<QDateTime()> clock);
    // The next refresh runs whatever the time (for tests that share the instance).
    void resetRefreshTimeForTests() { m_lastRefresh.reset(); }

    static constexpr int kRefreshMinutes = 5;

private:
    QCoro::Task<QList<CachedStaff>> readEntries();
    QCoro::Task<> save(QList<CachedStaff> entries);
    QCoro::Task<> refreshFromServer(QDateTime startedAt);
    QDateTime now() const;

    velmora::platform::ApiClient &m_api;
    velmora::platform::AppSecureStorage &m_storage;
    velmora::platform::SerialGate m_updates;
    std::optional<QDateTime> m_lastRefresh;
    int m_refreshesRunning = 0;
    int m_recordsRunning = 0;
    std::function<QDateTime()> m_clock;
};

} // namespace velmora::pos
