#pragma once

namespace velmora::pos {

// Sizes and type of the open-tables board, its table sheet and the order detail.
namespace OrdersStyle {

inline constexpr int kPagePadding = 16;
inline constexpr int kGridSpacing = 10;
// A card's width divided by its height: a little taller than wide.
inline constexpr double kCardAspect = 0.85;
inline constexpr int kStripHeight = 96;
inline constexpr int kChipWidth = 190;
inline constexpr int kSpinnerSide = 18;
inline constexpr int kTableNumberSize = 42;

inline constexpr int kSheetWidth = 560;
inline constexpr int kSheetMaxHeight = 720;
inline constexpr int kPickerWidth = 420;
inline constexpr int kPickerButtonWidth = 92;
inline constexpr int kPickerButtonHeight = 72;

inline constexpr int kDetailWidth = 640;
inline constexpr int kDetailMaxHeight = 720;

// The board redraws this often so that ages and badges advance.
inline constexpr int kRedrawMs = 30000;
// How long the detail waits for the server's copy before paying.
inline constexpr int kServerCheckMs = 3000;

} // namespace OrdersStyle

} // namespace velmora::pos
