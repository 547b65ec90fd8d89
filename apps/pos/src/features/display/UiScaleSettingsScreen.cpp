/*
 * Builds the screen for window mode, text scale and icon scale, and keeps it in step with
 * DisplayInterface. Data runs in a circle: a chip, button or slider only asks the service for a
 * change, the service's signal comes back, and showMode(), ScaleControlCard::show() or
 * showPreview() then redraws from the service's values. The controls therefore do not keep a
 * choice of their own, and a change made elsewhere shows up here too. The constructor fills
 * everything once by hand after building it, since the signals report only later changes.
 */
#include "features/display/UiScaleSettingsScreen.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/settings/DisplayInterface.h"
#include "core/settings/DisplayServices.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/set.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <QCoroCore>

#include <cmath>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr double kStep = 0.05;
constexpr int kSteps = 12; // 0.8 to 1.4
constexpr int kCardTitlePx = 15;
constexpr int kSmallPx = 13;

QLabel *glyph(const QString &name, int side, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The pixmap is rendered once, for the parent's pixel ratio at this moment and in this colour;
    // a new size or colour needs a new pixmap.
    label->setPixmap(AppIcons::named(name).pixmap(side, colour, parent->devicePixelRatioF()));
    return label;
}

RoundedPanel *card(QWidget *parent)
{
    return new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, parent);
}

DataLabel *text(const QString &content, int px, QFont::Weight weight, const QColor &colour,
                QWidget *parent)
{
    auto *label = new DataLabel(content, parent);
    // Wrapping is the default here; labels that must stay on one line switch it off after the
    // call.
    label->setWordWrap(true);
    setTextStyle(label, px, weight);
    setTextColor(label, colour);
    return label;
}

} // namespace

ScaleControlCard::ScaleControlCard(const QString &name, const QString &icon, const QString &title,
                                   const QString &subtitle, std::function<void(double)> set,
                                   QWidget *parent)
    : QWidget(parent)
    , m_set(std::move(set))
{
    setObjectName(name);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    RoundedPanel *panel = card(this);
    outer->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(glyph(icon, 24, AppTheme::control(), panel));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text(title, kCardTitlePx, QFont::Bold, AppTheme::textPrimary2(), panel));
    titles->addWidget(text(subtitle, kSmallPx, QFont::Normal, AppTheme::textSecondary(), panel));
    head->addLayout(titles, 1);
    // Starts empty: the percentage, like the buttons' enabled state and the slider position, is
    // filled in by the first show().
    m_percent = text(QString(), kCardTitlePx, QFont::Bold, AppTheme::controlText(), panel);
    m_percent->setObjectName(QStringLiteral("scalePercent"));
    m_percent->setWordWrap(false);
    head->addWidget(m_percent);
    column->addLayout(head);

    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    m_minus = makeBareIconButton(QStringLiteral("scaleShrink"), AppIcons::named("remove"),
                                 AppTheme::textPrimary2(), 22, panel);
    m_minus->setToolTip(t(tr::setUiShrink));
    // Only asks for the new value. m_value stays as it is until show() reports what the service
    // holds, so the card does not run ahead of the stored scale.
    connect(m_minus, &QToolButton::clicked, this, [this] { m_set(m_value - kStep); });
    line->addWidget(m_minus);
    m_slider = new QSlider(Qt::Horizontal, panel);
    m_slider->setObjectName(QStringLiteral("scaleSlider"));
    // The slider counts whole steps, not scales, because QSlider holds integers; the handler below
    // and show() convert between the two.
    m_slider->setRange(0, kSteps);
    m_slider->setPageStep(1);
    m_slider->setMinimumHeight(AppTheme::kMinTouchSize);
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
        // Step 0 is the minimum and step 11 gives 0.8 + 11 * 0.05 = 1.35. The tolerance below
        // treats sums that differ only by floating-point error as the same scale, so they cause no
        // new write.
        const double value = UiScaleService::kMin + step * kStep;
        if (std::abs(value - m_value) > 1e-9)
            m_set(value);
    });
    line->addWidget(m_slider, 1);
    m_plus = makeBareIconButton(QStringLiteral("scaleEnlarge"), AppIcons::named("add"),
                                AppTheme::textPrimary2(), 22, panel);
    m_plus->setToolTip(t(tr::setUiEnlarge));
    connect(m_plus, &QToolButton::clicked, this, [this] { m_set(m_value + kStep); });
    line->addWidget(m_plus);
    column->addLayout(line);
}

