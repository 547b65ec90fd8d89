/*
 * Shows the delivery platforms as a list of status cards and, for one platform, a form that reads,
 * saves and tests its settings. Both screens send requests to the delivery service and redraw
 * themselves in showState() from their members when the answers arrive. The list rebuilds its
 * cards on every successful load and loads again when a platform's screen reports back. The form
 * builds its widgets once; takeSettings() copies a reading into them with signals blocked, and
 * save() refuses to write until a reading has succeeded. Menu link requests run beside saving and
 * testing with their own state.
 */
#include "features/integrations/DeliveryScreens.h"

#include "theme/TextScale.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/integrations/IntegrationSecrets.h"
#include "core/integrations/delivery/DeliveryIntegrationService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/integrations/IntegrationsStyle.h"
#include "features/integrations/IntegrationsTexts.h"
#include "platform/i18n/keys/mod.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/LoadStates.h"
#include "uikit/PullToReload.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/WidgetStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kDeliveryMaxWidth = 760;
// The slider counts in steps, so the minimum and maximum have to be multiples of the step;
// otherwise the divisions by kPrepStep lose the remainder and the range shifts.
constexpr int kPrepStep = 5;
constexpr int kPrepMin = 5;
constexpr int kPrepMax = 60;

// Uses the system's fixed-width font for addresses and identifiers, scaled through TextScale so
// that it follows the size of the other text.
QFont monoFont(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(TextScale::pixels(pixelSize));
    return font;
}

RoundedPanel *card(QWidget *parent, const QString &name)
{
    auto *panel = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(),
                                   IntegrationsStyle::kCardRadius, parent);
    panel->setObjectName(name);
    return panel;
}

// Word wrap is on for each label made here, so long translations grow downwards instead of
// widening the card.
DataLabel *text(const QString &value, int px, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    auto *label = new DataLabel(value, parent);
    label->setWordWrap(true);
    setTextStyle(label, px, weight);
    return label;
}

// A platform's card on the list; pressing it opens the platform's settings.
class ProviderCard : public RoundedPanel
{
public:
    // Draws the config once and keeps none of it, so a changed setting shows only when the list
    // builds a new card. The object names of the inner labels start with the card's own name,
    // which must therefore be set before they are created.
    ProviderCard(DeliveryProvider provider, const DeliveryIntegrationConfig &config,
                 std::function<void()> open, QWidget *parent)
        : RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), IntegrationsStyle::kCardRadius,
                       parent)
        , m_open(std::move(open))
    {
        const QString slug = deliveryProviderSlug(provider);
        setObjectName(QStringLiteral("providerCard_") + slug);
        setCursor(Qt::PointingHandCursor);
        const QColor brand = IntegrationsStyle::providerColour(provider);
        const DeliveryStatusInfo status = deliveryStatusInfo(config);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(16, 14, 12, 14);
        line->setSpacing(14);
        auto *tile = new RoundedPanel(AppTheme::mix(AppTheme::surface(), brand, 0.15), QColor(), 10,
                                      this);
        tile->setFixedSize(48, 48);
        auto *tileLine = new QHBoxLayout(tile);
        tileLine->setContentsMargins(12, 12, 12, 12);
        tileLine->addWidget(IntegrationsStyle::glyph(IntegrationsStyle::providerIcon(provider),
                                                     brand, 24, tile));
        line->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *titleLine = new QHBoxLayout;
        titleLine->addWidget(text(deliveryProviderDisplayName(provider), 16, this, QFont::Bold));
        // The fill is worked out first because the badge's text colour is chosen against it below.
        // Change the fill and the same value has to reach withContrast(), or the contrast is
        // measured against the wrong background.
        const QColor badgeFill =
                AppTheme::mix(AppTheme::surface(), status.colour, config.enabled ? 0.15 : 0.10);
        auto *badge = new RoundedPanel(badgeFill, QColor(), 8, this);
        auto *badgeLine = new QHBoxLayout(badge);
        badgeLine->setContentsMargins(8, 2, 8, 2);
        DataLabel *badgeText = text(status.label, 11, badge, QFont::Bold);
        badgeText->setObjectName(objectName() + QStringLiteral("Status"));
        setTextColor(
                badgeText,
                AppTheme::withContrast(status.colour, AppTheme::textPrimary2(), {badgeFill}, 5.0));
        badgeLine->addWidget(badgeText);
        titleLine->addWidget(badge);
        titleLine->addStretch();
        texts->addLayout(titleLine);
        DataLabel *description = text(status.description, 13, this);
        description->setObjectName(objectName() + QStringLiteral("Description"));
        setTextColor(description, AppTheme::textSecondary());
        texts->addWidget(description);
        // A venue that is set but empty is treated like a missing one, so no bare prefix is shown.
        if (config.venueId && !config.venueId->isEmpty()) {
            auto *venueLine = new QHBoxLayout;
            DataLabel *prefix = text(t(tr::modDeliveryVenuePrefix), 12, this);
            setTextColor(prefix, AppTheme::textSecondary());
            venueLine->addWidget(prefix);
            auto *venue = new DataLabel(*config.venueId, this);
            venue->setObjectName(objectName() + QStringLiteral("Venue"));
            venue->setFont(monoFont(12));
            venueLine->addWidget(venue);
            venueLine->addStretch();
            texts->addLayout(venueLine);
        }
        line->addLayout(texts, 1);
        line->addWidget(IntegrationsStyle::glyph(QStringLiteral("chevron_right"),
                                                 AppTheme::textMuted(), 24, this));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and not on press, and only while the pointer is still inside, so the
        // user can cancel by dragging off the card before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
            && m_open)
            m_open();
    }

private:
    std::function<void()> m_open;
};

} // namespace

