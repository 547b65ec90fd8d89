#pragma once

#include "AppPalette.h"
#include "AppTextTheme.h"
#include "SemanticColors.h"
#include "ThemeVariant.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>

#include <functional>
#include <initializer_list>

namespace velmora::theme {

// The restart operation of the root application's restart scope: rebuilds every
// screen below that scope while the state holders above it keep their state.
// Empty until the root application registers it.
extern std::function<void()> appRestartHook;

// Observable current variant: emits `changed` whenever `AppTheme::setVariant`
// stores a different variant.
class AppThemeNotifier : public QObject
{
    Q_OBJECT
public:
    ThemeVariant value() const { return m_value; }

signals:
    void changed(ThemeVariant variant);

private:
    friend class AppTheme;
    AppThemeNotifier() = default;
    void setValue(ThemeVariant variant);

    ThemeVariant m_value = ThemeVariant::orvanta;
};

// A complete look for the widget toolkit, composed from one palette: the
// toolkit palette, a style sheet for the components, the type scale and the
// application font. Widgets opt into component looks through dynamic
// properties: card="true" (QFrame), outlined="true" (QPushButton),
// flat (QPushButton's own property, a text button), chip="true",
// appBar="true" with appBarTitle="true" on its title,
// secondary="true" and hint="true" (QLabel), quiet="true" (a text button in the
// secondary text colour), destructive="true" (QPushButton filled in the error
// red), bare="true" (QToolButton/QPushButton: an icon without a panel).
struct AppToolkitTheme
{
    bool dark = false;
    QPalette palette;
    QString styleSheet;
    AppTextTheme textTheme;

    // The application font: Inter in the body-medium size at its design size
    // (100 %); the program's root grows the font it hands down by the text scale.
    QFont font() const;
    // Putting it on widgets is the widget layer's part: ui/theme/ThemeApplication.h.
};

// The current theme variant and everything read from it. Screens read colours
// through these getters while they build and keep none of them.
class AppTheme
{
public:
    static ThemeVariant variant();
    // The variant's palette, or the program's own when one is set.
    static const AppPalette &palette();
    // A program with one look of its own (the kitchen display) puts its palette
    // in place of the variants' for the rest of its run, so the kit's widgets
    // draw in it; the variant then changes no colour. The palette must outlive
    // every use (a constant).
    static void setProgramPalette(const AppPalette &palette);

    static QColor primary();
    static QColor primaryDark();
    static QColor primaryDarker();
    static QColor accent();
    static QColor accentDark();
    static QColor success();
    static QColor actionBlue();
    static QColor lightBg();
    static QColor textPrimary2();
    static QColor textSecondary();
    static QColor textMuted();
    static QColor surface();
    static QColor pageBg();
    static QColor borderColor();
    static QColor inputBg();
    static AppIconStyle iconStyle();
    static bool isDark();

    // A colour named for its meaning (SemanticColors.h), the same in every variant;
    // with `alpha` (0..255) it is that colour at that opacity.
    static QColor color(Semantic role);
    static QColor color(Semantic role, int alpha);
    // Black and white at an opacity (0..255): shadows and the shade over a picture,
    // a veil of light over a fill.
    static QColor shade(int alpha);
    static QColor veil(int alpha);

    // The least width and height of anything a finger presses, in pixels.
    static constexpr int kMinTouchSize = 44;

    // What controls are drawn with. Some palettes give `primary` the colour of
    // the surface; their controls take the palette's contrasting colour (the
    // first of primary, its darker shades and the accent that stands out), so a filled button, a
    // selected tab or a typed PIN dot stays at least 3:1 against the surfaces it sits on. The
    // palette keeps its values.
    static QColor control();
    // Text and icons on a control's fill: white or the palette's darkest text,
    // whichever reads (at least 4.5:1; the fill is deepened when neither does).
    static QColor onControl();
    // The fill a text on it can be read on: `control()`, deepened until
    // `onControl()` reaches 4.5:1.
    static QColor controlFill();
    // Text in the control colour (text buttons, links, selected tabs) on the
    // page or a card: the control colour moved towards the text colour until
    // it reaches 4.5:1 against both.
    static QColor controlText();
    // The outline of an outlined control (PIN keys, secondary buttons): the
    // border colour darkened (lightened on dark palettes) until it reaches 3:1
    // against the surfaces the control sits on.
    static QColor controlOutline();
    // Text and icons on a chip. Light themes draw chips on the surface in the
    // text colour; dark themes draw them as filled controls, so there it is
    // `onControl()`.
    static QColor chipContent();
    // A filled button in the accent colour: its text is white or the palette's
    // darkest ink, whichever reads at 4.5:1 on the accent, and the fill is the
    // accent, deepened until that text reads at 4.5:1.
    static QColor onAccent();
    static QColor accentFill();
    // The selling screen's top bar, with white text and icons on it: the primary
    // colour, deepened until white reads at 4.5:1 on the bar and on what is
    // raised on it (`appBarRaised()`, the chips).
    static QColor appBar();
    // A chip on the top bar: the bar under a veil of white (`kAppBarRaise`).
    static QColor appBarRaised();
    static constexpr qreal kAppBarRaise = 0.18;
    // A fixed signal colour (a discount's orange, an error's red) as text on the
    // page and the cards: moved towards the text colour until it reads at 4.5:1
    // on every one of them.
    static QColor signalText(const QColor &signal);
    // A destructive action's fill (the error red deepened until white text on
    // it reads at 4.5:1); its text is white.
    static QColor destructiveFill();

    // A disabled button of any role: filled roles take `disabledFill()` (the
    // text colour faintly over the surface, opaque), and every role writes in
    // `onDisabled()`, the muted text colour moved towards the text colour
    // until it reads at 3:1 on that fill and on the page and its surfaces.
    static QColor disabledFill();
    static QColor onDisabled();

    // WCAG contrast ratio of two opaque colours (1 to 21).
    static double contrast(const QColor &a, const QColor &b);
    // `color` moved step by step towards `towards` until it reaches `ratio`
    // against every colour of `backgrounds` (or becomes `towards`).
    // `a` moved the share `t` (0..1) of the way to `b`, alpha included.
    static QColor mix(const QColor &a, const QColor &b, qreal t);
    static QColor withContrast(QColor color, const QColor &towards,
                               std::initializer_list<QColor> backgrounds, double ratio);

    // Toolkit themes built from the current palette at the moment of the call;
    // nothing is cached.
    static AppToolkitTheme light();
    static AppToolkitTheme dark();
    // The one the root application uses: dark when the palette is dark.
    static AppToolkitTheme current();

    // Stores the variant, updates the notifier and calls `appRestartHook` when
    // one is registered. Does not touch the preference store.
    static void setVariant(ThemeVariant variant);

    static AppThemeNotifier &notifier();

private:
    static QColor appBarRaised(const QColor &bar);
    static AppTextTheme scaled(const AppTextTheme &base, const QColor &body, const QColor &display);
};

} // namespace velmora::theme
