#pragma once

#include <QColor>

class QLabel;
class QPushButton;
class QWidget;

// The look of the sign-in screens in one place: their sizes (design units of
// the 1366 x 768 screen) and the colours they take from the theme.
namespace AuthStyle {
// Frame
inline constexpr int kSidePanelWidth = 480;
inline constexpr int kFormMargin = 48;
inline constexpr int kHeroBadgeMargin = 24;
inline constexpr int kHeroBadgeHeight = 36;
// Controls
inline constexpr int kFieldHeight = 48;
inline constexpr int kPrimaryButtonHeight = 52;
inline constexpr int kPadKeyWidth = 96;
inline constexpr int kPadKeyHeight = 64;
inline constexpr int kPinDot = 16;
inline constexpr int kTenantPillRadius = 14;
inline constexpr int kBannerRadius = 12;
inline constexpr int kSeparatorLength = 14;

// The green of "online", "found" and "ready".
QColor onlineGreen();
// The error red of field errors and error toasts.
QColor errorRed();
// The amber of an update waiting.
QColor pendingAmber();
// The hero badge's text (the badge is always white).
QColor heroBadgeText();

// A screen title: the headline type, bold, in the text colour.
void styleTitle(QLabel *label);
// A dialog's title: the title type, bold.
void styleDialogTitle(QLabel *label);
// A label in the strongest text colour (names on pills and banners).
void styleStrongText(QWidget *widget);
// A field's error line.
void styleError(QLabel *label);
// A link-like text button in the secondary text colour.
void styleQuietLink(QPushButton *button);
} // namespace AuthStyle
