#pragma once

#include "theme/AppTheme.h"

#include <QColor>

namespace velmora::pos {

// Sizes of the selling screen's top bar and the theme colours it takes. The
// bar is drawn in the theme's bar colour; everything on it is white or
// translucent white (`onBar`), which the theme keeps readable on it. Everything on it a finger
// presses is at least a finger's size.
namespace TopBarStyle {

inline constexpr int kChipHeight = velmora::theme::AppTheme::kMinTouchSize;
inline constexpr int kChipPadding = 14;
inline constexpr int kIconSize = 22;
inline constexpr int kIconButtonSize = 44;
inline constexpr int kBadgeSize = 18;
inline constexpr int kPanelGap = 4;
// The bar's clock is recomputed this often while the bar is shown.
inline constexpr int kClockIntervalMs = 30'000;

inline QColor barColor()
{
    return velmora::theme::AppTheme::appBar();
}

// A chip on the bar (order types, channels, the profile).
inline QColor chipColor()
{
    return velmora::theme::AppTheme::appBarRaised();
}

inline QColor onBar(qreal alpha = 1.0)
{
    QColor white = velmora::theme::AppTheme::color(velmora::theme::Semantic::onColour);
    white.setAlphaF(alpha);
    return white;
}

} // namespace TopBarStyle

} // namespace velmora::pos
