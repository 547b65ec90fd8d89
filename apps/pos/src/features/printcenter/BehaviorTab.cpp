/*
 * Builds one column of print settings: three switches that write to the settings service, and
 * below them a text-or-raster choice with a test button, which work on the hardware configuration.
 * Neither widget keeps its own copy of a setting. A click builds a whole new value from the
 * service's current state and hands it to an asynchronous update; the widgets are then redrawn
 * from the service, both when the update finishes and on its changed signal. The test print saves
 * nothing and instead keeps one flag, which holds back a second print until the first has
 * answered.
 */
#include "features/printcenter/BehaviorTab.h"

#include "features/printcenter/PrintCenterTexts.h"
#include "features/printcenter/PrintCenterTile.h"
#include "features/printcenter/TabColumn.h"
#include "features/printcenter/PrintCenterWork.h"

#include "platform/async/Caught.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/settings/SettingsService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/pc.h"
#include "uikit/BusyButton.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

void toast(QWidget *context, const QString &text, const QColor &colour)
{
    TopToast::showSnack(context, {.content = text, .backgroundColor = colour});
}

} // namespace

BehaviorTab::BehaviorTab(PrintCenterDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("printCenterBehavior"));
    QVBoxLayout *column = scrolledTabColumn(this, 12);
    // The layout's parent is the widget it is installed on, so the heading and the raster section
    // are parented to the same body that the column arranges.
    QWidget *body = column->parentWidget();
    auto *heading = new DataLabel(t(tr::pcBehaviorSection), body);
    setTextStyle(heading, 12, QFont::Bold);
    setTextColor(heading, AppTheme::textSecondary());
    column->addWidget(heading);
    m_autoReceipt = addSwitch(column, QStringLiteral("pcAutoReceipt"), tr::pcAutoReceiptTitle,
                              tr::pcAutoReceiptSub, QStringLiteral("receipt_long"));
    m_autoKot = addSwitch(column, QStringLiteral("pcAutoKot"), tr::pcAutoKotTitle, tr::pcAutoKotSub,
                          QStringLiteral("restaurant"));
    m_drawer = addSwitch(column, QStringLiteral("pcAutoDrawer"), tr::pcAutoDrawerTitle,
                         tr::pcAutoDrawerSub, QStringLiteral("point_of_sale"));
    // Each of the three handlers fills one member of Change and leaves the other two as nullopt,
    // so a click on one switch does not carry the drawn position of another into the save.
    connect(m_autoReceipt, &ToggleSwitch::clicked, this,
            [this](bool on) { set({.autoReceipt = on}); });
    connect(m_autoKot, &ToggleSwitch::clicked, this, [this](bool on) { set({.autoKot = on}); });
    connect(m_drawer, &ToggleSwitch::clicked, this, [this](bool on) { set({.drawer = on}); });
    column->addSpacing(12);
    column->addWidget(new RasterSection(m_deps, body));
    column->addStretch(1);

    // The service outlives a single tab, so the connection has this as its context and ends with
    // the tab. It also moves the switches when the settings are changed from somewhere else.
    connect(&m_deps.settings, &SettingsService::changed, this, [this] { showSettings(); });
    showSettings();
}

// Appends one card with icon, texts and switch to the given layout. The switch gets the bare name
// and the card the name plus "Card", for example pcAutoKot and pcAutoKotCard, so the two can be
// told apart by object name. The card owns the returned switch through Qt's parent chain, so the
// caller must not delete it.
ToggleSwitch *BehaviorTab::addSwitch(QLayout *into, const QString &name, const char *titleKey,
                                     const char *subKey, const QString &icon)
{
    auto *card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, this);
    card->setObjectName(name + QStringLiteral("Card"));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(14);
    auto *symbol =
            makeBareIconButton(QString(), AppIcons::named(icon), AppTheme::controlText(), 24, card);
    // The icon is a button by type but has no action here; without this it would still be a stop
    // for keyboard focus.
    symbol->setFocusPolicy(Qt::NoFocus);
    line->addWidget(symbol);
    auto *texts = new QVBoxLayout;
    auto *title = new DataLabel(t(titleKey), card);
    setTextStyle(title, 15, QFont::DemiBold);
    auto *subtitle = new DataLabel(t(subKey), card);
    subtitle->setWordWrap(true);
    setTextStyle(subtitle, 12);
    setTextColor(subtitle, AppTheme::textSecondary());
    texts->addWidget(title);
    texts->addWidget(subtitle);
    // The stretch of 1 gives the spare width to the texts, which keeps the switch at the far edge
    // of the card.
    line->addLayout(texts, 1);
    auto *toggle = new ToggleSwitch(card);
    toggle->setObjectName(name);
    line->addWidget(toggle);
    into->addWidget(card);
    return toggle;
}

void BehaviorTab::showSettings()
{
    const RestaurantSettings &s = m_deps.settings.state();
    m_autoReceipt->setChecked(s.autoPrintReceipt);
    m_autoKot->setChecked(s.autoPrintKot);
    m_drawer->setChecked(s.cashDrawerAutoOpen);
}

