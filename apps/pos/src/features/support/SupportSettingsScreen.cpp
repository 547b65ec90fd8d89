/*
 * Lays out two cards with one button each and the phone number below them. Both cards come from
 * card(), which ties a button to the callback it is given; the callbacks pass the work to the
 * launcher as asynchronous tasks. Starting the remote tool ends in a message on this screen, while
 * contacting support is started and left to run.
 */
#include "features/support/SupportSettingsScreen.h"

#include "platform/async/Detached.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/support/SupportLauncher.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/sup.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kSupportMaxWidth = 560;
constexpr int kSupportTilePx = 48;

} // namespace

SupportSettingsScreen::SupportSettingsScreen(SupportSettingsSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("supportSettingsScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // m_sources.back and not the parameter, which was moved from above. Only the bar is needed, as
    // this page adds no buttons to it.
    column->addWidget(
            makePageTopBar(QStringLiteral("support"), t(tr::supTitle), m_sources.back, this).bar);

    auto *body = new QWidget(this);
    body->setMaximumWidth(kSupportMaxWidth);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(16, 24, 16, 16);
    bodyColumn->setSpacing(16);
    bodyColumn->addWidget(card(
            QStringLiteral("supportRemote"), QStringLiteral("desktop_windows"), AppTheme::accent(),
            t(tr::supAnydeskTitle), t(tr::supAnydeskSub), t(tr::supAnydeskOpen),
            [this] { openRemoteSupport(); }, body));
    bodyColumn->addWidget(card(
            QStringLiteral("supportContact"), QStringLiteral("support_agent"), AppTheme::primary(),
            t(tr::supContactTitle), t(tr::supContactSub), t(tr::supContactBtn),
            [this] { contactSupport(); }, body));
    // Read from the launcher's configuration once; a number changed later shows when the screen is
    // next built.
    auto *phone = new DataLabel(t(tr::supPhonePrefix) + QLatin1Char(' ')
                                        + m_sources.launcher.config().supportPhone,
                                body);
    phone->setObjectName(QStringLiteral("supportPhone"));
    phone->setAlignment(Qt::AlignCenter);
    setTextStyle(phone, 13);
    setTextColor(phone, AppTheme::textSecondary());
    bodyColumn->addWidget(phone);
    bodyColumn->addStretch();
    // With a horizontal alignment the body keeps its preferred width, at most 560, and is centred
    // instead of stretched. It still takes the full height, so the stretch at its end keeps the
    // cards at the top.
    column->addWidget(body, 1, Qt::AlignHCenter);
}

// Stacks a tinted icon tile beside title and subtitle, with the action button across the full
// width below. The names follow from `objectName`: "supportRemote" gives its button
// "supportRemote_action".
QWidget *SupportSettingsScreen::card(const QString &objectName, const QString &icon,
                                     const QColor &colour, const QString &title,
                                     const QString &subtitle, const QString &action,
                                     std::function<void()> pressed, QWidget *parent)
{
    auto *panel = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 14, parent);
    panel->setObjectName(objectName);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(14);
    auto *tile =
            new RoundedPanel(AppTheme::mix(AppTheme::surface(), colour, 0.12), QColor(), 10, panel);
    tile->setFixedSize(kSupportTilePx, kSupportTilePx);
    auto *tileLine = new QHBoxLayout(tile);
    tileLine->setContentsMargins(0, 0, 0, 0);
    auto *glyph = new QLabel(tile);
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setPixmap(
            AppIcons::named(icon).pixmap(26, AppTheme::signalText(colour), devicePixelRatioF()));
    tileLine->addWidget(glyph);
    head->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new DataLabel(title, panel);
    setTextStyle(titleLabel, 16, QFont::Bold);
    texts->addWidget(titleLabel);
    auto *sub = new DataLabel(subtitle, panel);
    // Lets a long translation grow downwards and not widen the card.
    sub->setWordWrap(true);
    setTextStyle(sub, 13);
    setTextColor(sub, AppTheme::textSecondary());
    texts->addWidget(sub);
    head->addLayout(texts, 1);
    column->addLayout(head);
    QPushButton *button =
            makeButton(ButtonRole::primary, objectName + QStringLiteral("_action"), action, panel);
    button->setMinimumHeight(AppTheme::kMinTouchSize);
    // The screen is the context, so the connection ends with it and the callbacks, which hold the
    // screen's `this`, cannot run after it is gone. `pressed` is moved as this is its last use.
    connect(button, &QPushButton::clicked, this, std::move(pressed));
    column->addWidget(button);
    return panel;
}

void SupportSettingsScreen::openRemoteSupport()
{
    // The launcher answers later, so the message waits for its result: true shows the "opened"
    // text, false the "missing" one. If the screen is closed before that, the answer is dropped
    // and nothing is shown.
    QCoro::connect(m_sources.launcher.openAnyDesk(), this, [this](bool started) {
        TopToast::showSnack(
                this,
                SnackBar{.content = started ? t(tr::supAnydeskOpened) : t(tr::supAnydeskMissing),
                         .backgroundColor = AppTheme::accent()});
    });
}

void SupportSettingsScreen::contactSupport()
{
    // No result comes back to the screen, so unlike the remote tool this shows no message of its
    // own.
    startDetached(m_sources.launcher.contactSupport(), "support contact");
}

} // namespace velmora::pos
