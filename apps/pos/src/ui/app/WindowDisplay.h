#pragma once

#include "core/placeholders/NeighbourServices.h"

class QWidget;

// Shows the main window full screen, maximized, or as a normal window centred
// on its screen. Nothing happens without a window.
void applyDisplayMode(QWidget *window, DisplayMode mode);
