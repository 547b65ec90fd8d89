#pragma once

#include <QColor>

// The colours of the kitchen board and its cards by what they mean there, all
// from the display's theme (kds::AppTheme). The
// grounds keep these values; what is written on a coloured ground takes
// `onGround` so it stays readable from across the kitchen.
namespace velmora::kds::BoardColors {

QColor page();      // the page and the top bar
QColor cardPanel(); // cards and surfaces
QColor inputFill(); // neutral chips, the kitchen drop-down
QColor line();      // edges and dividers
QColor accent();    // accent blue: selection, the start button, quantity chips
QColor success();   // success green
QColor danger();    // danger red
QColor warning();   // warning orange
QColor caution();   // caution yellow
QColor neutral();   // neutral grey
QColor text();      // main text
QColor label();     // labels and secondary text
QColor hint();      // hints only
QColor muted();     // the muted loudspeaker
QColor white();     // translucent chips over a coloured strip

// Stage colours.
QColor stageNew();
QColor stagePreparing();
QColor stageReady();
QColor stageServed();

// Source colours.
QColor wolt();
QColor boltFood();
QColor yandexFood();
QColor qrMenu();
QColor ownOrder();

// A category heading's ground.
QColor category(const QString &heading);

// A signal colour as text on `ground`: moved towards the main text colour
// until it reads at 4.5:1.
QColor readableOn(const QColor &colour, const QColor &ground);
// The same on the card panel.
QColor signalOnPanel(const QColor &colour);

// `colour` at an opacity (0..1).
QColor alpha(const QColor &colour, qreal opacity);
// `colour` laid over `ground` at `opacity`: the opaque colour one sees.
QColor over(const QColor &colour, qreal opacity, const QColor &ground);
// Text and icons on an opaque `ground`: white or the page colour, whichever
// contrasts more.
QColor onGround(const QColor &ground);
// WCAG contrast ratio of two opaque colours (1 to 21).
double contrast(const QColor &a, const QColor &b);

} // namespace velmora::kds::BoardColors
