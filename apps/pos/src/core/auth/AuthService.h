#pragma once

#include "core/auth/AuthState.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <optional>

class ApiClient;
class AppSecureStorage;
class StaffCredentialsCache;

// Why an online PIN sign-in ended as it did. The offline PIN sign-in may be
// tried only after `unreachable` (no connection, time-out, a server error or a
// broken answer), never after `refused` (the server answered that it does not
// accept this PIN).
struct PinLoginResult
{
    enum class Outcome { success, refused, unreachable };
    Outcome outcome = Outcome::unreachable;

    bool succeeded() const { return outcome == Outcome::success; }
    bool mayTryOffline() const { return outcome == Outcome::unreachable; }
    explicit operator bool() const { return succeeded(); }
};

// The state holder of the terminal's sign-in and the only code that replaces
// the AuthState. It decides at start-up which sign-in screen shows, ties a device
// to a restaurant (brand, then the owner's e-mail), signs staff in by PIN online
// or offline, refreshes the signed-in staff member's two grants every 30 s and
// signs out, keeping the restaurant or wiping the device. Sessions live in the
// secure store; failures come back as a false result and AuthState::lastError.
class AuthService : public QObject
{
    Q_OBJECT
public:
    static AuthService &instance();

    AuthService(ApiClient &api, AppSecureStorage &storage, StaffCredentialsCache &staffCache,
                QObject *parent = nullptr);
    ~AuthService() override;

    const AuthState &state() const { return m_state; }

    QCoro::Task<> restore();
    QCoro::Task<> bootstrapAuthStage();
    QCoro::Task<bool> checkBrand(QString slug);
    QCoro::Task<bool> loginWithEmail(QString email, QString password);
    QCoro::Task<PinLoginResult> loginWithPin(QString pin,
                                             std::optional<QString> tenantSlug = std::nullopt);
    QCoro::Task<bool> loginOfflineWithPin(QString pin);
    QCoro::Task<> refreshPermissions();
    QCoro::Task<> logout(bool wipeAll = false);
    void dispose();

    // Tests shorten the online PIN cut-off instead of waiting 5 s.
    void setPinLoginTimeoutForTests(int ms) { m_pinLoginTimeoutMs = ms; }
    bool isPermissionTimerActive() const { return m_permissionTimer.isActive(); }

    static constexpr int kPinLoginTimeoutMs = 5000;
    static constexpr int kPermissionRefreshMs = 30000;

signals:
    void changed(const AuthState &state);

private:
    void setState(AuthState next);
    QCoro::Task<> persistSession(QJsonObject tenant, QJsonObject tokens, QJsonObject user);
    static bool parseFreeTableGrant(const QJsonObject &user);
    static bool parseCanAcceptPayment(const QJsonObject &user);
    QCoro::Task<> wipeExceptSettings();
    QCoro::Task<> forgetRefusedPin(QString pin);

    ApiClient &m_api;
    AppSecureStorage &m_storage;
    StaffCredentialsCache &m_staffCache;
    AuthState m_state;
    QTimer m_permissionTimer;
    int m_pinLoginTimeoutMs = kPinLoginTimeoutMs;
};

// The observable sign-in values: watch AuthService::changed of authProvider().
AuthService &authProvider();
std::optional<QString> tenantIdProvider();
bool isManagerProvider();
bool canFreeTableProvider();
