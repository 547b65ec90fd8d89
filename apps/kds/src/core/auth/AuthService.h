#pragma once

#include "core/auth/AuthState.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class AppSecureStorage;
}

namespace velmora::kds {

// The state holder of the display's sign-in and the only writer of its
// AuthState: brand, then a staff e-mail and password; no PIN, no offline
// sign-in. The session lives in the display's own secure store ("velmora_kds").
//
// A session is stored so that a sign-in killed at any moment leaves either the
// whole session or none: every value is checked before the first write,
// "access_token" (what `bootstrap` takes as "signed in") is written last and
// deleted first, and a failed write deletes the session keys already written.
// No password is stored, no token logged. Failures end in `lastError` and a
// false result, never in an exception.
class AuthService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBootstrapLimit{4000};

    // Installs itself as `api`'s session-expired hook.
    AuthService(velmora::platform::ApiClient &api, velmora::platform::AppSecureStorage &storage,
                std::chrono::milliseconds bootstrapLimit = kBootstrapLimit,
                QObject *parent = nullptr);
    ~AuthService() override;

    const AuthState &state() const { return m_state; }

    // Restores the stage from the store; a store that does not answer within
    // the limit counts as empty.
    QCoro::Task<> bootstrap();
    QCoro::Task<bool> checkBrand(QString slug);
    QCoro::Task<bool> login(QString email, QString password);
    QCoro::Task<> logout();
    QCoro::Task<> resetBrand();

    // The shared client could not renew the session (it deleted the tokens).
    void onSessionExpired();

signals:
    void changed();

private:
    void setState(AuthState state);
    // Ends a brand check or sign-in with `text` shown.
    void fail(QString text);
    QCoro::Task<std::optional<QString>> readSafe(QString key);
    // Throws on a missing value (nothing written then) or a failed write
    // (the session keys written are deleted again).
    QCoro::Task<> persist(QString email, QJsonObject tenant, QJsonObject tokens, QJsonObject user);
    QCoro::Task<> removeSession();

    velmora::platform::ApiClient &m_api;
    velmora::platform::AppSecureStorage &m_storage;
    std::chrono::milliseconds m_bootstrapLimit;
    AuthState m_state;
};

// The name shown for a signed-in user: "fullName", else "name", else "Kitchen".
QString userDisplayName(const QJsonObject &user);

} // namespace velmora::kds
