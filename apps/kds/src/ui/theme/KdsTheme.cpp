/*
 * Supplies the kitchen display's colours and builds its toolkit theme. The constants at the top
 * feed two paths: the static getters, which wrap them as QColor for screens, and kKdsPalette,
 * which carries them into the shared theme. dark() joins both: it installs the palette, takes the
 * shared dark theme, then adjusts its toolkit palette and appends the display's own style rules.
 * Inside this namespace a bare AppTheme is the display's class, so the shared one is spelt
 * velmora::theme::AppTheme.
 */
#include "KdsTheme.h"

#include "theme/AppTextTheme.h"
#include "uikit/PageFrame.h"

#include <QRgb>

using namespace velmora::theme;

namespace velmora::kds {
namespace {

// Written as 0xAARRGGBB. QColor::fromRgb ignores the alpha byte and gives an opaque colour, so a
// translucent value put here would lose its transparency in the getters.
constexpr QRgb kPage = 0xFF0B1220;
constexpr QRgb kSurface = 0xFF1A2236;
constexpr QRgb kInputFill = 0xFF243046;
constexpr QRgb kLine = 0xFF2C3852;
constexpr QRgb kPrimary = 0xFF4A90FF;
constexpr QRgb kSecondary = 0xFF34D399;
constexpr QRgb kError = 0xFFFF3B5C;
constexpr QRgb kText = 0xFFF1F5F9;
constexpr QRgb kLabel = 0xFF94A3B8;
constexpr QRgb kHint = 0xFF64748B;

constexpr QRgb kCaution = 0xFFEAB308;
constexpr QRgb kWarning = 0xFFFF9F40;
constexpr QRgb kNeutral = 0xFF6E7889;
constexpr QRgb kBrown = 0xFF8B6F47;
constexpr QRgb kPink = 0xFFE879F9;
constexpr QRgb kGold = 0xFFFFD700;

constexpr QRgb kStageNew = 0xFF06B6D4;
constexpr QRgb kStagePreparing = 0xFFEA580C;
constexpr QRgb kStageReady = 0xFF22C55E;
constexpr QRgb kStageServed = 0xFF64748B;
constexpr QRgb kWolt = 0xFF009DE0;
constexpr QRgb kBoltFood = 0xFF34D186;
constexpr QRgb kYandexFood = 0xFFFC3F1D;
constexpr QRgb kQrMenu = 0xFF8B5CF6;
constexpr QRgb kWhite = 0xFFFFFFFF;

// The shared form of the display's colours. The roles the display does not name
// take the nearest it does: every strong colour is the primary blue, the
// accent is the success green, "light" shades stay the colours themselves.
constexpr velmora::theme::AppPalette kKdsPalette{
        .primary = kPrimary,
        .primaryDark = kPrimary,
        .primaryDarker = kPrimary,
        .primaryLight = kPrimary,
        .accent = kSecondary,
        .accentLight = kSecondary,
        .accentDark = kSecondary,
        .success = kSecondary,
        .actionBlue = kPrimary,
        .surfaceAlt = kSurface,
        .primaryAlt = kPrimary,
        .lightBg = kPage,
        .textPrimary2 = kText,
        .textSecondary = kLabel,
        .textMuted = kHint,
        .surface = kSurface,
        .surfaceRaised = kInputFill,
        .pageBg = kPage,
        .borderColor = kLine,
        .inputBg = kInputFill,
        .cardRadius = 12,
        .buttonRadius = AppTheme::kButtonRadius,
        .chipRadius = 999,
        .inputRadius = AppTheme::kButtonRadius,
        .iconStyle = AppIconStyle::standard,
        .isDark = true,
};

struct CategoryGroup
{
    // An initializer_list does not own its array; here the array lives as long as kCategoryGroups
    // because the list is brace-initialised in place. A group copied from a temporary list would
    // be left dangling.
    std::initializer_list<const char16_t *> keywords;
    QRgb colour;
};

// In test order: the first keyword found decides.
const CategoryGroup kCategoryGroups[] = {
        {{u"cold", u"soyuq"}, kPrimary},
        {{u"drink", u"içki", u"icki"}, kWarning},
        {{u"main", u"hot", u"isti", u"kabab"}, kError},
        {{u"firin", u"fırın", u"pizza", u"bread"}, kBrown},
        {{u"dessert", u"şirniyyat", u"sirniyyat"}, kPink},
        {{u"bar", u"alko"}, kGold},
};

// Gives the #rrggbb form that style sheets read, such as #4a90ff for kPrimary; alpha is dropped.
QString css(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// What the display draws differently from the shared dark look; later rules of
// the same selector win, so these follow the shared sheet.
QString displayStyleSheet()
{
    const QColor onPrimary = AppTheme::onGround(AppTheme::primary());
    QString s;
    // An arg call fills the lowest-numbered places still open, so the calls must follow the
    // numbers: two colours take %1 and %2, the three sizes %3 to %5, and the last four colours %6
    // to %9.
    s += QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                        " border-radius: %3px; min-height: %4px; padding: 0 24px;"
                        " font-size: %5px; font-weight: 800; letter-spacing: 0.4px; }\n"
                        "QPushButton:hover { background: %6; }\n"
                        "QPushButton:pressed { background: %7; }\n"
                        "QPushButton:disabled { background: %8; color: %9; }\n")
                 .arg(css(AppTheme::primary()), css(onPrimary))
                 .arg(AppTheme::kButtonRadius)
                 .arg(AppTheme::kButtonHeight)
                 .arg(AppTheme::kStripText)
                 .arg(css(AppTheme::primary().lighter(108)), css(AppTheme::primary().darker(115)),
                      css(AppTheme::inputFill()), css(AppTheme::hint()));
    // Weighs the same as the general :hover and :pressed rules and comes later, so its transparent
    // ground also holds under the pointer, and the pressed state needs a rule of its own. Radius,
    // height and font still come from the plain QPushButton rule.
    s += QStringLiteral("QPushButton[outlined=\"true\"] { background: transparent; color: %1;"
                        " border: 1px solid %2; }\n"
                        "QPushButton[outlined=\"true\"]:pressed { background: %3; }\n")
                 .arg(css(AppTheme::text()), css(AppTheme::line()), css(AppTheme::inputFill()));
    // Flat buttons need their own :disabled rule: the [flat] rule beats the general one by coming
    // later and would leave a disabled button's text in primary blue.
    s += QStringLiteral(
                 "QPushButton[flat=\"true\"] { background: transparent; color: %1;"
                 " min-height: %2px; padding: 0 12px; }\n"
                 "QPushButton[flat=\"true\"]:disabled { background: transparent; color: %3; }\n")
                 .arg(css(AppTheme::primary()))
                 .arg(AppTheme::kMinTouchSize)
                 .arg(css(AppTheme::hint()));
    // Filled fields without a border when idle; the border is kept transparent so
    // the text does not move when focus draws it (style sheets draw whole pixels).
    s += QStringLiteral("QLineEdit { background: %1; color: %2; border: 2px solid transparent;"
                        " border-radius: %3px; padding: 0 12px; min-height: %4px; }\n"
                        "QLineEdit:focus { border: 2px solid %5; padding: 0 12px; }\n")
                 .arg(css(AppTheme::inputFill()), css(AppTheme::text()))
                 .arg(AppTheme::kButtonRadius)
                 .arg(AppTheme::kButtonHeight - 4)
                 .arg(css(AppTheme::primary()));
    s += QStringLiteral("QFrame[card=\"true\"] { background: %1; border: none; }\n")
                 .arg(css(AppTheme::surface()));
    return s;
}

} // namespace

QColor AppTheme::page()
{
    return QColor::fromRgb(kPage);
}
QColor AppTheme::surface()
{
    return QColor::fromRgb(kSurface);
}
QColor AppTheme::inputFill()
{
    return QColor::fromRgb(kInputFill);
}
QColor AppTheme::line()
{
    return QColor::fromRgb(kLine);
}
QColor AppTheme::primary()
{
    return QColor::fromRgb(kPrimary);
}
QColor AppTheme::secondary()
{
    return QColor::fromRgb(kSecondary);
}
QColor AppTheme::error()
{
    return QColor::fromRgb(kError);
}
QColor AppTheme::text()
{
    return QColor::fromRgb(kText);
}
QColor AppTheme::label()
{
    return QColor::fromRgb(kLabel);
}
QColor AppTheme::hint()
{
    return QColor::fromRgb(kHint);
}
QColor AppTheme::danger()
{
    return QColor::fromRgb(kError);
}
QColor AppTheme::caution()
{
    return QColor::fromRgb(kCaution);
}
QColor AppTheme::warning()
{
    return QColor::fromRgb(kWarning);
}
QColor AppTheme::success()
{
    return QColor::fromRgb(kSecondary);
}
// Blue, unlike the palette's .accent, which is the green kSecondary: the two names do not stand
// for the same colour.
QColor AppTheme::accent()
{
    return QColor::fromRgb(kPrimary);
}
QColor AppTheme::neutral()
{
    return QColor::fromRgb(kNeutral);
}

QColor AppTheme::stageNew()
{
    return QColor::fromRgb(kStageNew);
}

QColor AppTheme::stagePreparing()
{
    return QColor::fromRgb(kStagePreparing);
}

QColor AppTheme::stageReady()
{
    return QColor::fromRgb(kStageReady);
}

QColor AppTheme::stageServed()
{
    return QColor::fromRgb(kStageServed);
}

QColor AppTheme::wolt()
{
    return QColor::fromRgb(kWolt);
}

QColor AppTheme::boltFood()
{
    return QColor::fromRgb(kBoltFood);
}

QColor AppTheme::yandexFood()
{
    return QColor::fromRgb(kYandexFood);
}

QColor AppTheme::qrMenu()
{
    return QColor::fromRgb(kQrMenu);
}

QColor AppTheme::white()
{
    return QColor::fromRgb(kWhite);
}

QColor AppTheme::errorTint()
{
    return velmora::theme::AppTheme::mix(page(), error(), 0.12);
}

// Compares both candidates on the given ground; a tie goes to white. By the WCAG formula kPrimary
// gives about 3.1:1 with white and 6:1 with the page colour, so primary buttons get dark text.
QColor AppTheme::onGround(const QColor &ground)
{
    const QColor white = AppTheme::white();
    const QColor dark = page();
    return velmora::theme::AppTheme::contrast(white, ground)
                    >= velmora::theme::AppTheme::contrast(dark, ground)
            ? white
            : dark;
}

// Looks for keywords as substrings, group by group, and returns at the first hit. "Cold drinks"
// holds both "cold" and "drink" and comes out blue because the cold group is tested first; "Pizza
// bar" is brown, not gold. Keywords also match inside longer words: "Barbecue" holds "bar" and is
// gold.
QColor AppTheme::categoryColor(const QString &name)
{
    const QString lower = name.toLower();
    for (const CategoryGroup &group : kCategoryGroups) {
        for (const char16_t *keyword : group.keywords) {
            if (lower.contains(QString::fromUtf16(keyword)))
                return QColor::fromRgb(group.colour);
        }
    }
    // Also reached by an empty name, which contains no keyword.
    return neutral();
}

const velmora::theme::AppPalette &AppTheme::palette()
{
    return kKdsPalette;
}

// The header only forward-declares the returned type, so a caller must include its definition as
// well.
velmora::uikit::PageTopBarLook AppTheme::pageTopBar()
{
    return {.margins = QMargins(12, 8, 16, 8),
            .titlePx = 22,
            .arrowPx = 26,
            .buttonPx = kButtonHeight,
            .ink = text()};
}

velmora::theme::AppToolkitTheme AppTheme::dark()
{
    // The shared dark() takes no palette, so the display's has to be installed before that call.
    velmora::theme::AppTheme::setProgramPalette(kKdsPalette);
    // The full qualifier matters: a bare dark() or AppTheme::dark() would call this function again
    // without end.
    velmora::theme::AppToolkitTheme theme = velmora::theme::AppTheme::dark();
    // Without a colour group, setColor covers active, inactive and disabled widgets alike.
    theme.palette.setColor(QPalette::Highlight, primary());
    theme.palette.setColor(QPalette::HighlightedText, onGround(primary()));
    theme.palette.setColor(QPalette::PlaceholderText, hint());
    theme.palette.setColor(QPalette::Link, primary());
    theme.styleSheet += displayStyleSheet();
    return theme;
}

} // namespace velmora::kds