// Saves in the background and returns at once. With set({.autoKot = true}) the receipt and drawer
// members stay nullopt, so those two settings keep their current values. The callback has this as
// its context, so it does not run on a tab that was destroyed while the save was under way.
void BehaviorTab::set(Change change)
{
    // The settings current at this moment: a quick second toggle carries the first.
    const RestaurantSettings next =
            m_deps.settings.state().copyWith({.cashDrawerAutoOpen = change.drawer,
                                              .autoPrintReceipt = change.autoReceipt,
                                              .autoPrintKot = change.autoKot});
    // A store that refuses the settings shows no message here: the switches
    // redraw from the settings either way.
    QCoro::connect(caught(m_deps.settings.update(next), "printBehaviourSave"), this,
                   [this](bool stored) {
                       showSettings();
                       if (stored)
                           toast(this, t(tr::pcSaved), AppTheme::accent());
                   });
}

RasterSection::RasterSection(PrintCenterDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("printCenterRaster"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *heading = new DataLabel(PrintCenterTexts::kMethodTitle, this);
    setTextStyle(heading, 16, QFont::Bold);
    auto *explain = new DataLabel(PrintCenterTexts::kMethodExplain, this);
    explain->setWordWrap(true);
    setTextColor(explain, AppTheme::textSecondary());
    column->addWidget(heading);
    column->addWidget(explain);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    m_textCard = methodCard(QStringLiteral("pcMethodText"), QStringLiteral("text_fields"),
                            PrintCenterTexts::kMethodText, PrintCenterTexts::kMethodTextSub, false);
    m_rasterCard =
            methodCard(QStringLiteral("pcMethodRaster"), QStringLiteral("image"),
                       PrintCenterTexts::kMethodRaster, PrintCenterTexts::kMethodRasterSub, true);
    cards->addWidget(m_textCard, 1);
    cards->addWidget(m_rasterCard, 1);
    column->addLayout(cards);
    m_test = makeButton(ButtonRole::secondary, QStringLiteral("pcRasterTest"),
                        PrintCenterTexts::kRasterTest, this);
    m_test->setIcon(AppIcons::named(QStringLiteral("print")).icon(AppTheme::controlText()));
    connect(m_test, &QPushButton::clicked, this, [this] { sendTestPrint(); });
    column->addWidget(m_test, 0, Qt::AlignLeft);

    connect(&m_deps.hardware, &HardwareConfigService::changed, this, [this] { showConfig(); });
    showConfig();
}

// The raster flag is captured by value, so each card carries the setting it stands for: the text
// card calls choose(false) and the raster card choose(true).
PrintCenterTile *RasterSection::methodCard(const QString &name, const QString &icon,
                                           const QString &title, const QString &subtitle,
                                           bool raster)
{
    auto *card = new PrintCenterTile(name, AppIcons::named(icon), title, subtitle, this);
    connect(card, &QPushButton::clicked, this, [this, raster] { choose(raster); });
    return card;
}

// Both cards are derived from the one flag, so exactly one is marked: with useRasterPrinting false
// the text card gets true and the raster card false.
void RasterSection::showConfig()
{
    const bool raster = m_deps.hardware.state().useRasterPrinting;
    m_textCard->setChosen(!raster);
    m_rasterCard->setChosen(raster);
}

// A click on the method already configured starts no save. Otherwise the whole configuration is
// copied and one field changed, so the other hardware settings are written back as they were read.
// The callback does not look at the result, since the cards are redrawn from the service's state
// on success and failure alike.
void RasterSection::choose(bool raster)
{
    const HardwareConfig shown = m_deps.hardware.state();
    if (shown.useRasterPrinting == raster)
        return;
    HardwareConfig next = shown;
    next.useRasterPrinting = raster;
    QCoro::connect(m_deps.hardware.update(next), this, [this](const Result<> &) { showConfig(); });
}

// Changes the flag, the enabled state, the label and the busy look together, so that the button
// can't show one state while sendTestPrint checks another.
void RasterSection::setSending(bool sending)
{
    m_sending = sending;
    m_test->setEnabled(!sending);
    m_test->setText(sending ? PrintCenterTexts::kRasterSending : PrintCenterTexts::kRasterTest);
    setButtonBusy(m_test, sending, AppTheme::controlText());
}

void RasterSection::sendTestPrint()
{
    // This method is public and can be called without the button, so the disabled button alone
    // would not stop a second print.
    if (m_sending)
        return;
    const HardwareConfig config = m_deps.hardware.state();
    const std::optional<QString> target = config.bridgeTarget();
    // This return comes before setSending(true), so a missing printer route leaves the button
    // ready for another try.
    if (!target) {
        toast(this, PrintCenterTexts::kNoMainPrinter, AppTheme::color(Semantic::warning));
        return;
    }
    setSending(true);
    QCoro::connect(PrintCenterWork::sendRasterTest(m_deps.dispatch, *target, config.paperWidth,
                                                   m_deps.network),
                   this, [this](const Result<bool> &result) {
                       // Cleared before the outcome is examined, so all three branches below leave
                       // the button usable again.
                       setSending(false);
                       // The failure has to be tested first, because value() is meaningful only on
                       // a result that succeeded. A success can still hold false, meaning the
                       // print did not come out, and that gets its own message without a failure
                       // text.
                       if (!result)
                           toast(this, PrintCenterTexts::kRasterError + result.failure().message,
                                 AppTheme::color(Semantic::danger));
                       else if (result.value())
                           toast(this, PrintCenterTexts::kRasterSent, AppTheme::accent());
                       else
                           toast(this, PrintCenterTexts::kRasterFailed,
                                 AppTheme::color(Semantic::danger));
                   });
}

} // namespace velmora::pos
