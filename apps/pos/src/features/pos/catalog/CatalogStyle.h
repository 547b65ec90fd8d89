#pragma once

#include <QColor>

// The catalog column's fixed looks, shared by its toolbar, search and filter.
namespace CatalogStyle {
// A count of 0 and other errors on the selling screen.
inline const QColor kErrorRed{0xE9, 0x4D, 0x6A};
constexpr int kToolbarHeight = 56;
constexpr int kIconSize = 22;
// The price slider of the filter sheet; its top end means "no upper limit".
constexpr int kPriceSliderMin = 0;
constexpr int kPriceSliderMax = 200;
constexpr int kPriceSliderStep = 5;
} // namespace CatalogStyle