// Puts a scale the service reports on the card, and is the one place where m_value changes after
// construction. It hides QWidget::show(), so on a ScaleControlCard this name sets a value and not
// the visibility.
void ScaleControlCard::show(double value)
{
    m_value = value;
    m_percent->setText(UiScaleSettingsScreen::percentText(value));
    // The limits sit just inside 0.8 and 1.4, because repeated steps of 0.05 may miss the ends by
    // a tiny error, which would leave a button enabled at its end.
    m_minus->setEnabled(value > 0.8001);
    m_plus->setEnabled(value < 1.3999);
    // Rounds to the nearest step: 1.37 gives 0.57 / 0.05 = 11.4, so the slider stands at 11 while
    // the label still reads 137%. Plain truncation could drop a step when the division lands just
    // below a whole number.
    const int step =
            int(std::lround((UiScaleService::clampScale(value) - UiScaleService::kMin) / kStep));
    // Without the blocker setValue() would run the slider's handler, and showing 1.37 would send
    // back 1.35 as if the user had chosen it. The slider still moves, as only its signals are
    // held.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(step);
}

QString UiScaleSettingsScreen::percentText(double scale)
{
    // Rounding matters: 1.15 * 100 comes out slightly below 115 in floating point, and cutting it
    // off would read 114%.
    return QString::number(std::lround(scale * 100)) + QLatin1Char('%');
}

