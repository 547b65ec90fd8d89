#pragma once

namespace velmora::pos {

// Sizes and type of the modifiers screen and its dialog.
namespace ModifiersStyle {

inline constexpr int kPagePadding = 24;
inline constexpr int kListMaxWidth = 960;
inline constexpr int kDialogWidth = 440;
inline constexpr int kDialogMaxHeight = 680;
inline constexpr int kProductListMaxHeight = 190;
inline constexpr int kRowIcon = 24;
inline constexpr int kRowButtonIcon = 18;
inline constexpr int kTitlePx = 20;
inline constexpr int kRowNamePx = 15;
inline constexpr int kRowPricePx = 12;
inline constexpr int kSubtitlePx = 12;
inline constexpr int kSmallPx = 12;
inline constexpr int kSectionPx = 14;
inline constexpr int kGroupPx = 13;
inline constexpr int kDescriptionMax = 200;
// Room under the last row so the floating button never covers it.
inline constexpr int kFabClearance = 96;

} // namespace ModifiersStyle

} // namespace velmora::pos
