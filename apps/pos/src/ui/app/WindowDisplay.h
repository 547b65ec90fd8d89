#pragma once

#include "core/settings/DisplayInterface.h"

#include <QSize>

class QWidget;

namespace velmora::pos {

// Shows the main window full screen, maximized, or as a normal window centred
// on its screen. A normal window keeps `minimum` as its least size, bounded by
// what its screen leaves free; a full-screen or maximised window keeps no
// least size of its own, so the window manager always lets it fill the
// screen. Nothing happens without a window.
void applyDisplayMode(QWidget *window, DisplayMode mode, QSize minimum);

} // namespace velmora::pos