// Maps a config to one of three states, and the order of the checks matters. A complete config is
// active, whatever else holds; one that is switched on but not complete is unfinished; the rest
// are off. The active text also says whether orders are accepted automatically.
DeliveryStatusInfo deliveryStatusInfo(const DeliveryIntegrationConfig &config)
{
    if (config.isComplete()) {
        return {t(tr::modDeliveryStatusActive), AppTheme::success(),
                t(tr::modDeliveryStatusActiveDescPrefix) + QLatin1Char(' ')
                        + (config.autoAccept ? t(tr::modDeliveryAutoAcceptYes)
                                             : t(tr::modDeliveryAutoAcceptNo))};
    }
    if (config.enabled)
        return {t(tr::modDeliveryStatusIncomplete), AppTheme::color(Semantic::warning),
                t(tr::modDeliveryStatusIncompleteDesc)};
    return {t(tr::modDeliveryStatusOff), AppTheme::textMuted(), t(tr::modDeliveryStatusOffDesc)};
}

// Turns the time since a test into the largest whole unit, rounding down: 59 seconds is "just
// now", 119 seconds is 1 minute, 7199 seconds is 1 hour and 90000 seconds is 1 day. A test time
// ahead of now gives a negative number, which falls into the first case, as can happen when two
// clocks differ.
QString timeSinceTest(const QDateTime &at, const QDateTime &now)
{
    const qint64 seconds = at.secsTo(now);
    if (seconds < 60)
        return IntegrationsTexts::kJustNow;
    if (seconds < 60 * 60)
        return QString::number(seconds / 60) + IntegrationsTexts::kMinutesAgo;
    if (seconds < 24 * 60 * 60)
        return QString::number(seconds / 3600) + IntegrationsTexts::kHoursAgo;
    return QString::number(seconds / 86400) + IntegrationsTexts::kDaysAgo;
}

// ---- The list ----------------------------------------------------------------------------

