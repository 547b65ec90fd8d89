#pragma once

#include "core/theme/AppTheme.h"

#include <QColor>

// Sizes and fixed colours of the selling screen's top bar. The bar is drawn
// in the theme's primary colour; everything on it is white or translucent
// white, so it reads the same in every theme.
namespace TopBarStyle {

inline constexpr int kChipHeight = 36;
inline constexpr int kChipPadding = 14;
inline constexpr int kIconSize = 22;
inline constexpr int kIconButtonSize = 44;
inline constexpr int kBadgeSize = 18;
inline constexpr int kPanelGap = 4;
// The bar's clock is recomputed this often while the bar is shown.
inline constexpr int kClockIntervalMs = 30'000;

// The bell while something is new, and its badge.
inline const QColor kBellActive{0xFF, 0xD5, 0x4F};
inline const QColor kBadge{0xE9, 0x4D, 0x6A};
// Sign-out and the menu's logout entry.
inline const QColor kDanger{0xE9, 0x4D, 0x6A};

inline QColor barColor()
{
    return AppTheme::primary();
}

inline QColor onBar(qreal alpha = 1.0)
{
    QColor white(Qt::white);
    white.setAlphaF(alpha);
    return white;
}

} // namespace TopBarStyle
