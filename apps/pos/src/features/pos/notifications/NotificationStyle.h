#pragma once

#include <QColor>

// Sizes and fixed colours of the notification panel and its rows.
namespace NotificationStyle {

inline const QColor kManagerCall{0x2D, 0x7F, 0xF9};
inline const QColor kBillRequest{0xEA, 0x8A, 0x00};
inline const QColor kDanger{0xE9, 0x4D, 0x6A};
inline const QColor kWarning{0xF5, 0x9E, 0x0B};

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
