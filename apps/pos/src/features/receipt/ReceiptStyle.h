#pragma once

namespace velmora::pos {

// Sizes of the receipt settings screen.
namespace ReceiptStyle {

// Narrower than this, the form and the preview follow each other in one column.
inline constexpr int kSideBySideWidth = 1000;
inline constexpr int kFormStretch = 3;
inline constexpr int kPreviewStretch = 2;
inline constexpr int kLogoThumb = 64;
inline constexpr int kTitleSize = 20;
inline constexpr int kSectionTitleSize = 17;
inline constexpr int kCaptionSize = 13;
// The paper is shown at this fraction of its dots (576 dots: 360 pixels).
inline constexpr double kPaperScale = 0.625;
inline constexpr int kFloatingSaveWidth = 220;
inline constexpr int kFloatingMargin = 24;

} // namespace ReceiptStyle

} // namespace velmora::pos
