/*
 * Keeps the open pages as a list of locations, the last being the one shown, and announces its
 * changes. go and push pass their target through resolve first; they and pop then hand a whole new
 * list to setStack, which replaces the old one and emits the signals. The list starts with one
 * entry and pop keeps the last, so location can read the top unchecked.
 */
#include "AppRouter.h"

#include <QLoggingCategory>

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcRouter, "velmora.router")

AppRouter::AppRouter(QObject *parent)
    : QObject(parent)
    , m_stack{QStringLiteral("/")}
{
}

QString AppRouter::location() const
{
    return m_stack.last();
}

QStringList AppRouter::stack() const
{
    return m_stack;
}

bool AppRouter::canPop() const
{
    return m_stack.size() > 1;
}

std::optional<RouteMatch> AppRouter::currentMatch() const
{
    return matchRoute(location());
}

void AppRouter::setSessionSource(std::function<RouterSession()> source)
{
    m_sessionSource = std::move(source);
}

RouterSession AppRouter::session() const
{
    return m_sessionSource ? m_sessionSource() : RouterSession{};
}

QString AppRouter::resolve(const QString &location) const
{
    // Read once, so that each hop is judged by the same session.
    const RouterSession current = session();
    QString target = location.isEmpty() ? QStringLiteral("/") : location;
    // Redirect targets are themselves checked; a cycle in the rules must not
    // hang the terminal, so the chain is cut after a few hops.
    for (int hop = 0; hop < 8; ++hop) {
        const auto next = redirectFor(target, current);
        if (!next || *next == target)
            return target;
        qCDebug(lcRouter) << "redirect" << target << "->" << *next;
        target = *next;
    }
    qCWarning(lcRouter) << "redirect loop at" << location << "; staying on" << target;
    return target;
}

void AppRouter::go(const QString &location)
{
    setStack({resolve(location)});
}

void AppRouter::push(const QString &location)
{
    QStringList next = m_stack;
    next.append(resolve(location));
    setStack(next);
}

void AppRouter::pop()
{
    if (!canPop())
        return;
    QStringList next = m_stack;
    next.removeLast();
    setStack(next);
}

void AppRouter::popOr(const QString &location)
{
    if (canPop())
        pop();
    else
        go(location);
}

void AppRouter::setStack(QStringList stack)
{
    // Stored before either signal, so a slot that asks for location() or stack() already sees the
    // new page.
    m_stack = std::move(stack);
    emit stackChanged();
    emit locationChanged(location());
}

} // namespace velmora::pos
