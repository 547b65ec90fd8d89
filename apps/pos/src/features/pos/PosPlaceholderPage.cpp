#include "features/pos/PosPlaceholderPage.h"

#include "core/auth/AuthService.h"
#include "core/i18n/TranslationsProvider.h"
#include "core/router/AppRouter.h"
#include "core/theme/AppTheme.h"
#include "ui/router/AppPages.h"
#include "ui/router/PlaceholderPage.h"
#include "i18n/TextKeys.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// `navigate` must hold a function: it is called without a test.
PosPlaceholderPage::PosPlaceholderPage(AuthService &auth, Navigate navigate,
                                       const QString &location, QWidget *parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_navigate(std::move(navigate))
{
    setObjectName(QStringLiteral("PosPlaceholderPage"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(32, 16, 32, 0);
    actions->setSpacing(12);
    actions->addStretch(1);
    m_launcher = new QPushButton(this);
    m_launcher->setObjectName(QStringLiteral("posLauncherButton"));
    m_signOut = new QPushButton(this);
    m_signOut->setObjectName(QStringLiteral("posSignOutButton"));
    for (QPushButton *button : {m_launcher, m_signOut}) {
        button->setMinimumSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
        actions->addWidget(button);
    }
    layout->addLayout(actions);
    // Stretch 1 gives the placeholder all the height below the button row.
    layout->addWidget(
            new PlaceholderPage(translationsProvider().state().t(tr::routePos), location, this), 1);

    connect(m_launcher, &QPushButton::clicked, this,
            [this] { m_navigate(QStringLiteral("/dashboard")); });
    connect(m_signOut, &QPushButton::clicked, this, &PosPlaceholderPage::signOut);
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &PosPlaceholderPage::retranslate);
    retranslate();
}

void PosPlaceholderPage::signOut()
{
    // The disabled button marks a sign-out under way, so a further call starts no second logout.
    if (!m_signOut->isEnabled())
        return;
    m_signOut->setEnabled(false);
    // Keeps the user from opening the dashboard while the session is being ended.
    m_launcher->setEnabled(false);
    // The auth service, not the page, takes the end: a theme change rebuilds
    // every page meanwhile, and the PIN pad must follow the sign-out in any
    // case (it is open only to a signed-out terminal, hence after it).
    QCoro::connect(m_auth.logout(false), &m_auth,
                   [navigate = m_navigate] { navigate(QStringLiteral("/login")); });
}

void PosPlaceholderPage::retranslate()
{
    const Translations &texts = translationsProvider().state();
    m_launcher->setText(texts.t(tr::dashboardTitle));
    m_signOut->setText(texts.t(tr::posSignOut));
}

// Must run before the "pos" page is first asked for. The auth service is looked up when a page is
// built and the router at each navigation, so registering touches neither.
void registerPosPlaceholderPage()
{
    AppPages::setFactory(QStringLiteral("pos"), [](const RouteMatch &match) -> QWidget * {
        return new PosPlaceholderPage(
                AuthService::instance(),
                [](const QString &location) { AppRouter::instance().go(location); },
                match.location);
    });
}
