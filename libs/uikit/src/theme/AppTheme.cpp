/*
 * Derives the program's colours, text styles, toolkit palette and style sheet from the active
 * palette, and switches between variants. Everything starts at palette(), which returns the
 * palette a program has set or else the one of the current variant. Colours that must be readable
 * are found by measuring contrast: controlOf() picks a strong colour, inkOn() the text for it, and
 * withContrast() shifts a colour until it stands out enough. light() and dark() put the parts
 * together and current() chooses between them. Derived values are not cached, so after a switch
 * they have to be fetched again; the shared state is plain globals without locking.
 */
#include "AppTheme.h"

#include <algorithm>
#include <cmath>

namespace velmora::theme {

// Called at the end of setVariant(), after the listeners were told; it may stay empty.
std::function<void()> appRestartHook;

namespace {
// The variant in force until setVariant() is first called.
ThemeVariant g_variant = ThemeVariant::orvanta;
// Not owned. While it is null the palette follows g_variant; once set, it wins over whatever
// variant is chosen.
const AppPalette *g_programPalette = nullptr;

constexpr QRgb kWhiteRgb = 0xFFFFFFFF;

// Enlarges the type scale in scaled(). It is separate from TextScale, which AppTextStyle::font()
// applies on top of the enlarged size.
constexpr qreal kTextScale = 1.1;

// Opaque colours come out as #rrggbb, others as rgba() with alpha on the 0..255 scale. For
// 0xFF0F172A at opacity 0.08 the alpha is 255 × 0.08 = 20.4, rounded to 20, which gives rgba(15,
// 23, 42, 20).
QString css(QRgb rgb, qreal opacity = 1.0)
{
    const int alpha = qRound(qAlpha(rgb) * opacity);
    if (alpha == 255)
        return QColor::fromRgb(rgb).name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(qRed(rgb))
            .arg(qGreen(rgb))
            .arg(qBlue(rgb))
            .arg(alpha);
}

// Style sheets draw a radius larger than half the box height as a broken
// shape, so a pill (999) is capped at half the component's usual height.
QString px(qreal radius, qreal halfHeight)
{
    // Under the button cap of 22 a radius of 999 becomes 22px, while 12 stays 12px.
    return QStringLiteral("%1px").arg(qRound(std::min(radius, halfHeight)));
}

// Usual half heights of the components, from their paddings and line heights.
constexpr qreal kButtonHalf = 22;
// The palette table's input radii go up to 14, so this cap leaves them as they are.
constexpr qreal kInputHalf = 24;
// Cuts both the 16 and the 999 chip radii of the light variants down to 15.
constexpr qreal kChipHalf = 15;
// Far above the palette table's card radii of 8 to 16, so it only matters for a palette with much
// rounder cards.
constexpr qreal kCardHalf = 60;

// Joins the rules into one sheet. Between equally specific rules the later one wins, so the order
// of the blocks matters: general looks come first, roles and states after them, and the dark
// additions last. Some colours come from `p` and others from AppTheme functions that read
// palette() themselves, so `p` has to be the active palette or the two would not match.
QString styleSheetOf(const AppPalette &p, const AppTextTheme &text, bool dark)
{
    // Most rules take their font from this unenlarged scale; `text`, the enlarged one, is used by
    // the chip rule alone.
    const AppTextTheme base = AppTextTheme::base();
    QString s;
    // Filled buttons. Every control a finger presses is at least 44 px high
    // (contents plus padding).
    const QColor fill = AppTheme::controlFill();
    // `onFill` is the text on a filled control, while `controlText` is the control colour made
    // readable as text on the plain surfaces.
    const QColor onFill = AppTheme::onControl();
    const QColor controlText = AppTheme::controlText();
    // Height adds up to 12 + 20 + 12 = 44 px. In a light theme the fill brightens on hover and
    // darkens when pressed; in a dark one it darkens in both states, more strongly when pressed.
    // The text from css() brings its own semicolons, so it stands bare in the rule.
    s += QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 12px 24px;"
                        " border-radius: %3; min-height: 20px; %4 }\n"
                        "QPushButton:hover { background: %5; }\n"
                        "QPushButton:pressed { background: %6; }\n"
                        "QPushButton:disabled { background: %7; color: %8; }\n")
                 .arg(fill.name(), onFill.name(), px(p.buttonRadius, kButtonHalf),
                      base.titleMedium.withWeight(600).css(),
                      (dark ? fill.darker(108) : fill.lighter(108)).name(),
                      (dark ? fill.darker(115) : fill.darker(112)).name(),
                      AppTheme::disabledFill().name(), AppTheme::onDisabled().name());
    // Text buttons (QPushButton::flat).
    s += QStringLiteral("QPushButton[flat=\"true\"] { background: transparent; color: %1;"
                        " padding: 8px 12px; min-height: 28px; min-width: 20px; }\n"
                        "QPushButton[flat=\"true\"]:pressed { background: %2; }\n")
                 .arg(controlText.name(), css(AppTheme::control().rgb(), 0.12));
    // Quiet text buttons: secondary actions in the secondary text colour.
    s += QStringLiteral("QPushButton[flat=\"true\"][quiet=\"true\"] { color: %1; }\n")
                 .arg(css(p.textSecondary));
    // Destructive actions: white on the error red.
    s += QStringLiteral("QPushButton[destructive=\"true\"] { background: %1; color: white;"
                        " border: none; border-radius: 8px; }\n"
                        "QPushButton[destructive=\"true\"]:pressed { background: %2; }\n")
                 .arg(AppTheme::destructiveFill().name(),
                      AppTheme::destructiveFill().darker(112).name());
    // Accent actions (paying, the update dialogs): white on the accent colour,
    // finger-sized.
    s += QStringLiteral("QPushButton[accent=\"true\"] { background: %1; color: white; border: none;"
                        " border-radius: 10px; padding: 0 16px; font-weight: 600;"
                        " min-height: %2px; }\n")
                 .arg(css(p.accent))
                 .arg(AppTheme::kMinTouchSize);
    // Every role's disabled look, after the roles so it wins over each of them:
    // filled roles turn grey, outlined and text roles keep their ground; the
    // text stays readable (3:1) so a disabled action still says what it is.
    s += QStringLiteral("QPushButton[destructive=\"true\"]:disabled,"
                        " QPushButton[accent=\"true\"]:disabled { background: %1; color: %2; }\n"
                        "QPushButton[flat=\"true\"]:disabled,"
                        " QPushButton[flat=\"true\"][quiet=\"true\"]:disabled"
                        " { background: transparent; color: %2; }\n"
                        "QPushButton[outlined=\"true\"]:disabled { background: transparent;"
                        " color: %2; border: 1px solid %3; }\n")
                 .arg(AppTheme::disabledFill().name(), AppTheme::onDisabled().name(),
                      css(p.borderColor));
    // A prominent progress bar: thicker, in the accent colour.
    s += QStringLiteral("QProgressBar[prominent=\"true\"] { background: %1; border: none;"
                        " border-radius: 4px; max-height: 8px; }\n"
                        "QProgressBar[prominent=\"true\"]::chunk { background: %2;"
                        " border-radius: 4px; }\n")
                 .arg(css(p.borderColor), css(p.accent));
    // Icon buttons without a panel.
    s += QStringLiteral("QToolButton[bare=\"true\"], QPushButton[bare=\"true\"] { border: none;"
                        " background: transparent; padding: 0; }\n");
    // Outlined buttons: the outline is a control's edge (3:1).
    s += QStringLiteral("QPushButton[outlined=\"true\"] { background: transparent; color: %1;"
                        " border: 1px solid %2; padding: 12px 20px; border-radius: %3; }\n"
                        "QPushButton[outlined=\"true\"]:pressed { background: %4; }\n")
                 .arg(dark ? css(p.textPrimary2) : controlText.name(),
                      AppTheme::controlOutline().name(),
                      dark ? px(p.buttonRadius, kButtonHalf) : px(999, kButtonHalf),
                      css(p.textPrimary2, 0.08));
    // Tool buttons (menu, icons): a finger-sized square at least.
    s += QStringLiteral("QToolButton { min-width: %1px; min-height: %1px; }\n")
                 .arg(AppTheme::kMinTouchSize);
    // Selectors (the language button): a small rounded panel, finger-sized with its padding.
    s += QStringLiteral("QToolButton[selector=\"true\"] { background: %1; color: %2;"
                        " border: 1px solid %3; border-radius: 8px; padding: 4px 8px;"
                        " min-width: 34px; min-height: 34px; }\n")
                 .arg(css(p.surface), css(p.textPrimary2), css(p.borderColor));
    // Cards.
    s += QStringLiteral("QFrame[card=\"true\"] { background: %1; color: %4; border: 1px solid %2;"
                        " border-radius: %3; }\n")
                 .arg(css(p.surface), css(p.borderColor), px(p.cardRadius, kCardHalf),
                      css(p.textPrimary2));
    // Text fields.
    const QRgb inputFill = dark ? p.surfaceRaised : p.surface;
    // Also sets the focused padding below, so a change of width needs no other edit.
    const int focusWidth = 2; // 2 px light, 1.5 px dark: style sheets draw whole pixels
    // On focus the border grows by 1 px and the padding shrinks by as much: 1 + 14 equals 2 + 13,
    // and 1 + 16 equals 2 + 15, so the text does not move. The first arg() call fills %1 to %6
    // together; each later call fills the lowest marker left, so their order has to stay width,
    // vertical padding, horizontal padding.
    s += QStringLiteral(
                 "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {"
                 " background: %1; color: %2; border: 1px solid %3; border-radius: %4;"
                 " padding: 14px 16px; selection-background-color: %5; selection-color: %6; }\n"
                 "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus,"
                 " QDoubleSpinBox:focus, QComboBox:focus { border: %7px solid %5;"
                 " padding: %8px %9px; }\n")
                 .arg(css(inputFill), css(p.textPrimary2), css(p.borderColor),
                      px(p.inputRadius, kInputHalf), AppTheme::control().name(),
                      AppTheme::onControl().name())
                 .arg(focusWidth)
                 .arg(14 - (focusWidth - 1))
                 .arg(16 - (focusWidth - 1));
    // Drop-down lists as a plain list under the box (not the menu the style
    // would make), so their rows take a finger's height and the list grows to
    // hold them.
    s += QStringLiteral("QComboBox { combobox-popup: 0; }\n"
                        "QComboBox QAbstractItemView::item { min-height: %1px;"
                        " padding: 0px 12px; }\n")
                 .arg(AppTheme::kMinTouchSize);
    // Labels that use the secondary and hint colours.
    s += QStringLiteral("QLabel[secondary=\"true\"] { color: %1; }\n"
                        "QLabel[hint=\"true\"] { color: %2; }\n")
                 .arg(css(p.textSecondary), css(p.textMuted));
    // App bar.
    s += QStringLiteral("QWidget[appBar=\"true\"] { background: %1; color: %2; }\n"
                        "QLabel[appBarTitle=\"true\"] { color: %2; %3 }\n")
                 .arg(css(p.surface), css(p.textPrimary2), base.titleLarge.withWeight(700).css());
    // Tab bars and progress indicators.
    s += QStringLiteral("QTabBar::tab { background: transparent; color: %1; padding: 10px 16px;"
                        " border: none; border-bottom: 2px solid transparent; }\n"
                        "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }\n"
                        "QProgressBar { background: %3; border: none; border-radius: 2px;"
                        " max-height: 4px; text-align: center; }\n"
                        "QProgressBar::chunk { background: %2; border-radius: 2px; }\n")
                 .arg(css(p.textSecondary), controlText.name(),
                      css(AppTheme::control().rgb(), 0.24));

