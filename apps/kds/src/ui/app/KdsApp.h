#pragma once

#include "core/auth/AuthState.h"
#include "ui/widgets/OneShotTimer.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace velmora::platform {
class AppSecureStorage;
}

class QStackedLayout;

namespace velmora::kds {

class AuthService;
class KdsRouter;
class KdsServices;

// What the frame works with; `kdsAppDeps` gives the program's.
struct KdsAppDeps
{
    AuthService &auth;
    velmora::platform::AppSecureStorage &storage;
    // AuthService::bootstrap, run once after the first frame is drawn.
    std::function<void()> bootstrap;
    // The platform's start location ("/" is "/login").
    QString startLocation = QStringLiteral("/");
    // The sign-in screen's brand-check wait; empty: the event loop's timer.
    OneShotTimerFactory brandCheckTimer = {};
};

KdsAppDeps kdsAppDeps(KdsServices &services);

// The root of the display's window: the router over the four screens and the
// sign-in restored after the first frame (the board controller follows the
// stage by itself: BoardRun). Each location of the router's stack has its
// page; a page pushed over the board (settings, stop list) leaves the board as
// it was below it.
class KdsApp : public QWidget
{
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *(KdsRouter &router)>;

    explicit KdsApp(KdsAppDeps deps, QWidget *parent = nullptr);
    ~KdsApp() override;

    // The page of `route` (one of `routes`); replaces the frame's own. The
    // board's screen comes this way: "/kds" shows a placeholder until set.
    // Pages already shown stay until the router leaves them.
    void setPage(const QString &route, PageFactory factory);

    KdsRouter &router() { return *m_router; }
    // The page shown, or null.
    QWidget *currentPage() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makePage(const QString &location);
    void showStack();

    KdsAppDeps m_deps;
    KdsRouter *m_router;
    QStackedLayout *m_pages;
    QHash<QString, PageFactory> m_factories;
    // One page per location of the router's stack, bottom first.
    QList<QPair<QString, QPointer<QWidget>>> m_shown;
    bool m_bootstrapped = false;
};

} // namespace velmora::kds
