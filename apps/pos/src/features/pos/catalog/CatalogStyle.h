#pragma once

namespace velmora::pos {

// The catalog column's sizes, shared by its toolbar, search and filter (its
// colours are the theme's).
namespace CatalogStyle {
constexpr int kToolbarHeight = 56;
constexpr int kIconSize = 22;
// The price slider of the filter sheet; its top end means "no upper limit".
constexpr int kPriceSliderMin = 0;
constexpr int kPriceSliderMax = 200;
constexpr int kPriceSliderStep = 5;
} // namespace CatalogStyle

} // namespace velmora::pos
