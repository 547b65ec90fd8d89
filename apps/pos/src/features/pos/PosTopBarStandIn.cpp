/*
 * Lays out a launcher button and a sign-out button in a painted bar and sends both on through the
 * `go` callback. The launcher follows the staff role given to setStaff, and signing out navigates
 * only after the logout has finished.
 */
#include "features/pos/PosTopBarStandIn.h"

#include "core/auth/AuthService.h"
#include "core/i18n/TranslationsProvider.h"
#include "core/theme/AppTheme.h"
#include "features/pos/PosStyle.h"
#include "i18n/TextKeys.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

PosTopBarStandIn::PosTopBarStandIn(AuthService &auth, Navigate go, QWidget *parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_go(std::move(go))
{
    setObjectName(QStringLiteral("PosTopBar"));
    setFixedHeight(PosStyle::kTopBarHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addStretch(1);
    m_launcher = new QPushButton(this);
    m_launcher->setObjectName(QStringLiteral("posLauncherButton"));
    m_signOut = new QPushButton(this);
    m_signOut->setObjectName(QStringLiteral("posSignOutButton"));
    for (QPushButton *button : {m_launcher, m_signOut}) {
        button->setMinimumSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
        row->addWidget(button);
    }
    connect(m_launcher, &QPushButton::clicked, this,
            [this] { m_go(QStringLiteral("/dashboard")); });
    connect(m_signOut, &QPushButton::clicked, this, &PosTopBarStandIn::signOut);
    // The signal covers later language changes; the direct call below sets the first texts.
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &PosTopBarStandIn::retranslate);
    retranslate();
    setStaff(m_auth.state());
}

// The bar does not listen to the auth service for role changes, so its owner has to call this
// whenever the staff member changes.
void PosTopBarStandIn::setStaff(const AuthState &staff)
{
    m_launcher->setVisible(staff.isManager());
}

void PosTopBarStandIn::signOut()
{
    // The disabled button doubles as the "already signing out" mark, so a second call, by press or
    // from code, starts no second logout.
    if (!m_signOut->isEnabled())
        return;
    // Both buttons go off, so the launcher cannot be opened while the logout runs.
    m_signOut->setEnabled(false);
    m_launcher->setEnabled(false);
    // The auth service, not the page, takes the end: a theme change rebuilds
    // every page meanwhile, and the PIN pad must follow the sign-out in any
    // case (it is open only to a signed-out terminal, hence after it).
    QCoro::connect(m_auth.logout(false), &m_auth, [go = m_go] { go(QStringLiteral("/login")); });
}

void PosTopBarStandIn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::surface());
    // A one-pixel line along the bottom edge, drawn after the fill that would otherwise cover it.
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::borderColor());
}

void PosTopBarStandIn::retranslate()
{
    const Translations &texts = translationsProvider().state();
    m_launcher->setText(texts.t(tr::dashboardTitle));
    m_signOut->setText(texts.t(tr::posSignOut));
}
