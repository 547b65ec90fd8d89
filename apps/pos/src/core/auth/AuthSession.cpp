/*
 * Turns the sign-in service's state into the small record the router works with and passes on each
 * change as a pair, before and after. The last record is kept from construction on, so the first
 * change already has a predecessor.
 */
#include "core/auth/AuthSession.h"

#include "core/auth/AuthService.h"

namespace velmora::pos {

AuthSession::AuthSession(AuthService &auth, QObject *parent)
    : SessionInterface(parent)
    , m_auth(auth)
    , m_last(toRouterSession(m_auth.state()))
{
    connect(&m_auth, &AuthService::changed, this, [this](const AuthState &state) {
        const RouterSession previous = m_last;
        m_last = toRouterSession(state);
        emit changed(previous, m_last);
    });
}

QCoro::Task<> AuthSession::restore()
{
    co_await m_auth.restore();
}

RouterSession AuthSession::current() const
{
    return toRouterSession(m_auth.state());
}

RouterSession AuthSession::toRouterSession(const AuthState &state)
{
    RouterSession session;
    session.signedIn = state.isSignedIn();
    // The cast goes by position, so both enums must number their stages alike.
    session.stage = static_cast<SignInStage>(static_cast<int>(state.setupStage));
    session.manager = state.isManager();
    session.administrator = state.isAdministrator();
    session.waiter = state.isWaiter();
    session.catalogEditor = state.isCatalogEditor();
    return session;
}

} // namespace velmora::pos
