/*
 * Holds the stack of locations and decides where each navigation ends up. Going and pushing ask
 * the redirect about their target at the current sign-in stage, while a sign-in change asks it
 * about the location on top. The results go through setStack, which announces a real change.
 */
#include "ui/app/KdsRouter.h"

#include "core/auth/AuthService.h"

namespace velmora::kds {

KdsRouter::KdsRouter(AuthService &auth, const QString &startLocation, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
{
    const QString start = startLocation == QStringLiteral("/") ? routes::kLogin : startLocation;
    m_stack = {redirect(m_auth.state().stage, start).value_or(start)};
    connect(&m_auth, &AuthService::changed, this, &KdsRouter::onAuthChanged);
}

std::optional<QString> KdsRouter::redirect(AuthStage stage, const QString &location)
{
    if (stage == AuthStage::ready)
        return location == routes::kLogin ? std::optional(routes::kBoard) : std::nullopt;
    return location == routes::kLogin ? std::nullopt : std::optional(routes::kLogin);
}

void KdsRouter::go(const QString &location)
{
    setStack({redirect(m_auth.state().stage, location).value_or(location)});
}

void KdsRouter::push(const QString &location)
{
    if (const std::optional<QString> elsewhere = redirect(m_auth.state().stage, location)) {
        setStack({*elsewhere});
        return;
    }
    // A copy, because setStack compares the new stack with m_stack to see whether anything
    // changed.
    QStringList next = m_stack;
    next.append(location);
    setStack(next);
}

void KdsRouter::pop()
{
    if (!canPop())
        return;
    QStringList next = m_stack;
    next.removeLast();
    setStack(next);
}

void KdsRouter::onAuthChanged()
{
    // With the settings over the board, leaving ready replaces both locations with "/login", so
    // nothing below survives.
    if (const std::optional<QString> elsewhere = redirect(m_auth.state().stage, location()))
        setStack({*elsewhere});
}

void KdsRouter::setStack(QStringList stack)
{
    if (stack == m_stack)
        return;
    m_stack = std::move(stack);
    emit changed();
}

} // namespace velmora::kds