DeliveryIntegrationsScreen::DeliveryIntegrationsScreen(Sources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("deliveryIntegrations"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // topBar() fills this pointer when it creates the button, so the connection has to come after
    // that call.
    QToolButton *refresh = nullptr;
    column->addWidget(IntegrationsStyle::topBar(this, QStringLiteral("deliveryIntegrations"),
                                                t(tr::modDeliveryAppBarTitle), m_sources.back,
                                                &refresh, t(tr::modDeliveryRefresh)));
    connect(refresh, &QToolButton::clicked, this, [this] { load(); });
    // The pages are swapped inside this body, below the bar, so going back and refreshing stay
    // possible while loading and after a failure.
    auto *body = new QWidget(this);
    // Created here and not in the initializer list, because the pages need the body widget, which
    // exists only from this point.
    m_pages.emplace(body);
    m_pages->setPage(LoadStates::State::loading,
                     makeLoadingPage(QStringLiteral("deliveryLoading"), body, QSize(200, 0)));
    m_error = new DataLabel(body);
    m_error->setObjectName(QStringLiteral("deliveryLoadError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    setTextColor(m_error, AppTheme::signalText(AppTheme::color(Semantic::danger)));
    m_pages->setPage(LoadStates::State::failed, m_error);
    QScrollArea *scroll = nullptr;
    m_cards = IntegrationsStyle::scrollColumn(body, QStringLiteral("deliveryList"),
                                              kDeliveryMaxWidth, &scroll);
    m_pages->setPage(LoadStates::State::content, scroll);
    m_pull = new PullToReload(scroll);
    connect(m_pull, &PullToReload::reloadRequested, this, &DeliveryIntegrationsScreen::load);
    column->addWidget(body, 1);
    showState();
    load();
}

// Starts a reading of all platforms. The refresh button, the pull gesture, the constructor and a
// returning platform screen all come here, so several readings can be under way at once.
void DeliveryIntegrationsScreen::load()
{
    m_loading = true;
    // Drops the message of an earlier failure; left in place, it would hide the cards even after
    // this reading succeeds.
    m_errorText.reset();
    showState();
    // A reload can start while an earlier load is still out; an answer that
    // comes after a later one's is out of date.
    const int number = ++m_loadNumber;
    QCoro::connect(m_sources.service.getAll(), this, [this, number](DeliveryProvidersLoad loaded) {
        // If load 1 is still out when load 2 starts, m_loadNumber is 2. The answer to load 1 then
        // finds 1 != 2 and leaves, wherever it falls in time, and the loading page stays until the
        // answer to load 2.
        if (number != m_loadNumber)
            return;
        m_loading = false;
        // Ends the pull gesture for the current reading, whether it worked or not. An outdated
        // answer returns before this line, so the indicator keeps running until the latest one is
        // in.
        m_pull->finished();
        m_settings = loaded.settings;
        if (loaded.error)
            m_errorText = t(tr::modDeliveryLoadErrorPrefix) + QLatin1Char(' ') + *loaded.error;
        showState();
    });
}

// Picks one page, with loading ahead of an error and an error ahead of the cards. Only the last
// case touches the card list, which it empties and builds again from m_settings.
void DeliveryIntegrationsScreen::showState()
{
    if (m_loading) {
        m_pages->show(LoadStates::State::loading);
        return;
    }
    if (m_errorText) {
        m_error->setText(*m_errorText);
        m_pages->show(LoadStates::State::failed);
        return;
    }
    QWidget *page = m_cards->parentWidget();
    // Takes from the front until the layout is empty. The stretch at the end is an item without a
    // widget, hence the check below.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        // The widget goes when control is back in the event loop, so a card whose mouse handler is
        // still running outlives that handler.
        if (item->widget())
            item->widget()->deleteLater();
        // takeAt() hands the item over to the caller, and deleting the item does not delete its
        // widget; both need their own release.
        delete item;
    }
    auto *header = card(page, QStringLiteral("deliveryHeader"));
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(16, 14, 16, 14);
    headerLine->addWidget(IntegrationsStyle::glyph(QStringLiteral("delivery_dining"),
                                                   AppTheme::accent(), 32, header));
    auto *headerTexts = new QVBoxLayout;
    headerTexts->addWidget(text(t(tr::modDeliveryHeaderTitle), 17, header, QFont::Bold));
    DataLabel *headerBody = text(t(tr::modDeliveryHeaderBody), 13, header);
    setTextColor(headerBody, AppTheme::textSecondary());
    headerTexts->addWidget(headerBody);
    headerLine->addLayout(headerTexts, 1);
    m_cards->addWidget(header);
    // The order of deliveryProviders() is the order of the cards on the screen.
    for (DeliveryProvider provider : deliveryProviders()) {
        m_cards->addWidget(new ProviderCard(
                provider, m_settings.value(provider),
                [this, provider] {
                    if (!m_sources.openProvider)
                        return;
                    // The callback is handed to the other screen and may be called after this list
                    // has been destroyed. The guarded pointer is then null and nothing happens; a
                    // captured this would dangle.
                    QPointer<DeliveryIntegrationsScreen> self(this);
                    // Loading again brings the card's status in line with what was changed on the
                    // platform's screen.
                    m_sources.openProvider(provider, [self] {
                        if (self)
                            self->load();
                    });
                },
                page));
    }
    auto *footer = card(page, QStringLiteral("deliveryFooter"));
    auto *footerLine = new QHBoxLayout(footer);
    footerLine->setContentsMargins(16, 12, 16, 12);
    footerLine->addWidget(
            IntegrationsStyle::glyph(QStringLiteral("info"), AppTheme::textSecondary(), 20, footer),
            0, Qt::AlignTop);
    // An address that cannot be derived from the configured one gives kNoAddress in the footer,
    // not an empty gap.
    const QString base = IntegrationSecrets::publicApiBase(m_sources.publicApi)
                                 .value_or(IntegrationsTexts::kNoAddress);
    DataLabel *footerText =
            text(t(tr::modDeliveryFooterInfo).replace(QStringLiteral("{public}/api/v1"), base), 12,
                 footer);
    footerText->setObjectName(QStringLiteral("deliveryFooterText"));
    setTextColor(footerText, AppTheme::textSecondary());
    footerLine->addWidget(footerText, 1);
    m_cards->addWidget(footer);
    m_cards->addStretch();
    m_pages->show(LoadStates::State::content);
}

// ---- One platform's settings -------------------------------------------------------------

namespace {

// Makes the field for a key or secret. It is created empty, and this screen never writes a stored
// value into it; what is stored is hinted by the placeholder from storedHint().
QLineEdit *secretField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumHeight(AppTheme::kMinTouchSize);
    // Admits one character beyond the limit, so a pasted value that is too long remains too long.
    // The exact limit would cut it silently into a different value of valid length.
    field->setMaxLength(IntegrationSecrets::kMaxSecretLength + 1);
    // Nothing typed here is offered to other programs or kept by the toolkit.
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    return field;
}

// Returns a layout without an owner, which the caller has to pass to addLayout(). The labels
// already belong to the given parent.
QHBoxLayout *labelLine(const QString &label, bool required, QWidget *parent)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(2);
    line->addWidget(text(label, 13, parent, QFont::DemiBold));
    if (required) {
        DataLabel *star = text(QStringLiteral(" *"), 13, parent, QFont::Bold);
        setTextColor(star, AppTheme::signalText(AppTheme::color(Semantic::danger)));
        line->addWidget(star);
    }
    line->addStretch();
    return line;
}

// Builds the placeholder of a secret field. With nothing stored, or an empty value, it returns the
// given hint. Otherwise it returns the prefix and the masked value, followed by kKeepEmpty when
// keepNote is set; here the API key asks for that note and the webhook secret does not.
QString storedHint(const std::optional<QString> &stored, const QString &empty, bool keepNote)
{
    if (!stored || stored->isEmpty())
        return empty;
    return IntegrationsTexts::kStoredPrefix + IntegrationSecrets::masked(*stored)
            + (keepNote ? IntegrationsTexts::kKeepEmpty : QString());
}

} // namespace

