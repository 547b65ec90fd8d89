#include "ui/app/KdsApp.h"

#include "core/app/KdsServices.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "ui/app/FrameTexts.h"
#include "ui/app/KdsRouter.h"
#include "ui/app/PlaceholderPage.h"
#include "ui/login/LoginScreen.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QDebug>
#include <QStackedLayout>
#include <QTimer>

using namespace velmora::platform;

namespace velmora::kds {

KdsAppDeps kdsAppDeps(KdsServices &services)
{
    return {.auth = services.auth(), .storage = services.secureStorage(), .bootstrap = [&services] {
                startDetached(services.auth().bootstrap(), "sign-in restore");
            }};
}

KdsApp::KdsApp(KdsAppDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_router(new KdsRouter(m_deps.auth, m_deps.startLocation, this))
    , m_pages(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("KdsApp"));
    setWindowTitle(texts::kWindowTitle);
    m_pages->setContentsMargins(0, 0, 0, 0);

    m_factories.insert(routes::kLogin, [this](KdsRouter &router) -> QWidget * {
        return new LoginScreen({.auth = m_deps.auth,
                                .storage = m_deps.storage,
                                .toBoard = [&router] { router.go(routes::kBoard); },
                                .makeTimer = m_deps.brandCheckTimer});
    });
    const QList<QPair<QString, QString>> later{{routes::kBoard, t(tr::kdsBoardTitle)},
                                               {routes::kStopList, t(tr::kdsStopList)},
                                               {routes::kSettings, t(tr::kdsSettings)}};
    for (const auto &[route, title] : later) {
        m_factories.insert(route, [route, title](KdsRouter &router) -> QWidget * {
            std::function<void()> back;
            if (router.canPop())
                back = [&router] { router.pop(); };
            return new PlaceholderPage(title, route, back);
        });
    }

    connect(m_router, &KdsRouter::changed, this, &KdsApp::showStack);
    showStack();
}

KdsApp::~KdsApp()
{
    // The pages go before the router they may hold.
    for (auto &[location, page] : m_shown)
        delete page.data();
}

void KdsApp::setPage(const QString &route, PageFactory factory)
{
    m_factories.insert(route, std::move(factory));
}

QWidget *KdsApp::currentPage() const
{
    return m_shown.isEmpty() ? nullptr : m_shown.constLast().second.data();
}

QWidget *KdsApp::makePage(const QString &location)
{
    const PageFactory factory = m_factories.value(location);
    if (factory)
        return factory(*m_router);
    // No screen has this location: say where the display is, with a way back.
    std::function<void()> back;
    if (m_router->canPop())
        back = [this] { m_router->pop(); };
    return new PlaceholderPage(location, location, back);
}

void KdsApp::showStack()
{
    const QStringList &stack = m_router->stack();
    // The pages below that stay where they were are kept as they are.
    qsizetype kept = 0;
    while (kept < m_shown.size() && kept < stack.size() && m_shown[kept].first == stack[kept]
           && m_shown[kept].second)
        ++kept;
    // Pages left go once the event that left them is over: the sign-in
    // screen leaves from inside a change it is told of itself.
    while (m_shown.size() > kept) {
        if (QWidget *page = m_shown.takeLast().second) {
            m_pages->removeWidget(page);
            page->hide();
            page->deleteLater();
        }
    }
    for (qsizetype i = kept; i < stack.size(); ++i) {
        QWidget *page = makePage(stack[i]);
        m_pages->addWidget(page);
        m_shown.append({stack[i], page});
    }
    if (QWidget *top = currentPage()) {
        m_pages->setCurrentWidget(top);
        qInfo().noquote() << "kds: showing" << m_router->location();
    }
}

void KdsApp::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_bootstrapped)
        return;
    m_bootstrapped = true;
    // After the first frame: the sign-in screen shows at once, and a stored
    // session moves on to the board when it is read.
    if (m_deps.bootstrap)
        QTimer::singleShot(0, this, [this] { m_deps.bootstrap(); });
}

} // namespace velmora::kds
