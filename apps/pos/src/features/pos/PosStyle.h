#pragma once

namespace velmora::pos {

// Sizes of the selling screen's frame (its colours are the theme's).
namespace PosStyle {

inline constexpr int kRailWidth = 56;
inline constexpr int kRailEntryHeight = 52;
inline constexpr int kRailIconSize = 24;
inline constexpr int kRailActiveBarWidth = 3;
inline constexpr int kCartWidth = 440;
inline constexpr int kTopBarHeight = 64;

// The chip strip under the catalog toolbar.
inline constexpr int kChipStripHeight = 84;
inline constexpr int kChipWidth = 104;
inline constexpr int kChipHeight = 68;
inline constexpr int kChipRadius = 12;
inline constexpr int kChipAnimationMs = 200;

// At most this many customers are offered when a card is linked.
inline constexpr int kLinkCandidates = 50;

} // namespace PosStyle

} // namespace velmora::pos
