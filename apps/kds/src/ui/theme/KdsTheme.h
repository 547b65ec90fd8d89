#pragma once

#include "theme/AppTheme.h"

#include <QColor>
#include <QString>

namespace velmora::uikit {
struct PageTopBarLook;
}

namespace velmora::kds {

// The kitchen display's one look: dark, read from across a kitchen. Each colour
// keeps one meaning on every screen of the display (danger red for critical
// urgency, cancelled lines, stopped products, errors and removal; warning
// orange for 5 to 14 minutes, notes and the preparing tab; success green for
// under 5 minutes, ready, connected and sound on; accent blue for selection
// and the first action; neutral grey for served). Screens read them here and
// keep none of them.
class AppTheme
{
public:
    // Roles.
    static QColor page();      // page and top bar
    static QColor surface();   // cards and surfaces
    static QColor inputFill(); // text fields, neutral chips
    static QColor line();      // lines, borders, dividers
    static QColor primary();   // buttons, focus, selected
    static QColor secondary(); // success, confirmed
    static QColor error();
    static QColor text();  // main text and icons
    static QColor label(); // labels, secondary text
    static QColor hint();  // hints and disabled text only: it reads on no panel at 4.5:1

    // Signals.
    static QColor danger();  // 15 minutes and more, cancelled, stopped, removal
    static QColor caution(); // warning urgency
    static QColor warning(); // 5 to 14 minutes, notes, preparing
    static QColor success(); // under 5 minutes, ready, connected, sound on
    static QColor accent();  // selection, the first action
    static QColor neutral(); // served

    // The board's order stages and delivery services, which only the board uses.
    static QColor stageNew();
    static QColor stagePreparing();
    static QColor stageReady();
    static QColor stageServed();
    static QColor wolt();
    static QColor boltFood();
    static QColor yandexFood();
    static QColor qrMenu();
    // Plain white, for translucent chips laid over a coloured strip.
    static QColor white();

    // The ground of an error box: the page lightly tinted red, on which the
    // error colour still reads at 4.5:1.
    static QColor errorTint();

    // Text and icons on a coloured ground: white or the page colour, whichever
    // contrasts more. Some grounds (gold, green) reach only 3:1 with either, so
    // such text is bold and at least `kStripText` pixels (large text).
    static QColor onGround(const QColor &ground);

    // The colour of a menu category, by keywords in its lower-cased name (the
    // locale-independent Unicode mapping), tested in a fixed order: cold dishes
    // blue, drinks orange, hot and main dishes red, oven brown, desserts pink,
    // bar gold, anything else grey. "drink" comes before "hot" and "kabab"
    // before "bar", so a name holding both gets the earlier group.
    static QColor categoryColor(const QString &name);

    // Puts the display's palette under the shared theme, so the kit's widgets
    // (dialogs, toasts) draw in it, and returns the toolkit theme: Inter in the
    // main text colour, raised buttons at least 48 px high with 19 px extra-bold
    // text, flat text fields with a primary border when focused, flat cards.
    static velmora::theme::AppToolkitTheme dark();
    // The display's palette in the shared form.
    static const velmora::theme::AppPalette &palette();
    // The top bar of a page opened over the board (the settings, the stop
    // list): the kit's, with the display's larger title and buttons.
    static velmora::uikit::PageTopBarLook pageTopBar();

    // Sizes read at 2 m in the reference window (1366 x 800).
    static constexpr int kReferenceWidth = 1366;
    static constexpr int kReferenceHeight = 800;
    static constexpr int kLineText = 20;     // product lines and quantities
    static constexpr int kEmphasisText = 24; // order numbers and elapsed times, bold
    static constexpr int kStripText = 19;    // stage strips, tabs and buttons, bold
    static constexpr int kMinCardText = 16;  // nothing on a card is smaller
    static constexpr int kButtonHeight = 48; // raised buttons and the card's buttons
    static constexpr int kButtonRadius = 10; // buttons and text fields
    static constexpr int kMinTouchSize = velmora::theme::AppTheme::kMinTouchSize;
    // The least contrast of large (bold, 19 px and more) text on a coloured ground,
    // and of any other text on the page or a card.
    static constexpr double kLargeTextContrast = 3.0;
    static constexpr double kTextContrast = 4.5;
};

} // namespace velmora::kds
