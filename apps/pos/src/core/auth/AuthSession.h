#pragma once

#include "core/auth/AuthState.h"
#include "core/auth/SessionInterface.h"

namespace velmora::pos {

// The sign-in service as the application frame sees it: the router's view of
// the session and every change with the state before and after.
class AuthService;

class AuthSession : public SessionInterface
{
    Q_OBJECT
public:
    explicit AuthSession(AuthService &auth, QObject *parent = nullptr);

    QCoro::Task<> restore() override;
    RouterSession current() const override;

    static RouterSession toRouterSession(const AuthState &state);

private:
    AuthService &m_auth;
    RouterSession m_last;
};

} // namespace velmora::pos
