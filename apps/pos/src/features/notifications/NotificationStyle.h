#pragma once

#include <QtGlobal>

namespace velmora::pos {

// Sizes of the notification panel and its rows, and the opacities its tints
// take of the theme's colours.
namespace NotificationStyle {

// The unread tint: the row colour at 6 % opacity.
inline constexpr qreal kUnreadTint = 0.06;
inline constexpr qreal kIconCircleTint = 0.14;
inline constexpr qreal kBadgeTint = 0.12;

inline constexpr int kPanelRadius = 14;
inline constexpr int kMargin = 12;
inline constexpr int kIconCircle = 40;
inline constexpr int kIconSize = 22;
inline constexpr int kGap = 10;
inline constexpr int kUnreadDot = 8;
inline constexpr int kButtonHeight = 44;
inline constexpr int kSpinnerSize = 16;

// The confirmation after an answer.
inline constexpr int kMessageMs = 2000;

} // namespace NotificationStyle

} // namespace velmora::pos
