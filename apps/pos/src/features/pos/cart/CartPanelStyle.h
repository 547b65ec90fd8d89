#pragma once

#include "theme/AppTheme.h"

#include <QColor>

namespace velmora::pos {

// Sizes of the cart panel (its colours are the theme's). The line rows and the column
// header share the column widths so that the titles stand over their values.
namespace CartPanelStyle {

inline constexpr int kSideMargin = 12;
inline constexpr int kColumnGap = 4;
// The stepper's buttons and delete are a finger wide; the quantity sits
// between the two buttons.
inline constexpr int kStepperButton = velmora::theme::AppTheme::kMinTouchSize;
inline constexpr int kQtyColumn = 2 * kStepperButton + 32;
inline constexpr int kPriceColumn = 50;
inline constexpr int kTotalColumn = 58;
inline constexpr int kDeleteColumn = velmora::theme::AppTheme::kMinTouchSize;

// The texts' margin above and below inside a row; the buttons run its whole
// height.
inline constexpr int kRowTextMargin = 6;
inline constexpr int kRowMinHeight = velmora::theme::AppTheme::kMinTouchSize + 8;

// The empty cart's icon breathes slowly; its halo spreads on a longer beat.
inline constexpr int kPulseMs = 1800;
inline constexpr int kHaloMs = 2600;
inline constexpr int kBrandIconSize = 88;

// The panel's ground, under everything it holds (the breathing icon paints it
// itself, so a frame repaints nothing beneath it).
inline QColor panelGround()
{
    return velmora::theme::AppTheme::surface();
}

inline constexpr int kActionHeight = 64;
inline constexpr int kPrintBillHeight = 44;

} // namespace CartPanelStyle

} // namespace velmora::pos
