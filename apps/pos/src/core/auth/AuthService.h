#pragma once

#include "core/auth/AuthState.h"
#include "platform/result/Result.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class AppSecureStorage;
}

namespace velmora::pos {

class StaffCredentialsCache;

// The state holder of the terminal's sign-in and the only code that replaces
// the AuthState. It decides at start-up which sign-in screen shows, ties a device
// to a restaurant (brand, then the owner's e-mail), signs staff in by PIN online
// or offline, refreshes the signed-in staff member's two grants every 30 s and
// signs out, keeping the restaurant or wiping the device. Sessions live in the
// secure store. A step that fails gives the Failure with the text to show, in
// the language chosen when it failed.
class AuthService : public QObject
{
    Q_OBJECT
public:
    AuthService(velmora::platform::ApiClient &api, velmora::platform::AppSecureStorage &storage,
                StaffCredentialsCache &staffCache, QObject *parent = nullptr);
    ~AuthService() override;

    const AuthState &state() const { return m_state; }

    QCoro::Task<> restore();
    QCoro::Task<> bootstrapAuthStage();
    // Fails `refused` for a brand the server does not know.
    QCoro::Task<velmora::platform::Result<>> checkBrand(QString slug);
    // Fails `notSetUp` without a brand, `refused` for a wrong e-mail or password.
    QCoro::Task<velmora::platform::Result<>> loginWithEmail(QString email, QString password);
    // Fails `refused` when the server answered about this PIN (the offline
    // sign-in must not overrule it); every other failure (no connection, a
    // time-out, a server error, a broken answer) is `unreachable`, after which
    // the offline sign-in may be tried.
    QCoro::Task<velmora::platform::Result<>>
    loginWithPin(QString pin, std::optional<QString> tenantSlug = std::nullopt);
    // Fails `notSetUp` on a device nobody has signed in to online yet,
    // `refused` for a PIN the offline records do not know.
    QCoro::Task<velmora::platform::Result<>> loginOfflineWithPin(QString pin);
    // The PIN pad's sign-in: online for the stored brand when `online`, then
    // offline when that was not possible or the server could not be reached
    // (never after it refused the PIN).
    QCoro::Task<velmora::platform::Result<>> signInWithPin(QString pin, bool online);
    // A staff card's sign-in: as signInWithPin with the PIN stored for the
    // card, but only as the card's own member. When that PIN belongs to
    // someone else (online or in the offline records), nobody is signed in
    // (a session the server opened is closed again) and it fails `refused`
    // with "flow.login.cardNotLinked".
    QCoro::Task<velmora::platform::Result<>> signInAsCardOwner(QString staffId, QString pin,
                                                               bool online);
    // Renews the session the server stopped accepting (AuthState::sessionExpired)
    // by an online PIN sign-in for the stored brand, staying on the screen:
    // the member of that PIN is signed in with the new session. Whatever
    // fails leaves the terminal signed in as it was: `refused` for a PIN the
    // server does not know, `unreachable` when it does not answer (never the
    // offline sign-in: it brings no session), `notSetUp` when the terminal
    // holds no brand to sign in to (the owner's sign-in is needed then).
    QCoro::Task<velmora::platform::Result<>> renewSession(QString pin);
    // Signs the staff member out to the owner's e-mail sign-in, for a session
    // a PIN cannot renew.
    QCoro::Task<> signOutToOwnerSignIn();
    // The owner e-mail of the last e-mail sign-in, to fill the form; none
    // when it is not stored or cannot be read.
    QCoro::Task<std::optional<QString>> cachedEmail();
    // Forgets the restaurant (not the session) and puts the sign-in back at
    // the brand stage. Fails `unexpected` when the brand could not be removed.
    QCoro::Task<velmora::platform::Result<>> forgetBrand();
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
    // The sign-ins above, for anyone (no owner) or only as `owner`.
    QCoro::Task<velmora::platform::Result<>> signInAs(QString pin, bool online,
                                                      std::optional<QString> owner);
    // `renewing`: the terminal stays signed in whatever the outcome (no
    // loading state, no sign-out on a failure).
    QCoro::Task<velmora::platform::Result<>> loginWithPinAs(QString pin,
                                                            std::optional<QString> tenantSlug,
                                                            std::optional<QString> owner,
                                                            bool renewing = false);
    void onSessionRefused();
    QCoro::Task<velmora::platform::Result<>> loginOfflineAs(QString pin,
                                                            std::optional<QString> owner);

    velmora::platform::ApiClient &m_api;
    velmora::platform::AppSecureStorage &m_storage;
    StaffCredentialsCache &m_staffCache;
    AuthState m_state;
    QTimer m_permissionTimer;
    int m_pinLoginTimeoutMs = kPinLoginTimeoutMs;
};

} // namespace velmora::pos
