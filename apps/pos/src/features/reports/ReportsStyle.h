#pragma once

namespace velmora::pos {

// Sizes and type of the report pages and cards.
namespace ReportsStyle {
inline constexpr int kPagePadding = 16;
inline constexpr int kListMaxWidth = 1100;
inline constexpr int kTitlePx = 20;
inline constexpr int kSectionTitlePx = 16;
inline constexpr int kSmallPx = 12;
inline constexpr int kBodyPx = 14;
inline constexpr int kMetricValuePx = 22;
inline constexpr int kGridWideFrom = 720;
inline constexpr int kCardRadius = 12;
inline constexpr int kIconTile = 32;
inline constexpr int kDialogWidth = 460;
inline constexpr int kPrintDialogWidth = 360;
} // namespace ReportsStyle

} // namespace velmora::pos
