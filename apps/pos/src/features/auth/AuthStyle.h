#pragma once

#include "uikit/DialogScaffold.h"

#include <QColor>

class QLabel;
class QPushButton;
class QWidget;

namespace velmora::pos {

// The look of the sign-in screens in one place: their sizes (design units of
// the 1366 x 768 screen) and the type they put on labels. Their colours are the
// theme's (AppTheme::color(Semantic::online), ...).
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

// A screen title: the headline type, bold, in the text colour.
void styleTitle(QLabel *label);
// The sign-in screens' dialogs: the title type, bold, over a short body.
velmora::uikit::DialogLook dialogLook();
// A label in the strongest text colour (names on pills and banners).
void styleStrongText(QWidget *widget);
// A field's error line.
void styleError(QLabel *label);
// A link-like text button in the secondary text colour.
void styleQuietLink(QPushButton *button);
} // namespace AuthStyle

} // namespace velmora::pos