    // Menu rows a finger can hit.
    s += QStringLiteral("QMenu::item { padding: 13px 24px 13px 16px; min-height: 18px; }\n");

    // The light sheet ends with the chip rule, which the dark sheet does not contain. Its height
    // is 6 + 32 + 6 = 44 px, like the buttons.
    if (!dark) {
        s += QStringLiteral("*[chip=\"true\"] { background: %1; color: %2; border: 1px solid %3;"
                            " border-radius: %4; padding: 6px 12px; min-height: 32px; %5 }\n")
                     .arg(css(p.surface), AppTheme::chipContent().name(), css(p.borderColor),
                          px(p.chipRadius, kChipHalf), text.labelLarge.css());
        return s;
    }

    // Dark theme only: raised surfaces, lists, selection controls, dividers.
    s += QStringLiteral(
                 "QDialog { background: %1; border-radius: %2; }\n"
                 "QDialog QLabel[dialogTitle=\"true\"], AppDialog QLabel[dialogTitle=\"true\"]"
                 " { color: %3; %4 }\n"
                 "QMenu { background: %1; color: %3; border: 1px solid %5;"
                 " border-radius: 8px; padding: 4px; %6 }\n"
                 "QMenu::item { padding: 13px 16px; min-height: 18px; border-radius: 4px; }\n"
                 "QMenu::item:selected { background: %7; }\n"
                 "QComboBox QAbstractItemView { background: %1; color: %3;"
                 " selection-background-color: %7; border: 1px solid %5; }\n")
                 .arg(css(p.surfaceRaised), px(p.cardRadius, kCardHalf), css(p.textPrimary2),
                      base.titleLarge.withWeight(700).css(), css(p.borderColor),
                      base.bodyMedium.css(), css(p.textPrimary2, 0.08));
    // With a transparent background the lists show the colour of whatever surface they lie on.
    s += QStringLiteral("QListView, QListWidget, QTreeView { background: transparent; color: %1;"
                        " border: none; }\n"
                        "QListView::item, QListWidget::item { color: %1; }\n")
                 .arg(css(p.textPrimary2));
    // The box measures 16 px plus a 2 px border on either side, so 20 px. Checking it recolours
    // border and fill together, which keeps that size.
    s += QStringLiteral("QCheckBox { color: %1; spacing: 10px; }\n"
                        "QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %2;"
                        " border-radius: 3px; background: transparent; }\n"
                        "QCheckBox::indicator:checked { background: %3; border-color: %3; }\n")
                 .arg(css(p.textPrimary2), css(p.borderColor), AppTheme::control().name());
    // The selector compares the property's number: 4 is QFrame::HLine and 5 is QFrame::VLine. The
    // native line is switched off and a background held to 1 px takes its place.
    s += QStringLiteral("QFrame[frameShape=\"4\"] { border: none; background: %1;"
                        " max-height: 1px; min-height: 1px; }\n"
                        "QFrame[frameShape=\"5\"] { border: none; background: %1;"
                        " max-width: 1px; min-width: 1px; }\n"
                        "QToolTip { background: %2; color: %3; border: 1px solid %1; }\n")
                 .arg(css(p.borderColor), css(p.surfaceRaised), css(p.textPrimary2));
    return s;
}

// Gives the same look to whatever paints from QPalette instead of the style sheet. Like
// styleSheetOf(), it mixes `p` with AppTheme functions, so `p` must be the active palette.
QPalette toolkitPalette(const AppPalette &p, bool dark)
{
    const QColor text = QColor::fromRgb(p.textPrimary2);
    // The page is pageBg in a dark theme and lightBg in a light one; controlOf() measures against
    // the same pair.
    const QColor page = QColor::fromRgb(dark ? p.pageBg : p.lightBg);
    QPalette pal;
    pal.setColor(QPalette::Window, page);
    pal.setColor(QPalette::WindowText, text);
    // Matches the fill of text fields in the style sheet: raised in dark, plain surface in light.
    pal.setColor(QPalette::Base, QColor::fromRgb(dark ? p.surfaceRaised : p.surface));
    pal.setColor(QPalette::AlternateBase, QColor::fromRgb(dark ? p.surface : p.lightBg));
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Button, QColor::fromRgb(p.surface));
    pal.setColor(QPalette::ButtonText, text);
    pal.setColor(QPalette::BrightText, QColor::fromRgb(kWhiteRgb));
    pal.setColor(QPalette::Highlight, AppTheme::controlFill());
    pal.setColor(QPalette::HighlightedText, AppTheme::onControl());
    pal.setColor(QPalette::PlaceholderText, QColor::fromRgb(p.textMuted));
    pal.setColor(QPalette::Link, AppTheme::controlText());
    pal.setColor(QPalette::LinkVisited, QColor::fromRgb(p.primaryDark));
    // A light theme inverts its tooltips, with white on the dark text colour; a dark theme puts
    // them on the raised surface with its normal text colour.
    pal.setColor(QPalette::ToolTipBase, QColor::fromRgb(dark ? p.surfaceRaised : p.textPrimary2));
    pal.setColor(QPalette::ToolTipText, QColor::fromRgb(dark ? p.textPrimary2 : kWhiteRgb));
    // The bevel roles get surface, border and muted text colours, so frames drawn from them blend
    // in with the theme.
    pal.setColor(QPalette::Light, QColor::fromRgb(p.surface));
    pal.setColor(QPalette::Midlight, QColor::fromRgb(p.borderColor));
    pal.setColor(QPalette::Mid, QColor::fromRgb(p.borderColor));
    pal.setColor(QPalette::Dark, QColor::fromRgb(p.textMuted));
    // The shadow is black at alpha 160 of 255 in dark, where a fainter one would hardly show, and
    // 60 in light.
    pal.setColor(QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 60));
    // The text colour at 38 % opacity, the share that disabled icons use.
    QColor disabled = text;
    disabled.setAlphaF(0.38f);
    // Has to come after the calls above: setColor() without a group writes all groups, so it would
    // overwrite these disabled colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, disabled);
    return pal;
}
} // namespace

