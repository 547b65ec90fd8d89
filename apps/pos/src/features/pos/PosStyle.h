#pragma once

#include <QColor>

// Sizes and fixed colours of the selling screen's frame.
namespace PosStyle {

inline constexpr int kRailWidth = 56;
inline constexpr int kRailEntryHeight = 52;
inline constexpr int kRailIconSize = 24;
inline constexpr int kRailActiveBarWidth = 3;
inline constexpr int kCartWidth = 440;
inline constexpr int kTopBarHeight = 64;

// The interface icon scale (0.8 to 1.4) comes with the appearance settings;
// until they exist every icon is drawn at its own size.
inline constexpr double kIconScale = 1.0;

// Loyalty tiers on the customer card toast.
inline const QColor kPlatinum{0x8B, 0x5C, 0xF6};
inline const QColor kGold{0xF5, 0xC5, 0x18};
inline const QColor kSilver{0x9C, 0xA3, 0xAF};
inline const QColor kBronze{0xCD, 0x7F, 0x32};

// The chip strip under the catalog toolbar.
inline constexpr int kChipStripHeight = 84;
inline constexpr int kChipWidth = 104;
inline constexpr int kChipHeight = 68;
inline constexpr int kChipRadius = 12;
inline constexpr int kChipAnimationMs = 200;

// At most this many customers are offered when a card is linked.
inline constexpr int kLinkCandidates = 50;

} // namespace PosStyle
