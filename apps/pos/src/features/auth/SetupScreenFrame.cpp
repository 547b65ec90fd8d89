/*
 * Builds a two-part screen: a picture beside a side panel that holds a top bar, a logo above an
 * empty form column, and a step bar. The constructor lays everything out at once with a drawn
 * background, then asks for the custom picture's address, which arrives later and replaces that
 * background. Screens built on it add their rows to the form column and leave through navigate().
 */
#include "features/auth/SetupScreenFrame.h"

#include "core/auth/BackgroundPictures.h"
#include "theme/AppTheme.h"
#include "features/auth/AuthParts.h"
#include "features/auth/AuthStyle.h"
#include "features/settings/login_templates/LoginTemplate.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora::pos {

SetupScreenFrame::SetupScreenFrame(AuthService &auth, BackgroundPictures &backgrounds,
                                   SettingsService &settings, Navigate navigate,
                                   const QString &step, const QString &stepName, QWidget *parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_navigate(std::move(navigate))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The sign-in screen's own default background, drawn rather than read from
    // a file, so a device being set up shows it without reaching anywhere; a
    // custom picture, once read, goes over it.
    m_hero = new HeroPicture(
            backgrounds,
            [](QPainter &painter, const QRectF &area) {
                LoginTemplate::teal().build(painter, area);
            },
            /*glow=*/false, this);
    // The picture has the only stretch in this row, so the spare width goes to it and not to the
    // panel.
    row->addWidget(m_hero, 1);

    const SidePanel panel = makeSidePanel(this);
    m_side = panel.widget;
    QVBoxLayout *column = panel.column;
    m_topBar = new SetupTopBar(
            settings, [this] { showSetupAbout(this); }, m_side);
    column->addWidget(m_topBar);
    // This stretch and the equal one after the form share the spare height, which keeps the form
    // midway between the two bars.
    column->addStretch(1);

    m_form = new QVBoxLayout;
    m_form->setContentsMargins(AuthStyle::kFormMargin, 0, AuthStyle::kFormMargin, 0);
    m_form->setSpacing(12);
    m_form->addWidget(new BrandLogo(42, 36, 28, m_side));
    column->addLayout(m_form);
    column->addStretch(1);
    column->addWidget(new SetupBottomInfo(step, stepName, m_side));
    row->addWidget(m_side);

    // With this frame as the context, an address that arrives after the frame is destroyed is
    // dropped.
    QCoro::connect(backgrounds.customAddress(), this, [this](std::optional<QString> address) {
        if (address)
            m_hero->setPictureAddress(*address);
    });
}

void SetupScreenFrame::navigate(const QString &location) const
{
    // An empty std::function throws when called, so a frame without a navigator ignores the
    // request.
    if (m_navigate)
        m_navigate(location);
}

void SetupScreenFrame::retranslateFrame()
{
    m_topBar->retranslate();
}

} // namespace velmora::pos