// m_brand is worked out from m_sources.provider, so m_sources has to be declared before m_brand in
// the class: members are initialised in the order of declaration, not in the order written here.
DeliveryProviderSettingsScreen::DeliveryProviderSettingsScreen(Sources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
    , m_brand(IntegrationsStyle::providerColour(m_sources.provider))
{
    // The clock can be passed in, which lets a caller fix the time shown for the last test.
    // Without one the system time is used, so now can be called without a check later.
    if (!m_sources.now)
        m_sources.now = [] { return QDateTime::currentDateTime(); };
    setObjectName(QStringLiteral("deliveryProviderSettings"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(IntegrationsStyle::topBar(this, QStringLiteral("deliveryProvider"),
                                                deliveryProviderDisplayName(m_sources.provider),
                                                m_sources.back));
    auto *body = new QWidget(this);
    m_pages.emplace(body);
    m_pages->setPage(
            LoadStates::State::loading,
            makeLoadingPage(QStringLiteral("deliveryProviderLoading"), body, QSize(200, 0)));
    QScrollArea *scroll = nullptr;
    QVBoxLayout *form = IntegrationsStyle::scrollColumn(
            body, QStringLiteral("deliveryProviderForm"), kDeliveryMaxWidth, &scroll);
    m_pages->setPage(LoadStates::State::content, scroll);
    // Has to run before showState() and load(), which use the widgets it creates without null
    // checks.
    buildForm(form);
    column->addWidget(body, 1);
    showState();
    load();
}

// Creates the form's widgets once, from top to bottom: header, activation, API access, order
// handling, messages, last test and buttons. Texts that depend on state are left empty here and
// filled in by showState().
void DeliveryProviderSettingsScreen::buildForm(QVBoxLayout *column)
{
    using namespace IntegrationsTexts;
    QWidget *page = column->parentWidget();
    const QString name = deliveryProviderDisplayName(m_sources.provider);

    auto *header = new RoundedPanel(AppTheme::mix(AppTheme::surface(), m_brand, 0.12), QColor(),
                                    IntegrationsStyle::kCardRadius, page);
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(16, 14, 16, 14);
    headerLine->addWidget(IntegrationsStyle::glyph(
            IntegrationsStyle::providerIcon(m_sources.provider), m_brand, 32, header));
    auto *headerTexts = new QVBoxLayout;
    headerTexts->addWidget(text(name + kIntegrationSuffix, 17, header, QFont::Bold));
    DataLabel *headerSub = text(kHeaderLine, 13, header);
    setTextColor(headerSub, AppTheme::textSecondary());
    headerTexts->addWidget(headerSub);
    headerLine->addLayout(headerTexts, 1);
    column->addWidget(header);

    auto *enabledCard = card(page, QStringLiteral("deliveryEnabledCard"));
    auto *enabledLine = new QHBoxLayout(enabledCard);
    enabledLine->setContentsMargins(16, 12, 16, 12);
    auto *enabledTexts = new QVBoxLayout;
    enabledTexts->addWidget(text(kActive, 15, enabledCard, QFont::Bold));
    m_enabledLine = text(QString(), 13, enabledCard);
    m_enabledLine->setObjectName(QStringLiteral("deliveryEnabledLine"));
    setTextColor(m_enabledLine, AppTheme::textSecondary());
    enabledTexts->addWidget(m_enabledLine);
    enabledLine->addLayout(enabledTexts, 1);
    m_enabled = new ToggleSwitch(enabledCard);
    m_enabled->setObjectName(QStringLiteral("deliveryEnabled"));
    m_enabled->setAccessibleName(kActive);
    // The switches only redraw the form; their values are read when save() runs.
    connect(m_enabled, &ToggleSwitch::toggled, this, [this] { showState(); });
    enabledLine->addWidget(m_enabled);
    column->addWidget(enabledCard);

    auto *apiCard = card(page, QStringLiteral("deliveryApiCard"));
    auto *api = new QVBoxLayout(apiCard);
    api->setContentsMargins(16, 14, 16, 14);
    api->setSpacing(8);
    api->addWidget(text(kApiCard, 15, apiCard, QFont::Bold));
    api->addLayout(labelLine(kApiKey, true, apiCard));
    m_apiKey = secretField(QStringLiteral("deliveryApiKey"), apiCard);
    m_apiKey->setAccessibleName(kApiKey);
    api->addWidget(m_apiKey);
    api->addLayout(labelLine(kVenueId, true, apiCard));
    m_venueId = new QLineEdit(apiCard);
    m_venueId->setObjectName(QStringLiteral("deliveryVenueId"));
    m_venueId->setPlaceholderText(kVenueHint);
    m_venueId->setMinimumHeight(AppTheme::kMinTouchSize);
    m_venueId->setAccessibleName(kVenueId);
    api->addWidget(m_venueId);
    api->addLayout(labelLine(kSecret, false, apiCard));
    m_secret = secretField(QStringLiteral("deliveryWebhookSecret"), apiCard);
    m_secret->setAccessibleName(kSecret);
    api->addWidget(m_secret);

    auto *links = new RoundedPanel(AppTheme::inputBg(), AppTheme::borderColor(), 10, apiCard);
    auto *linksColumn = new QVBoxLayout(links);
    linksColumn->setContentsMargins(12, 10, 12, 10);
    linksColumn->addWidget(text(kWebhookLabel, 12, links, QFont::DemiBold));
    auto *webhookLine = new QHBoxLayout;
    m_webhook = new DataLabel(links);
    m_webhook->setObjectName(QStringLiteral("deliveryWebhookUrl"));
    m_webhook->setFont(monoFont(12));
    m_webhook->setMinimumWidth(0);
    // Ignored makes the layout disregard the label's own width, so a long address cannot widen the
    // form. The label takes whatever room the stretch gives it.
    m_webhook->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    webhookLine->addWidget(m_webhook, 1);
    m_copyWebhook =
            makeButton(ButtonRole::text, QStringLiteral("deliveryCopyWebhook"), QString(), links);
    m_copyWebhook->setIcon(AppIcons::named(QStringLiteral("content_copy")).icon(m_brand));
    m_copyWebhook->setToolTip(kCopy);
    m_copyWebhook->setAccessibleName(kCopy);
    // Worked out once, as the public address, the platform and the brand stay the same while the
    // screen is open. The click handler captures its own copy.
    const std::optional<QString> webhook = IntegrationSecrets::deliveryWebhookAddress(
            m_sources.publicApi, deliveryProviderSlug(m_sources.provider), m_sources.brandSlug);
    m_webhook->setText(webhook.value_or(kNoAddress));
    // Without an address the label shows kNoAddress, and the disabled button keeps that message
    // from being copied as if it were a link.
    m_copyWebhook->setEnabled(webhook.has_value());
    connect(m_copyWebhook, &QPushButton::clicked, this, [this, webhook] {
        if (!webhook)
            return;
        QApplication::clipboard()->setText(*webhook);
        IntegrationsStyle::toast(this, kWebhookCopied);
    });
    webhookLine->addWidget(m_copyWebhook);
    linksColumn->addLayout(webhookLine);
    linksColumn->addWidget(hairline(links));
    linksColumn->addWidget(text(kMenuLabel, 12, links, QFont::DemiBold));
    auto *menuLine = new QHBoxLayout;
    m_menuText = new DataLabel(links);
    m_menuText->setObjectName(QStringLiteral("deliveryMenuUrl"));
    m_menuText->setWordWrap(true);
    m_menuText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    menuLine->addWidget(m_menuText, 1);
    m_menuShow =
            makeButton(ButtonRole::secondary, QStringLiteral("deliveryMenuShow"), kMenuShow, links);
    connect(m_menuShow, &QPushButton::clicked, this, [this] { showMenuLink(); });
    menuLine->addWidget(m_menuShow);
    m_menuCopy = makeButton(ButtonRole::text, QStringLiteral("deliveryMenuCopy"), QString(), links);
    m_menuCopy->setIcon(AppIcons::named(QStringLiteral("content_copy")).icon(m_brand));
    m_menuCopy->setToolTip(kCopy);
    m_menuCopy->setAccessibleName(kCopy);
    connect(m_menuCopy, &QPushButton::clicked, this, [this] {
        // Derived again at each click, because the link arrives after the form is built and can be
        // replaced by rotateMenuLink(). No link, or one that cannot be shared, leaves the
        // clipboard as it was.
        const std::optional<QString> shown =
                m_menuLink ? IntegrationSecrets::shareableAddress(*m_menuLink) : std::nullopt;
        if (!shown)
            return;
        QApplication::clipboard()->setText(*shown);
        IntegrationsStyle::toast(this, IntegrationsTexts::kMenuCopied);
    });
    menuLine->addWidget(m_menuCopy);
    m_menuRenew =
            makeButton(ButtonRole::text, QStringLiteral("deliveryMenuRenew"), QString(), links);
    m_menuRenew->setIcon(AppIcons::named(QStringLiteral("sync")).icon(m_brand));
    m_menuRenew->setToolTip(kMenuRenew);
    m_menuRenew->setAccessibleName(kMenuRenew);
    connect(m_menuRenew, &QPushButton::clicked, this, [this] { rotateMenuLink(); });
    menuLine->addWidget(m_menuRenew);
    linksColumn->addLayout(menuLine);
    api->addWidget(links);
    column->addWidget(apiCard);

    auto *flowCard = card(page, QStringLiteral("deliveryFlowCard"));
    auto *flow = new QVBoxLayout(flowCard);
    flow->setContentsMargins(16, 14, 16, 14);
    flow->setSpacing(10);
    flow->addWidget(text(kFlowCard, 15, flowCard, QFont::Bold));
    auto *dryBox = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 10, flowCard);
    dryBox->setObjectName(QStringLiteral("deliveryDryRunBox"));
    // showState() casts this member back to RoundedPanel without a check to recolour it, so it has
    // to keep pointing to a panel of that type.
    m_dryRunBox = dryBox;
    auto *dryLine = new QHBoxLayout(dryBox);
    dryLine->setContentsMargins(12, 10, 12, 10);
    m_dryRunIcon = new QLabel(dryBox);
    m_dryRunIcon->setFixedSize(24, 24);
    dryLine->addWidget(m_dryRunIcon, 0, Qt::AlignTop);
    auto *dryTexts = new QVBoxLayout;
    m_dryRunTitle = text(QString(), 14, dryBox, QFont::Bold);
    m_dryRunTitle->setObjectName(QStringLiteral("deliveryDryRunTitle"));
    dryTexts->addWidget(m_dryRunTitle);
    m_dryRunText = text(QString(), 12, dryBox);
    dryTexts->addWidget(m_dryRunText);
    dryLine->addLayout(dryTexts, 1);
    m_dryRun = new ToggleSwitch(dryBox);
    m_dryRun->setObjectName(QStringLiteral("deliveryDryRun"));
    m_dryRun->setAccessibleName(kDryRunOnTitle);
    connect(m_dryRun, &ToggleSwitch::toggled, this, [this] { showState(); });
    dryLine->addWidget(m_dryRun);
    flow->addWidget(dryBox);

    auto *autoLine = new QHBoxLayout;
    auto *autoTexts = new QVBoxLayout;
    autoTexts->addWidget(text(kAutoAccept, 14, flowCard, QFont::Bold));
    m_autoAcceptLine = text(QString(), 12, flowCard);
    m_autoAcceptLine->setObjectName(QStringLiteral("deliveryAutoAcceptLine"));
    setTextColor(m_autoAcceptLine, AppTheme::textSecondary());
    autoTexts->addWidget(m_autoAcceptLine);
    autoLine->addLayout(autoTexts, 1);
    m_autoAccept = new ToggleSwitch(flowCard);
    m_autoAccept->setObjectName(QStringLiteral("deliveryAutoAccept"));
    m_autoAccept->setAccessibleName(kAutoAccept);
    connect(m_autoAccept, &ToggleSwitch::toggled, this, [this] { showState(); });
    autoLine->addWidget(m_autoAccept);
    flow->addLayout(autoLine);

    m_prepTitle = text(QString(), 14, flowCard, QFont::Bold);
    m_prepTitle->setObjectName(QStringLiteral("deliveryPrepTitle"));
    flow->addWidget(m_prepTitle);
    DataLabel *prepLine = text(kPrepLine, 12, flowCard);
    setTextColor(prepLine, AppTheme::textSecondary());
    flow->addWidget(prepLine);
    auto *sliderLine = new QHBoxLayout;
    m_prep = new QSlider(Qt::Horizontal, flowCard);
    m_prep->setObjectName(QStringLiteral("deliveryPrepSlider"));
    // One step is five minutes: the slider's values are 1..12 (5..60 minutes).
    m_prep->setRange(kPrepMin / kPrepStep, kPrepMax / kPrepStep);
    m_prep->setPageStep(1);
    m_prep->setMinimumHeight(AppTheme::kMinTouchSize);
    m_prep->setAccessibleName(kPrepTitle);
    // Connected after setRange(), which moves the slider from 0 to 1 and would otherwise mark it
    // as touched and call showState() before the widgets below exist. takeSettings() blocks this
    // signal, so later only a move of the slider itself sets the flag.
    connect(m_prep, &QSlider::valueChanged, this, [this] {
        m_sliderTouched = true;
        showState();
    });
    sliderLine->addWidget(m_prep, 1);
    m_prepValue = text(QString(), 13, flowCard, QFont::DemiBold);
    m_prepValue->setObjectName(QStringLiteral("deliveryPrepValue"));
    sliderLine->addWidget(m_prepValue);
    flow->addLayout(sliderLine);
    column->addWidget(flowCard);

    const QColor danger = AppTheme::color(Semantic::danger);
    // The fill is shared by the box and the contrast check of its text, so that both refer to the
    // same background.
    const QColor errorFill = AppTheme::mix(AppTheme::surface(), danger, 0.1);
    auto *errorBox = new RoundedPanel(errorFill, QColor(), 10, page);
    errorBox->setObjectName(QStringLiteral("deliveryErrorBox"));
    auto *errorLine = new QHBoxLayout(errorBox);
    errorLine->setContentsMargins(12, 10, 12, 10);
    errorLine->addWidget(IntegrationsStyle::glyph(QStringLiteral("error"), danger, 20, errorBox));
    m_error = text(QString(), 13, errorBox, QFont::DemiBold);
    m_error->setObjectName(QStringLiteral("deliveryError"));
    setTextColor(m_error,
                 AppTheme::withContrast(danger, AppTheme::textPrimary2(), {errorFill}, 5.0));
    errorLine->addWidget(m_error, 1);
    // The box is kept apart from its label because setError() hides the box, and with it the icon
    // and the background. The success box works in the same way.
    m_errorBox = errorBox;
    column->addWidget(errorBox);
    const QColor success = AppTheme::success();
    const QColor successFill = AppTheme::mix(AppTheme::surface(), success, 0.12);
    auto *successBox = new RoundedPanel(successFill, QColor(), 10, page);
    successBox->setObjectName(QStringLiteral("deliverySuccessBox"));
    auto *successLine = new QHBoxLayout(successBox);
    successLine->setContentsMargins(12, 10, 12, 10);
    successLine->addWidget(
            IntegrationsStyle::glyph(QStringLiteral("check_circle"), success, 20, successBox));
    m_success = text(QString(), 13, successBox, QFont::DemiBold);
    m_success->setObjectName(QStringLiteral("deliverySuccess"));
    setTextColor(m_success,
                 AppTheme::withContrast(success, AppTheme::textPrimary2(), {successFill}, 5.0));
    successLine->addWidget(m_success, 1);
    m_successBox = successBox;
    column->addWidget(successBox);

    m_lastTest = text(QString(), 13, page, QFont::DemiBold);
    m_lastTest->setObjectName(QStringLiteral("deliveryLastTest"));
    column->addWidget(m_lastTest);

    auto *buttons = new QHBoxLayout;
    m_testButton =
            makeButton(ButtonRole::secondary, QStringLiteral("deliveryTest"), kTestButton, page);
    connect(m_testButton, &QPushButton::clicked, this, [this] { test(); });
    buttons->addWidget(m_testButton, 1);
    m_saveButton = makeButton(ButtonRole::primary, QStringLiteral("deliverySave"), kSave, page);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    // Stretch 2 against 1 gives the save button twice the share of the row that the test button
    // gets.
    buttons->addWidget(m_saveButton, 2);
    column->addLayout(buttons);
    column->addStretch();
}

// Copies a reading into the form and makes it the new baseline. The switches, the slider and the
// venue are overwritten, including edits that were not saved; text typed into the two secret
// fields stays. It does not redraw, so the caller has to call showState() afterwards.
void DeliveryProviderSettingsScreen::takeSettings(const DeliveryIntegrationConfig &config)
{
    m_settings = config;
    // Without the blockers, each setChecked() would call showState() on a half-filled form, and
    // setValue() would set m_sliderTouched again right after it is cleared below. They release the
    // signals at the end of the method.
    const QSignalBlocker blockEnabled(m_enabled);
    const QSignalBlocker blockDryRun(m_dryRun);
    const QSignalBlocker blockAuto(m_autoAccept);
    const QSignalBlocker blockPrep(m_prep);
    m_enabled->setChecked(config.enabled);
    m_dryRun->setChecked(config.dryRun);
    m_autoAccept->setChecked(config.autoAccept);
    // The exact minutes are kept beside the slider, which can hold only multiples of five.
    m_storedMinutes = config.prepTimeMin;
    m_sliderTouched = false;
    // Rounds to the nearest step and keeps it in range. 17 minutes gives 19 / 5 = 3, shown as 15;
    // 18 gives 20 / 5 = 4, shown as 20. 0 gives 0 and is raised to 1 (5 minutes), while 90 gives
    // 18 and is lowered to 12 (60 minutes).
    m_prep->setValue(std::clamp((config.prepTimeMin + kPrepStep / 2) / kPrepStep,
                                kPrepMin / kPrepStep, kPrepMax / kPrepStep));
    m_venueId->setText(config.venueId.value_or(QString()));
}

// Shows the message, or hides the whole box when there is no value. It leaves the success box
// alone, so a caller starting a new action has to clear both.
void DeliveryProviderSettingsScreen::setError(std::optional<QString> value)
{
    m_error->setText(value.value_or(QString()));
    m_errorBox->setVisible(value.has_value());
}

void DeliveryProviderSettingsScreen::setSuccess(std::optional<QString> value)
{
    m_success->setText(value.value_or(QString()));
    m_successBox->setVisible(value.has_value());
}

// Redraws what depends on the members and the switches. It changes no setting and sends nothing,
// so it may be called at any point after buildForm(), and has to be called after a change to
// m_busy, m_loading, m_menuLink or m_settings.
void DeliveryProviderSettingsScreen::showState()
{
    using namespace IntegrationsTexts;
    m_pages->show(m_loading ? LoadStates::State::loading : LoadStates::State::content);
    m_enabledLine->setText(m_enabled->isChecked() ? kActiveOn : kActiveOff);
    // Before the first reading there are no settings, and the sample is shown as if nothing were
    // stored.
    m_apiKey->setPlaceholderText(
            storedHint(m_settings ? m_settings->apiKey : std::nullopt, kApiKeySample, true));
    m_secret->setPlaceholderText(
            storedHint(m_settings ? m_settings->webhookSecret : std::nullopt, kSecretHint, false));
    const bool dry = m_dryRun->isChecked();
    // A dry run is drawn in the warning colour and live operation in the danger colour, so the
    // riskier mode stands out more. The icon, the border and the title all use this colour.
    const QColor dryColour =
            dry ? AppTheme::color(Semantic::warning) : AppTheme::color(Semantic::danger);
    const QColor dryFill = AppTheme::mix(AppTheme::surface(), dryColour, 0.12);
    static_cast<RoundedPanel *>(m_dryRunBox)->setColors(dryFill, dryColour);
    m_dryRunIcon->setPixmap(
            AppIcons::named(dry ? QStringLiteral("science") : QStringLiteral("flash_on"))
                    .pixmap(24, dryColour, devicePixelRatioF()));
    m_dryRunTitle->setText(dry ? kDryRunOnTitle : kDryRunOffTitle);
    setTextColor(m_dryRunTitle,
                 AppTheme::withContrast(dryColour, AppTheme::textPrimary2(), {dryFill}, 5.0));
    m_dryRunText->setText(dry ? kDryRunOnText : kDryRunOffText);
    m_autoAcceptLine->setText(m_autoAccept->isChecked() ? kAutoAcceptOn : kAutoAcceptOff);
    // An untouched slider must not change the stored time. With 17 stored, the title says 17 while
    // the value beside the slider says 15; once the slider is moved to step 4, both say 20. save()
    // uses the same rule.
    const int minutes = m_sliderTouched ? m_prep->value() * kPrepStep : m_storedMinutes;
    m_prepTitle->setText(kPrepTitle + QString::number(minutes) + kMinutes);
    m_prepValue->setText(QString::number(m_prep->value() * kPrepStep) + kMinutes);

    if (m_menuLink) {
        // A link can be present and still yield no shareable address; then kNoAddress is shown and
        // copying is disabled, while renewing remains possible.
        const std::optional<QString> shown = IntegrationSecrets::shareableAddress(*m_menuLink);
        m_menuText->setText(shown.value_or(kNoAddress));
        m_menuText->setFont(monoFont(12));
        setTextColor(m_menuText, AppTheme::textPrimary2());
        m_menuCopy->setEnabled(shown.has_value());
    } else {
        // The style is set in both branches, since the same label changes between an address in
        // the fixed-width font and an ordinary prompt.
        m_menuText->setText(kMenuPress);
        setTextStyle(m_menuText, 12);
        setTextColor(m_menuText, AppTheme::textMuted());
    }
    // Before there is a link only the show button is visible; afterwards the copy and renew
    // buttons take its place.
    m_menuShow->setVisible(!m_menuLink);
    m_menuShow->setEnabled(!m_menuLoading);
    m_menuShow->setText(m_menuLoading ? kEllipsis : kMenuShow);
    m_menuCopy->setVisible(m_menuLink.has_value());
    m_menuRenew->setVisible(m_menuLink.has_value());

    if (m_settings && m_settings->lastTestAt) {
        // A test with a time but no recorded result counts as failed.
        const bool ok = m_settings->lastTestOk.value_or(false);
        // The age is worked out only when the form is redrawn, so it does not advance by itself
        // while the screen sits idle.
        m_lastTest->setText((ok ? kTestOk : kTestFailed)
                            + timeSinceTest(*m_settings->lastTestAt, m_sources.now()));
        setTextColor(
                m_lastTest,
                AppTheme::signalText(ok ? AppTheme::success() : AppTheme::color(Semantic::danger)));
        m_lastTest->show();
    } else {
        m_lastTest->hide();
    }
    // Saving and testing share m_busy, so both buttons are off during either one, and the save
    // button shows its saving text during a test as well.
    m_testButton->setEnabled(!m_busy);
    m_saveButton->setEnabled(!m_busy);
    m_saveButton->setText(m_busy ? kSaving : kSave);
}

// Reads the stored settings. It does not set m_loading itself, so a caller that wants the loading
// page has to do that first, as save() does. A failure leaves m_loaded as it was and shows the
// form with an error.
void DeliveryProviderSettingsScreen::load()
{
    QCoro::connect(m_sources.service.get(m_sources.provider), this,
                   [this](Result<DeliveryIntegrationConfig> read) {
                       m_loading = false;
                       if (read) {
                           m_loaded = true;
                           takeSettings(read.value());
                       } else {
                           setError(IntegrationsTexts::kLoadFailed + read.failure().message);
                       }
                       showState();
                   });
    showState();
}

// Writes the form's values. Messages of the last action go first, then the form is checked for a
// reading, and only then is m_busy set, so the early return below cannot leave the buttons
// disabled.
void DeliveryProviderSettingsScreen::save()
{
    if (m_busy)
        return;
    setError(std::nullopt);
    setSuccess(std::nullopt);
    // A form that never read the stored settings would overwrite them with
    // blanks: read them first.
    if (!m_loaded) {
        // Has to be set here, as load() only clears it. The user's press is spent on reading, and
        // saving takes another press.
        m_loading = true;
        load();
        return;
    }
    m_busy = true;
    showState();
    DeliveryIntegrationUpdate update;
    // Spaces around a pasted key are removed. An empty field leaves apiKey unset in the update, so
    // an untouched field is told apart from a new key; the webhook secret below is handled in the
    // same way.
    const QString key = m_apiKey->text().trimmed();
    if (!key.isEmpty())
        update.apiKey = key;
    // Unlike the two secrets, the venue is sent even when empty. Its field shows the stored value,
    // so an empty one means that the user cleared it.
    update.venueId = m_venueId->text().trimmed();
    const QString secret = m_secret->text().trimmed();
    if (!secret.isEmpty())
        update.webhookSecret = secret;
    update.enabled = m_enabled->isChecked();
    update.dryRun = m_dryRun->isChecked();
    update.autoAccept = m_autoAccept->isChecked();
    // With 17 minutes stored and the slider not moved, 17 is sent and not the 15 that the slider
    // stands on.
    update.prepTimeMin = m_sliderTouched ? m_prep->value() * kPrepStep : m_storedMinutes;
    QCoro::connect(m_sources.service.update(m_sources.provider, update), this,
                   [this](Result<DeliveryIntegrationConfig> stored) {
                       m_busy = false;
                       // The form stays as typed, including the secrets, so the user can try again
                       // without entering them a second time.
                       if (!stored) {
                           setError(IntegrationsTexts::kSaveFailed + stored.failure().message);
                           showState();
                           return;
                       }
                       // takeSettings() is not used here, so the switches, the slider and the
                       // venue stay as the user left them. The minutes and the flag are reset by
                       // hand, which makes the saved time the new baseline.
                       m_settings = stored.value();
                       m_storedMinutes = stored.value().prepTimeMin;
                       m_sliderTouched = false;
                       // Clearing the fields brings their placeholders back, now with the mask of
                       // the newly stored values, and keeps the next save from sending the same
                       // secrets again.
                       m_apiKey->clear();
                       m_secret->clear();
                       setSuccess(IntegrationsTexts::kSaved);
                       showState();
                   });
}

// Runs the platform's test and then reads the settings, so that the time and result of the test
// appear on the form. The call carries only the platform, not the form's values.
void DeliveryProviderSettingsScreen::test()
{
    if (m_busy)
        return;
    setError(std::nullopt);
    setSuccess(std::nullopt);
    m_busy = true;
    showState();
    QCoro::connect(m_sources.service.testThenRead(m_sources.provider), this,
                   [this](DeliveryTestOutcome both) {
                       m_busy = false;
                       const auto &[tested, read] = both;
                       // A failed request has no result to show, so the method stops here without
                       // using the reading.
                       if (!tested) {
                           setError(IntegrationsTexts::kTestFailedPrefix
                                    + tested.failure().message);
                           showState();
                           return;
                       }
                       // Reading is judged apart from the test. A successful one also sets
                       // m_loaded, which lets save() write even if the first load failed.
                       if (read) {
                           m_loaded = true;
                           takeSettings(read.value());
                       } else {
                           setError(IntegrationsTexts::kLoadFailed + read.failure().message);
                       }
                       // Runs after the reading is handled, so a negative test result replaces a
                       // reading error in the same box. A positive result goes into the other box,
                       // and both can then be seen together.
                       if (tested.value().ok)
                           setSuccess(IntegrationsTexts::kTick + tested.value().message);
                       else
                           setError(IntegrationsTexts::kCross + tested.value().message);
                       showState();
                   });
}

void DeliveryProviderSettingsScreen::showMenuLink()
{
    // A separate flag from m_busy, so fetching the link does not disable saving or testing, and a
    // second press does not send a second request.
    if (m_menuLoading)
        return;
    m_menuLoading = true;
    showState();
    QCoro::connect(m_sources.service.menuLink(), this, [this](Result<QString> link) {
        m_menuLoading = false;
        // A failure leaves m_menuLink empty, so the show button stays and can be pressed again.
        if (link)
            m_menuLink = link.value();
        else
            setError(IntegrationsTexts::kMenuFailed + link.failure().message);
        showState();
    });
}

// Asks for confirmation and then has the service issue a new menu link. The request is sent from
// the dialog's result callback, so nothing is changed while the dialog is open.
void DeliveryProviderSettingsScreen::rotateMenuLink()
{
    using namespace IntegrationsTexts;
    // Builds the dialog's content when the dialog asks for it. It captures nothing, so it does not
    // depend on the screen, and the two closing buttons carry false and true as the result.
    const auto builder = [](AppDialog &dialog) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("deliveryRenewDialog"));
        DialogScaffold scaffold(*content, dialog);
        scaffold.setTitle(kRenewTitle);
        DataLabel *body = text(kRenewText, 14, content);
        scaffold.body()->addWidget(body);
        // The stretch is added before the buttons and pushes them to the far end of the row.
        scaffold.actions()->addStretch();
        scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("deliveryRenewCancel"),
                                  kRenewCancel, QVariant(false));
        scaffold.addClosingAction(ButtonRole::primary, QStringLiteral("deliveryRenewYes"),
                                  kRenewYes, QVariant(true));
        return content;
    };
    openAppDialogOf<bool>(builder, this, [this](std::optional<bool> yes) {
        // Closing the dialog without a result gives an empty optional, which counts as a refusal.
        if (!yes.value_or(false))
            return;
        QCoro::connect(m_sources.service.rotateMenuLink(), this, [this](Result<QString> link) {
            if (link) {
                // Replacing the link is enough to update the label and the copy button, as both
                // read m_menuLink.
                m_menuLink = link.value();
                setSuccess(IntegrationsTexts::kRenewed);
            } else {
                // On failure m_menuLink is not touched, so the form goes on showing the link it
                // had.
                setError(IntegrationsTexts::kRenewFailed + link.failure().message);
            }
            showState();
        });
    });
}

} // namespace velmora::pos