void AppThemeNotifier::setValue(ThemeVariant variant)
{
    // Choosing the current variant again emits nothing, so listeners do not rebuild for no reason.
    if (m_value == variant)
        return;
    // Stored before the signal goes out, so a slot that reads the value back gets the new one.
    m_value = variant;
    emit changed(variant);
}

QFont AppToolkitTheme::font() const
{
    // The design size: the root grows the font it hands down by the text scale.
    return textTheme.bodyMedium.designFont();
}

// The chosen variant, even while a program palette overrides its colours; use palette() to learn
// what is shown.
ThemeVariant AppTheme::variant()
{
    return g_variant;
}
// A reference kept across setVariant() still points to the earlier variant's palette, so call this
// again after a switch.
const AppPalette &AppTheme::palette()
{
    return g_programPalette ? *g_programPalette : AppPalette::of(g_variant);
}

// Keeps the address, not a copy, so the palette must outlive all later use of the theme; a
// temporary must not be passed. Neither the notifier nor the restart hook is called, so themes
// built earlier keep their old colours until they are built again.
void AppTheme::setProgramPalette(const AppPalette &palette)
{
    g_programPalette = &palette;
}

// Like the getters after it, reads the active palette on each call. fromRgb() ignores the alpha
// byte, so the colour is opaque.
QColor AppTheme::primary()
{
    return QColor::fromRgb(palette().primary);
}
QColor AppTheme::primaryDark()
{
    return QColor::fromRgb(palette().primaryDark);
}
QColor AppTheme::primaryDarker()
{
    return QColor::fromRgb(palette().primaryDarker);
}
QColor AppTheme::accent()
{
    return QColor::fromRgb(palette().accent);
}
QColor AppTheme::accentDark()
{
    return QColor::fromRgb(palette().accentDark);
}
QColor AppTheme::success()
{
    return QColor::fromRgb(palette().success);
}
QColor AppTheme::actionBlue()
{
    return QColor::fromRgb(palette().actionBlue);
}
QColor AppTheme::lightBg()
{
    return QColor::fromRgb(palette().lightBg);
}
QColor AppTheme::textPrimary2()
{
    return QColor::fromRgb(palette().textPrimary2);
}
QColor AppTheme::textSecondary()
{
    return QColor::fromRgb(palette().textSecondary);
}
QColor AppTheme::textMuted()
{
    return QColor::fromRgb(palette().textMuted);
}
QColor AppTheme::surface()
{
    return QColor::fromRgb(palette().surface);
}
QColor AppTheme::pageBg()
{
    return QColor::fromRgb(palette().pageBg);
}
QColor AppTheme::borderColor()
{
    return QColor::fromRgb(palette().borderColor);
}
QColor AppTheme::inputBg()
{
    return QColor::fromRgb(palette().inputBg);
}
// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white. The order of the
// arguments does not matter, and alpha is ignored.
double AppTheme::contrast(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        // Undoes the sRGB curve, because luminance has to be summed from linear light.
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        // The weights add up to 1, so white has luminance 1; green counts most because the eye is
        // most sensitive to it.
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
                + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the divisor above zero for black: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Returns `color` unchanged if it already reaches `ratio` on all backgrounds; otherwise blends it
// towards `towards` in steps of 5 % and stops at the first one that does, so the colour stays as
// close to the original as the steps allow. If no step is enough, the result is `towards` itself,
// which may still miss the ratio.
QColor AppTheme::withContrast(QColor color, const QColor &towards,
                              std::initializer_list<QColor> backgrounds, double ratio)
{
    auto enough = [&](const QColor &c) {
        // An empty list counts as fulfilled, so the colour then comes back as it was.
        return std::all_of(backgrounds.begin(), backgrounds.end(),
                           [&](const QColor &bg) { return contrast(c, bg) >= ratio; });
    };
    // Each step blends from this original. Blending from the previous result would add the steps
    // up and overshoot.
    const QColor start = color;
    // A channel that starts at 0.2 and heads for 1.0 is at 0.2 + 0.8 × 0.25 = 0.4 in step 5; step
    // 20 lands on the target.
    for (int step = 1; step <= 20 && !enough(color); ++step) {
        const double t = step / 20.0;
        color = QColor::fromRgbF(
                static_cast<float>(start.redF() + (towards.redF() - start.redF()) * t),
                static_cast<float>(start.greenF() + (towards.greenF() - start.greenF()) * t),
                static_cast<float>(start.blueF() + (towards.blueF() - start.blueF()) * t));
    }
    return color;
}

namespace {
// Finds the colour for controls, at least 3:1 against surface, page and raised surface. In orvanta
// the primary colour passes, with about 3.1 on the page. In obsidian primary equals the surface
// and primaryDark equals the page, both 1:1, and primaryDarker is hardly different, so the accent
// is chosen.
QColor controlOf(const AppPalette &p)
{
    const QColor primary = QColor::fromRgb(p.primary);
    const QColor surface = QColor::fromRgb(p.surface);
    const QColor page = QColor::fromRgb(p.isDark ? p.pageBg : p.lightBg);
    const QColor raised = QColor::fromRgb(p.surfaceRaised);
    // The first of the palette's strong colours that stands out on every surface.
    for (QRgb candidate : {p.primary, p.primaryDark, p.primaryDarker, p.accent, p.accentDark}) {
        const QColor c = QColor::fromRgb(candidate);
        if (AppTheme::contrast(c, surface) >= 3.0 && AppTheme::contrast(c, page) >= 3.0
            && AppTheme::contrast(c, raised) >= 3.0)
            return c;
    }
    // None of the candidates passed, so the primary colour is moved towards the text colour, which
    // is meant to contrast with these same surfaces.
    return AppTheme::withContrast(primary, QColor::fromRgb(p.textPrimary2), {surface, page, raised},
                                  3.0);
}

// The darkest text colour of the palette (the light text of a dark palette is
// its page colour's opposite: the page itself).
QColor darkInk(const AppPalette &p)
{
    // For obsidian that is the page colour 0xFF14161A, since its textPrimary2 is nearly white.
    return QColor::fromRgb(p.isDark ? p.pageBg : p.textPrimary2);
}
} // namespace

// The colour for marks and edges such as ticks, selected text and progress. It is not adjusted for
// text on top; controlFill() is.
QColor AppTheme::control()
{
    return controlOf(palette());
}

namespace {
// White, or the palette's darkest ink, whichever reads on `fill` (at least
// 4.5:1; else the better of the two).
QColor inkOn(const QColor &fill, const AppPalette &p)
{
    const QColor white(Qt::white);
    const QColor ink = darkInk(p);
    // White is tried first and wins once it reaches 4.5, even if the ink would contrast more. On
    // orvanta's primary white reaches only about 3.3, so the ink is taken, at about 5.3.
    if (AppTheme::contrast(white, fill) >= 4.5)
        return white;
    if (AppTheme::contrast(ink, fill) >= 4.5)
        return ink;
    // Neither reached 4.5: the better one is returned, white on a tie, and fillUnder() can then
    // shift the fill to make up the rest.
    return AppTheme::contrast(white, fill) >= AppTheme::contrast(ink, fill) ? white : ink;
}

// `fill` moved away from `text` until `text` reads on it at 4.5:1.
QColor fillUnder(const QColor &fill, const QColor &text)
{
    // Light text pushes the fill towards black and dark text towards white, so the two always move
    // apart.
    const QColor away = text.lightness() > 127 ? QColor(Qt::black) : QColor(Qt::white);
    // The text stands in as the only background; this works because contrast() gives the same
    // ratio either way round.
    return AppTheme::withContrast(fill, away, {text}, 4.5);
}
} // namespace

// Chosen for the unshifted control colour. controlFill() depends on this result, so starting from
// controlFill() here would make the two call each other without end.
QColor AppTheme::onControl()
{
    return inkOn(controlOf(palette()), palette());
}

// The background to use under onControl() text. It equals control() where that text already reads
// at 4.5:1, as in orvanta.
QColor AppTheme::controlFill()
{
    return fillUnder(controlOf(palette()), onControl());
}

// Text for accentFill(), chosen on the plain accent in the same way as onControl().
QColor AppTheme::onAccent()
{
    return inkOn(accent(), palette());
}

// The accent, shifted as far as onAccent() needs to read on it; use the two as a pair.
QColor AppTheme::accentFill()
{
    return fillUnder(accent(), onAccent());
}

QColor AppTheme::appBar()
{
    // Deepened in small steps: the chips' veil lightens the bar, so white
    // must read on the lighter of the two.
    const QColor white(Qt::white);
    const QColor primary = AppTheme::primary();
    // Blends from the primary colour towards black in steps of 2.5 %, half the step of
    // withContrast(). That function cannot be used here, because the second background, the raised
    // bar, changes along with the colour being tested. Step 40 would be pure black, so the loop
    // ends there at the latest.
    QColor bar = primary;
    for (int step = 1;
         step <= 40 && (contrast(white, bar) < 4.5 || contrast(white, appBarRaised(bar)) < 4.5);
         ++step)
        bar = mix(primary, Qt::black, step / 40.0);
    return bar;
}

// The raised shade of the current bar. appBar() must call the overload that takes a colour, since
// this one calls appBar() and would recurse.
QColor AppTheme::appBarRaised()
{
    return appBarRaised(appBar());
}

// Lays white over the bar with the share kAppBarRaise; appBar() tests against this shade, so a
// larger share gives a darker bar.
QColor AppTheme::appBarRaised(const QColor &bar)
{
    return mix(bar, Qt::white, kAppBarRaise);
}

// Makes a signal colour usable as text: it moves towards the main text colour until it reads at
// 4.5:1 on the two surfaces and both page colours.
QColor AppTheme::signalText(const QColor &signal)
{
    const AppPalette &p = palette();
    return withContrast(signal, QColor::fromRgb(p.textPrimary2),
                        {QColor::fromRgb(p.surface), QColor::fromRgb(p.surfaceRaised),
                         QColor::fromRgb(p.lightBg), QColor::fromRgb(p.pageBg)},
                        4.5);
}

// The control colour as text needs 4.5:1, where control() itself only guarantees 3:1. In a dark
// palette the last two backgrounds are both pageBg; lightBg counts only in a light one.
QColor AppTheme::controlText()
{
    const AppPalette &p = palette();
    return withContrast(controlOf(p), QColor::fromRgb(p.textPrimary2),
                        {QColor::fromRgb(p.surface), QColor::fromRgb(p.surfaceRaised),
                         QColor::fromRgb(p.isDark ? p.pageBg : p.lightBg),
                         QColor::fromRgb(p.pageBg)},
                        4.5);
}

// Starts from the quiet border colour and strengthens it to 3:1, the level set for a control's
// edge, so outlined buttons stand out more than cards.
QColor AppTheme::controlOutline()
{
    const AppPalette &p = palette();
    const QColor towards = QColor::fromRgb(p.textPrimary2);
    return withContrast(QColor::fromRgb(p.borderColor), towards,
                        {QColor::fromRgb(p.surface), QColor::fromRgb(p.surfaceRaised),
                         QColor::fromRgb(p.isDark ? p.pageBg : p.lightBg)},
                        3.0);
}

// In a dark palette chips use the text colour meant for a control fill, in a light one the main
// text colour.
QColor AppTheme::chipContent()
{
    return isDark() ? onControl() : textPrimary2();
}

// Does not depend on the palette. White on kDangerRed has about 3.7:1; the third step, 15 %
// towards black, is the first to pass, with about 4.9:1.
QColor AppTheme::destructiveFill()
{
    return withContrast(QColor::fromRgba(kDangerRed), Qt::black, {QColor(Qt::white)}, 4.5);
}

// The surface with 12 % of the text colour, so it turns greyer in light and lighter in dark. In
// orvanta red goes from 255 to 255 − 240 × 0.12, about 226.
QColor AppTheme::disabledFill()
{
    const AppPalette &p = palette();
    return mix(QColor::fromRgb(p.surface), QColor::fromRgb(p.textPrimary2), 0.12);
}

// Tested on the surfaces as well as on the disabled fill, because disabled flat and outlined
// buttons have no fill and show what lies under them.
QColor AppTheme::onDisabled()
{
    const AppPalette &p = palette();
    const QColor page = QColor::fromRgb(p.isDark ? p.pageBg : p.lightBg);
    return withContrast(
            QColor::fromRgb(p.textMuted), QColor::fromRgb(p.textPrimary2),
            {disabledFill(), QColor::fromRgb(p.surface), page, QColor::fromRgb(p.surfaceRaised)},
            3.0);
}

// AppIcons asks for this each time an icon is requested, so icons fetched before a switch keep
// their old family and form.
AppIconStyle AppTheme::iconStyle()
{
    return palette().iconStyle;
}
// Read from the active palette, not from the variant, so a program palette decides for itself.
bool AppTheme::isDark()
{
    return palette().isDark;
}

// Works on a copy, so `base` stays as it was. Display and headline styles take the `display`
// colour; titles, body and labels take `body`.
AppTextTheme AppTheme::scaled(const AppTextTheme &base, const QColor &body, const QColor &display)
{
    AppTextTheme t = base;
    // These pointers lead into the local copy, so they must not be kept beyond this function.
    AppTextStyle *displayStyles[] = {&t.displayLarge,  &t.displayMedium,  &t.displaySmall,
                                     &t.headlineLarge, &t.headlineMedium, &t.headlineSmall};
    AppTextStyle *bodyStyles[] = {&t.titleLarge, &t.titleMedium, &t.titleSmall,
                                  &t.bodyLarge,  &t.bodyMedium,  &t.bodySmall,
                                  &t.labelLarge, &t.labelMedium, &t.labelSmall};
    for (AppTextStyle *s : displayStyles) {
        // Sizes stay fractional here, so 16 becomes 17.6; rounding waits until a font is made.
        s->size *= kTextScale;
        s->tabularFigures = true;
        s->color = display;
    }
    for (AppTextStyle *s : bodyStyles) {
        s->size *= kTextScale;
        s->tabularFigures = true;
        s->color = body;
    }
    return t;
}

// Assembles the light form from whatever palette is active, without checking its flag; current()
// is the call that matches the two.
AppToolkitTheme AppTheme::light()
{
    const AppPalette &p = palette();
    AppToolkitTheme theme;
    theme.dark = false;
    theme.textTheme = scaled(AppTextTheme::base(), QColor::fromRgb(p.textPrimary2),
                             QColor::fromRgb(p.textPrimary2));
    theme.palette = toolkitPalette(p, false);
    // Needs the text theme set above, since the chip rule takes its font from it.
    theme.styleSheet = styleSheetOf(p, theme.textTheme, false);
    return theme;
}

// The counterpart of light(), with the same order of steps: the text theme has to be final before
// the style sheet is built from it.
AppToolkitTheme AppTheme::dark()
{
    const AppPalette &p = palette();
    const AppTextTheme base = AppTextTheme::base();
    AppToolkitTheme theme;
    theme.dark = true;
    theme.textTheme =
            scaled(base, QColor::fromRgb(p.textPrimary2), QColor::fromRgb(p.textPrimary2));
    // The two smallest styles stay at their base size without tabular figures,
    // in the quieter text colours.
    theme.textTheme.bodySmall = base.bodySmall.withColor(QColor::fromRgb(p.textSecondary));
    // Replaces the enlarged style, so the size is 11 again instead of 12.1. `base` is kept in a
    // variable for these two replacements.
    theme.textTheme.labelSmall = base.labelSmall.withColor(QColor::fromRgb(p.textMuted));
    theme.palette = toolkitPalette(p, true);
    theme.styleSheet = styleSheetOf(p, theme.textTheme, true);
    return theme;
}

// Each call builds the whole theme anew, style sheet included, so keep the result rather than
// calling this for a single value.
AppToolkitTheme AppTheme::current()
{
    return isDark() ? dark() : light();
}

void AppTheme::setVariant(ThemeVariant variant)
{
    // Must be set before the notifier fires, because listeners that rebuild their look read
    // palette(), which depends on it.
    g_variant = variant;
    notifier().setValue(variant);
    // Runs even if the variant is unchanged and the notifier stayed silent. By now the new palette
    // is in force, unless a program palette overrides it.
    if (appRestartHook)
        appRestartHook();
}

// Created on first use and never deleted, so objects destroyed late at program exit can still
// reach it.
AppThemeNotifier &AppTheme::notifier()
{
    static AppThemeNotifier *instance = new AppThemeNotifier; // lives as long as the program
    return *instance;
}

// Linear blend: 0 gives `a`, 1 gives `b`. Unlike withContrast() it blends alpha too, so a
// translucent input gives a translucent result.
QColor AppTheme::mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(
            a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

} // namespace velmora::theme
