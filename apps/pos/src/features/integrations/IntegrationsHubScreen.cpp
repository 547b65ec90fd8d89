/*
 * Shows the integrations page: a switch for the fiscal service, cards that lead to further
 * screens, and a hint. The switch has no state of its own to go by: showState() sets it from the
 * settings, at the start, whenever the settings report a change and after each attempt to store. A
 * press goes through toggle(), which stores a changed copy of the settings and shows an error line
 * if that fails. The cards hold a callback that passes a location to m_sources.open, so the screen
 * itself does not navigate.
 */
#include "features/integrations/IntegrationsHubScreen.h"

#include "platform/async/Caught.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/settings/SettingsService.h"
#include "theme/AppTheme.h"
#include "features/integrations/IntegrationsStyle.h"
#include "features/integrations/IntegrationsTexts.h"
#include "platform/i18n/keys/ih.h"
#include "uikit/DataLabel.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kHubMaxWidth = 860;

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = new DataLabel(text, parent);
    setTextStyle(label, IntegrationsStyle::kSmallPx, QFont::Bold);
    setTextColor(label, AppTheme::textSecondary());
    // Read after setTextStyle(), so the letter spacing is added to the size and weight set there.
    // Starting from a new QFont would lose both.
    QFont spaced = label->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(spaced);
    return label;
}

// A whole card that opens something when pressed.
class HubCard : public RoundedPanel
{
public:
    // Lays out the card as icon tile, texts and chevron. The texts take the spare width, so the
    // chevron stays at the right edge. The name is also the stem of the child object names:
    // "botCard" gives botCardTitle, botCardBadge and botCardSub.
    HubCard(const QString &name, const QString &icon, const QColor &accent, const QString &title,
            const QString &subtitle, const QString &badge, std::function<void()> open,
            QWidget *parent)
        : RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), IntegrationsStyle::kCardRadius,
                       parent)
        , m_open(std::move(open))
    {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(AppTheme::kMinTouchSize + 32);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(16, 14, 12, 14);
        line->setSpacing(14);
        auto *tile = new RoundedPanel(AppTheme::mix(AppTheme::surface(), accent, 0.15), QColor(),
                                      10, this);
        // A fixed 48 pixels less the margin of 12 on each side leaves 24, the size asked for the
        // glyph. Changing one of the three means changing the others.
        tile->setFixedSize(48, 48);
        auto *tileLine = new QHBoxLayout(tile);
        tileLine->setContentsMargins(12, 12, 12, 12);
        tileLine->addWidget(IntegrationsStyle::glyph(icon, accent, 24, tile));
        line->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *titleLine = new QHBoxLayout;
        titleLine->setSpacing(8);
        auto *titleLabel = new DataLabel(title, this);
        titleLabel->setObjectName(name + QStringLiteral("Title"));
        setTextStyle(titleLabel, 16, QFont::Bold);
        titleLine->addWidget(titleLabel);
        auto *badgeLabel = new DataLabel(badge, this);
        badgeLabel->setObjectName(name + QStringLiteral("Badge"));
        setTextStyle(badgeLabel, 10, QFont::Bold);
        // The badge colour is derived from the accent with the surface as background, instead of
        // using the accent directly, because the text is just 10 pixels high.
        setTextColor(badgeLabel,
                     AppTheme::withContrast(accent, AppTheme::textPrimary2(), {AppTheme::surface()},
                                            5.0));
        titleLine->addWidget(badgeLabel);
        titleLine->addStretch();
        texts->addLayout(titleLine);
        auto *sub = new DataLabel(subtitle, this);
        sub->setObjectName(name + QStringLiteral("Sub"));
        sub->setWordWrap(true);
        setTextStyle(sub, 13);
        setTextColor(sub, AppTheme::textSecondary());
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        line->addWidget(IntegrationsStyle::glyph(QStringLiteral("chevron_right"),
                                                 AppTheme::textMuted(), 24, this));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that took the press, even when the pointer has left
        // it. The rect() test therefore lets a user cancel by dragging off the card. An empty
        // m_open makes the card do nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
            && m_open)
            m_open();
    }