UiScaleSettingsScreen::UiScaleSettingsScreen(DisplayInterface &display, std::function<void()> back,
                                             QWidget *parent)
    : QWidget(parent)
    , m_display(display)
    , m_back(std::move(back))
{
    setObjectName(QStringLiteral("uiScaleSettingsScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(
            makePageTopBar(QStringLiteral("uiScale"), t(tr::setUiScaleTitle), m_back, this).bar);

    auto *scroll = new QScrollArea(this);
    // Lets the page follow the width of the scroll area, so wrapped texts reflow and only the
    // height scrolls when the content is taller.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *body = new QVBoxLayout(page);
    body->setContentsMargins(24, 8, 24, 24);
    body->setSpacing(14);
    body->addWidget(
            text(t(tr::setUiScaleHeading), 18, QFont::Bold, AppTheme::textPrimary2(), page));
    body->addWidget(
            text(t(tr::setUiScaleIntro), kSmallPx, QFont::Normal, AppTheme::textSecondary(), page));
    // The card is created with the screen as its parent; adding it to this layout moves it under
    // the page, so it scrolls with the rest. The preview goes the same way.
    body->addWidget(buildModeCard());

    // Each change runs after the one before it has been stored, in the order made.
    m_font = new ScaleControlCard(
            QStringLiteral("uiFontScaleCard"), QStringLiteral("format_size"),
            t(tr::setUiFontSizeTitle), t(tr::setUiFontSizeSub),
            [this](double value) { QCoro::connect(m_display.setUiFontScale(value), this, [] {}); },
            page);
    // The two scales side by side: the preview and the note stay in view.
    auto *scales = new QHBoxLayout;
    scales->setSpacing(14);
    scales->addWidget(m_font, 1);
    body->addLayout(scales);
    m_icons = new ScaleControlCard(
            QStringLiteral("uiIconScaleCard"), QStringLiteral("aspect_ratio"),
            t(tr::setUiIconSizeTitle), t(tr::setUiIconSizeSub),
            [this](double value) { QCoro::connect(m_display.setUiIconScale(value), this, [] {}); },
            page);
    scales->addWidget(m_icons, 1);

    QPushButton *reset = makeButton(ButtonRole::secondary, QStringLiteral("uiScaleReset"),
                                    t(tr::setUiResetDefault), page);
    reset->setIcon(AppIcons::named(QStringLiteral("refresh")).icon(AppTheme::controlText()));
    // The icon scale is reset in the continuation of the font scale, so the second write starts
    // only after the first has finished. `this` as context keeps the continuation from running on
    // a destroyed screen.
    connect(reset, &QPushButton::clicked, this, [this] {
        QCoro::connect(m_display.setUiFontScale(1.0), this,
                       [this] { QCoro::connect(m_display.setUiIconScale(1.0), this, [] {}); });
    });
    body->addWidget(reset, 0, Qt::AlignLeft);

    body->addWidget(text(t(tr::setUiLivePreview), kSmallPx, QFont::DemiBold,
                         AppTheme::textSecondary(), page));
    m_preview = buildPreview();
    body->addWidget(m_preview);

    const QColor info = AppTheme::color(Semantic::info);
    auto *note =
            new RoundedPanel(AppTheme::mix(AppTheme::surface(), info, 0.1), QColor(), 10, page);
    auto *noteLine = new QHBoxLayout(note);
    noteLine->setContentsMargins(14, 10, 14, 10);
    noteLine->addWidget(
            glyph(QStringLiteral("info_outline"), 20, AppTheme::signalText(info), note));
    noteLine->addWidget(text(t(tr::setUiScaleInfoNote), kSmallPx, QFont::Normal,
                             AppTheme::textPrimary2(), note),
                        1);
    body->addWidget(note);
    body->addStretch();
    // The scroll area takes ownership of the page, which by now has its complete layout.
    scroll->setWidget(page);
    column->addWidget(scroll, 1);

    // The handlers read the current value from the service rather than from the signal. Either
    // scale redraws the whole preview, because it shows text and icons together.
    connect(&m_display, &DisplayInterface::displayModeChanged, this, [this] { showMode(); });
    connect(&m_display, &DisplayInterface::uiFontScaleChanged, this, [this] {
        m_font->show(m_display.uiFontScale());
        showPreview();
    });
    connect(&m_display, &DisplayInterface::uiIconScaleChanged, this, [this] {
        m_icons->show(m_display.uiIconScale());
        showPreview();
    });
    // First fill. It has to follow the building above, since these calls use the chips, both cards
    // and the preview's layout.
    showMode();
    m_font->show(m_display.uiFontScale());
    m_icons->show(m_display.uiIconScale());
    showPreview();
}

// Builds the row of mode chips and collects them in m_modeChips. None is marked as chosen here;
// showMode() does that.
QWidget *UiScaleSettingsScreen::buildModeCard()
{
    RoundedPanel *panel = card(this);
    panel->setObjectName(QStringLiteral("uiDisplayModeCard"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(glyph(QStringLiteral("fit_screen"), 24, AppTheme::control(), panel));
    head->addWidget(
            text(t(tr::setUiModeTitle), kCardTitlePx, QFont::Bold, AppTheme::textPrimary2(), panel),
            1);
    column->addLayout(head);
    column->addWidget(text(t(tr::setUiModeCaption), kSmallPx, QFont::Normal,
                           AppTheme::textSecondary(), panel));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    const struct
    {
        DisplayMode mode;
        const char *name;
        const char *key;
        const char *icon;
    } modes[] = {
            {DisplayMode::maximized, "uiModeAuto", tr::setUiModeAuto, "fit_screen"},
            {DisplayMode::fullscreen, "uiModeFullscreen", tr::setUiModeFullscreen, "fullscreen"},
            {DisplayMode::window, "uiModeWindow", tr::setUiModeWindow, "web_asset"}};
    for (const auto &m : modes) {
        QPushButton *chip = makeChip(QString::fromLatin1(m.name), t(m.key), panel);
        // Mode and icon name travel with the chip as properties, so showMode() can restyle it
        // without the local table, which is gone after this method returns.
        chip->setProperty("displayMode", int(m.mode));
        chip->setProperty("iconName", QString::fromLatin1(m.icon));
        // A copy for the click handler, which runs long after `m` and the table have ended.
        const DisplayMode mode = m.mode;
        // The chosen chip too: a tap puts the window back in its mode.
        connect(chip, &QPushButton::clicked, this,
                [this, mode] { QCoro::connect(m_display.setDisplayMode(mode), this, [] {}); });
        chips->addWidget(chip);
        m_modeChips << chip;
    }
    chips->addStretch();
    column->addLayout(chips);
    return panel;
}

// Goes through every chip, not just the new choice, so the one chosen before loses its mark and
// gets its normal icon colour back.
void UiScaleSettingsScreen::showMode()
{
    for (QPushButton *chip : std::as_const(m_modeChips)) {
        const bool chosen = chip->property("displayMode").toInt() == int(m_display.displayMode());
        setChipChosen(chip, chosen);
        // The icon in the chip's text colour: on the control's fill once chosen.
        chip->setIcon(AppIcons::named(chip->property("iconName").toString())
                              .icon(chosen ? AppTheme::onControl() : AppTheme::controlText()));
    }
}

// Makes only the empty frame. Its layout must exist before showPreview() runs, which puts the
// content into it; the margins are zero because that content brings its own.
QWidget *UiScaleSettingsScreen::buildPreview()
{
    RoundedPanel *panel = card(this);
    panel->setObjectName(QStringLiteral("uiLivePreview"));
    auto *line = new QHBoxLayout(panel);
    line->setContentsMargins(0, 0, 0, 0);
    return panel;
}

void UiScaleSettingsScreen::showPreview()
{
    // Sizes here are multiplied by hand and kept out of the interface-wide text
    // scale (exact text styles), so the preview shows exactly the chosen scales.
    delete m_previewBody;
    m_previewBody = new QWidget(m_preview);
    m_preview->layout()->addWidget(m_previewBody);
    auto *line = new QHBoxLayout(m_previewBody);
    const double font = m_display.uiFontScale();
    const double icons = m_display.uiIconScale();
    // Scales a base size and rounds to whole pixels: text of 15 at 1.35 is 20.25 and becomes 20,
    // an icon of 30 at 0.8 becomes 24.
    const auto px = [](double base, double scale) { return int(std::lround(base * scale)); };
    // Has to come after text(), which sets the ordinary style first; the exact style then replaces
    // it, so the chosen scale is not applied on top a second time.
    const auto exact = [](DataLabel *label, int size, QFont::Weight weight) {
        setExactTextStyle(label, size, weight);
        return label;
    };
    line->setContentsMargins(16, 14, 16, 14);
    line->setSpacing(24);
    QWidget *body = m_previewBody;

    auto *product = new RoundedPanel(AppTheme::mix(AppTheme::surface(), AppTheme::control(), 0.08),
                                     QColor(), 10, body);
    product->setObjectName(QStringLiteral("uiPreviewProduct"));
    auto *productColumn = new QVBoxLayout(product);
    productColumn->setContentsMargins(14, 12, 14, 12);
    QLabel *icon = glyph(QStringLiteral("restaurant"), px(30, icons), AppTheme::control(), product);
    icon->setObjectName(QStringLiteral("uiPreviewProductIcon"));
    productColumn->addWidget(icon, 0, Qt::AlignHCenter);
    DataLabel *name = exact(text(t(tr::setUiPreviewProductName), px(15, font), QFont::Bold,
                                 AppTheme::textPrimary2(), product),
                            px(15, font), QFont::Bold);
    name->setObjectName(QStringLiteral("uiPreviewName"));
    // On one line the name keeps its natural width, so the product tile widens as the text scale
    // grows.
    name->setWordWrap(false);
    productColumn->addWidget(name, 0, Qt::AlignHCenter);
    DataLabel *price = exact(text(QStringLiteral("12.00 ₼"), px(14, font), QFont::Bold,
                                  AppTheme::signalText(AppTheme::color(Semantic::online)), product),
                             px(14, font), QFont::Bold);
    price->setWordWrap(false);
    productColumn->addWidget(price, 0, Qt::AlignHCenter);
    line->addWidget(product);

    auto *sample = new QVBoxLayout;
    sample->setSpacing(6);
    auto *iconRow = new QHBoxLayout;
    iconRow->setSpacing(12);
    for (const char *name : {"shopping_cart", "bar_chart", "receipt"})
        iconRow->addWidget(
                glyph(QString::fromLatin1(name), px(26, icons), AppTheme::textPrimary2(), body));
    iconRow->addStretch();
    sample->addLayout(iconRow);
    DataLabel *sampleTitle = exact(text(t(tr::setUiPreviewSampleTitle), px(16, font), QFont::Bold,
                                        AppTheme::textPrimary2(), body),
                                   px(16, font), QFont::Bold);
    sampleTitle->setObjectName(QStringLiteral("uiPreviewTitle"));
    sample->addWidget(sampleTitle);
    // The base stays fractional until after the multiplication: 12.5 at 1.2 is 15, while a base
    // rounded to 13 first would give 16.
    sample->addWidget(exact(text(t(tr::setUiPreviewSampleBody), px(12.5, font), QFont::Normal,
                                 AppTheme::textSecondary(), body),
                            px(12.5, font), QFont::Normal));
    // The sample takes all the spare width, and the product tile stays as wide as its content.
    line->addLayout(sample, 1);
}

} // namespace velmora::pos
