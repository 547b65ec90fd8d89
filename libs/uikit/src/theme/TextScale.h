#pragma once

#include <QtGlobal>

namespace velmora::theme {

// The interface text scale. Every text size in the kit and on the screens is
// a design size: its pixels at 100 %. The one conversion below turns it into
// the size shown, so the factor the program's root sets reaches every text
// (the widget helpers, the type scale's fonts and the style sheet).
namespace TextScale {

// 1.0 until the root sets another; a factor of 0 or less counts as 1.0.
double factor();
void setFactor(double factor);

// A design size at the current factor, unrounded (painters, fractional sizes).
qreal size(qreal designPixels);
// The same rounded to whole pixels, at least 1 (fonts and style sheets).
int pixels(qreal designPixels);

} // namespace TextScale

} // namespace velmora::theme