private:
    std::function<void()> m_open;
};

} // namespace

// Builds the page from top to bottom. The switch and its two lower labels are kept as members
// because showState() and toggle() change them later; the cards and the hint stay as built.
IntegrationsHubScreen::IntegrationsHubScreen(Sources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    using namespace IntegrationsTexts;
    setObjectName(QStringLiteral("integrationsHub"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget *bar = IntegrationsStyle::topBar(this, QStringLiteral("integrationsHub"),
                                             t(tr::ihTitle), m_sources.back);
    auto *subtitle = new DataLabel(t(tr::ihSubtitle), bar);
    subtitle->setObjectName(QStringLiteral("integrationsHubSubtitle"));
    setTextStyle(subtitle, IntegrationsStyle::kSmallPx);
    setTextColor(subtitle, AppTheme::textSecondary());
    // Relies on the bar's layout being a QHBoxLayout, as the cast is unchecked, and on its first
    // two items being the ones the subtitle should follow. A change to the order in topBar() moves
    // the subtitle.
    static_cast<QHBoxLayout *>(bar->layout())->insertWidget(2, subtitle);
    column->addWidget(bar);

    QScrollArea *scroll = nullptr;
    // Returns the inner column and sets scroll to the area around it. The area goes into the outer
    // layout, while sections and cards go into page.
    QVBoxLayout *page = IntegrationsStyle::scrollColumn(this, QStringLiteral("integrationsHubPage"),
                                                        kHubMaxWidth, &scroll);
    column->addWidget(scroll, 1);
    // The widget that carries the column, used as parent for what is added to it, so the sections
    // belong to the scrolled page and not to the screen directly.
    QWidget *pageWidget = page->parentWidget();

    page->addWidget(sectionLabel(t(tr::ihTaxSection), pageWidget));
    auto *switchRow = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(),
                                       IntegrationsStyle::kCardRadius, pageWidget);
    switchRow->setObjectName(QStringLiteral("ekassaSwitchRow"));
    auto *switchLine = new QHBoxLayout(switchRow);
    switchLine->setContentsMargins(16, 12, 16, 12);
    switchLine->setSpacing(14);
    switchLine->addWidget(IntegrationsStyle::glyph(QStringLiteral("verified"), AppTheme::accent(),
                                                   24, switchRow));
    auto *switchTexts = new QVBoxLayout;
    auto *switchTitle = new DataLabel(kEkassaSwitch, switchRow);
    setTextStyle(switchTitle, 15, QFont::DemiBold);
    switchTexts->addWidget(switchTitle);
    m_switchSub = new DataLabel(switchRow);
    m_switchSub->setObjectName(QStringLiteral("ekassaSwitchSub"));
    setTextStyle(m_switchSub, 13);
    setTextColor(m_switchSub, AppTheme::textSecondary());
    switchTexts->addWidget(m_switchSub);
    m_error = new DataLabel(switchRow);
    m_error->setObjectName(QStringLiteral("ekassaSwitchError"));
    m_error->setWordWrap(true);
    setTextStyle(m_error, 13, QFont::DemiBold);
    setTextColor(m_error, AppTheme::signalText(AppTheme::color(Semantic::danger)));
    // A hidden widget takes no room in its layout, so the row stays compact until toggle() has an
    // error to show.
    m_error->hide();
    switchTexts->addWidget(m_error);
    switchLine->addLayout(switchTexts, 1);
    m_switch = new ToggleSwitch(switchRow);
    m_switch->setObjectName(QStringLiteral("ekassaSwitch"));
    m_switch->setAccessibleName(kEkassaSwitch);
    switchLine->addWidget(m_switch);
    // The wanted value comes with the signal and is passed on, so toggle() does not read it back
    // from the switch.
    connect(m_switch, &ToggleSwitch::clicked, this, [this](bool on) { toggle(on); });
    page->addWidget(switchRow);

    // Makes the callback for one card. The location is copied into the inner lambda, as the
    // reference ends with this call. m_sources.open is tested inside because the lambda itself is
    // never empty, so the card's own test of m_open would not notice a missing opener. The test
    // runs at the press, not while the page is built.
    const auto opener = [this](const QString &location) {
        return [this, location] {
            if (m_sources.open)
                m_sources.open(location);
        };
    };
    page->addWidget(new HubCard(QStringLiteral("ekassaCard"), QStringLiteral("receipt_long"),
                                AppTheme::accent(), t(tr::ihEkassaTitle), t(tr::ihEkassaSub),
                                t(tr::ihEkassaBadge),
                                opener(QStringLiteral("/settings/ekassa-receipts")), pageWidget));
    page->addWidget(sectionLabel(t(tr::ihDeliverySection), pageWidget));
    page->addWidget(new HubCard(QStringLiteral("deliveryCard"), QStringLiteral("delivery_dining"),
                                AppTheme::color(Semantic::deliveryOrder), t(tr::ihDeliveryTitle),
                                t(tr::ihDeliverySub), t(tr::ihDeliveryBadge),
                                opener(QStringLiteral("/settings/integrations/delivery")),
                                pageWidget));
    page->addWidget(sectionLabel(kNoticesSection, pageWidget));
    page->addWidget(new HubCard(QStringLiteral("botCard"), QStringLiteral("chat"),
                                AppTheme::color(Semantic::whatsApp), kBotTitle, kBotSub, kBotBadge,
                                opener(QStringLiteral("/settings/integrations/bot")), pageWidget));

    auto *hint = new RoundedPanel(AppTheme::color(Semantic::tipFill),
                                  AppTheme::color(Semantic::tipEdge), 10, pageWidget);
    hint->setObjectName(QStringLiteral("integrationsHint"));
    auto *hintLine = new QHBoxLayout(hint);
    hintLine->setContentsMargins(14, 10, 14, 10);
    hintLine->addWidget(IntegrationsStyle::glyph(QStringLiteral("lightbulb"),
                                                 AppTheme::color(Semantic::tipText), 20, hint));
    auto *hintText = new DataLabel(t(tr::ihHint), hint);
    hintText->setWordWrap(true);
    setTextStyle(hintText, 13);
    setTextColor(hintText, AppTheme::color(Semantic::tipText));
    hintLine->addWidget(hintText, 1);
    page->addWidget(hint);
    // Takes up the height left over, so the cards keep their size and stay at the top when the
    // window is taller than the page.
    page->addStretch();

    // Keeps the switch right when the settings change from somewhere else while this page is open.
    // The connection ends with the screen, as this is its context.
    connect(&m_sources.settings, &SettingsService::changed, this, [this] { showState(); });
    showState();
}

// Sets the switch and the line below it from one read of the settings, so the two agree. The error
// line is left alone: toggle() is the one that shows and hides it, and a settings change in
// between does not wipe a message.
void IntegrationsHubScreen::showState()
{
    const bool on = m_sources.settings.state().ekassaEnabled;
    m_switch->setChecked(on);
    m_switchSub->setText(on ? IntegrationsTexts::kEkassaOn : IntegrationsTexts::kEkassaOff);
}

// Stores the new value and lets the settings decide what is shown. The error of an earlier attempt
// is hidden first, so a message on screen belongs to the latest press that has failed.
void IntegrationsHubScreen::toggle(bool on)
{
    m_error->hide();
    // The record with only the switch changed.
    RestaurantSettings next = m_sources.settings.state();
    // Set on the copy and not on the live settings. update() is given a whole record, so the other
    // fields must be carried along from the current state.
    next.ekassaEnabled = on;
    // The callback has this as its context and is not run if the screen is closed before the store
    // has ended.
    QCoro::connect(caughtWithReason(m_sources.settings.update(std::move(next)), "fiscalSwitch"),
                   this, [this](Result<> stored) {
                       if (!stored) {
                           m_error->setText(IntegrationsTexts::kErrorPrefix
                                            + stored.failure().message);
                           m_error->show();
                       }
                       // Runs after success and failure alike. The press may already have moved
                       // the switch, so after a failed store this sets it back to what the
                       // settings hold, with the error line next to it as the explanation.
                       showState();
                   });
}

} // namespace velmora::pos
