#pragma once

#include "AppRoutes.h"
#include "RouterSession.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora::pos {

// The terminal's one router. Pages are opened by location (path plus optional
// query, e.g. "/settings/print-center?tab=3"): `go` replaces the whole page
// stack with the target, `push` opens it on top of the current page. Every
// navigation passes the global redirect (sign-in stage and access rules)
// before the page is shown. It starts at "/".
class AppRouter : public QObject
{
    Q_OBJECT
public:
    // The program's is made by TerminalServices; a test may make one of its own.
    explicit AppRouter(QObject *parent = nullptr);

    QString location() const;  // the location of the page on top
    QStringList stack() const; // bottom to top

    void go(const QString &location);
    void push(const QString &location);
    void pop(); // back to the page below; no-op on the last page
    bool canPop() const;
    // Back to the page below or, on the last page (one opened directly),
    // to `location`: how a page's back arrow leaves it.
    void popOr(const QString &location);

    // The page on top resolved against the route table; none for an unknown path.
    std::optional<RouteMatch> currentMatch() const;

    // Where the redirect reads the session at each navigation. Until one is set
    // the terminal counts as signed out at the brand stage.
    void setSessionSource(std::function<RouterSession()> source);
    RouterSession session() const;

    // The location a navigation to `location` ends on after every redirect.
    QString resolve(const QString &location) const;

signals:
    void locationChanged(const QString &location);
    // Any change of the page stack (also a pop to an equal location).
    void stackChanged();

private:
    void setStack(QStringList stack);

    QStringList m_stack;
    std::function<RouterSession()> m_sessionSource;
};

} // namespace velmora::pos
