#pragma once

#include "ui/theme/KdsTheme.h"

#include <QFont>

// Sizes of the board, readable from two metres: set for the reference window
// (1366 × 800) and scaled with the window's width. Nothing on a card is drawn
// under 16 px; the card's buttons are 48 px high, every other control at least
// AppTheme::kMinTouchSize square.
namespace velmora::kds::BoardStyle {

inline constexpr int kReferenceWidth = AppTheme::kReferenceWidth;
inline constexpr int kLineText = AppTheme::kLineText;    // product lines and quantities
inline constexpr int kFigure = AppTheme::kEmphasisText;  // order number, elapsed times (bold)
inline constexpr int kStrong = AppTheme::kStripText;     // stage strip, tabs, buttons, tags (bold)
inline constexpr int kSmallest = AppTheme::kMinCardText; // modifiers, notes
inline constexpr int kCardButton = AppTheme::kButtonHeight; // the card's buttons, remove square
inline constexpr int kCardSpacing = 12; // between cards, and the grid's side margins
inline constexpr int kCardRadius = 12;
inline constexpr double kCardAspect = 0.55; // width : height

// The window width's share of the reference width; never below 1, so a
// smaller window keeps the sizes that read from two metres.
double scaleForWidth(int windowWidth);
// A pixel size at `scale`, never under 16 px.
int px(int referencePx, double scale);
// Inter (the application font's family) at a pixel size.
QFont font(int pixelSize, bool bold);

} // namespace velmora::kds::BoardStyle
