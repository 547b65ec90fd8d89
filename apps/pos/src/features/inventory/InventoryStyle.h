#pragma once

#include "core/inventory/StockRecords.h"
#include "theme/AppTheme.h"

namespace velmora::pos {

// Sizes, type and colours of the inventory screens and dialogs.
namespace InventoryStyle {

inline constexpr int kPagePadding = 24;
inline constexpr int kListMaxWidth = 1100;
inline constexpr int kTitlePx = 20;
inline constexpr int kRowNamePx = 15;
inline constexpr int kSmallPx = 12;
inline constexpr int kBigPx = 28;
inline constexpr int kPictureSize = 44;
inline constexpr int kMovementDialogWidth = 540;
inline constexpr int kMovementDialogHeight = 720;
inline constexpr int kPickerWidth = 560;
inline constexpr int kPickerHeight = 680;
inline constexpr int kProductDialogWidth = 520;
inline constexpr int kCategoryDialogWidth = 480;
inline constexpr int kFabClearance = 96;
inline constexpr int kNameMax = 200;
inline constexpr int kTextMax = 1000;

inline QColor lowColour()
{
    return velmora::theme::AppTheme::color(velmora::theme::Semantic::stockLow);
}
inline QColor outColour()
{
    return velmora::theme::AppTheme::color(velmora::theme::Semantic::danger);
}
inline QColor tealColour()
{
    return velmora::theme::AppTheme::color(velmora::theme::Semantic::stockTeal);
}

// Text and marks on an outlined control (a chip not chosen, a secondary button).
inline QColor onOutlined()
{
    return velmora::theme::AppTheme::isDark() ? velmora::theme::AppTheme::textPrimary2()
                                              : velmora::theme::AppTheme::controlText();
}

// The colour of an item's level on the list.
inline QColor levelColour(StockLevel level)
{
    switch (level) {
    case StockLevel::good: return velmora::theme::AppTheme::accent();
    case StockLevel::medium: return velmora::theme::AppTheme::control();
    case StockLevel::low: return lowColour();
    case StockLevel::outOfStock: return outColour();
    case StockLevel::unset: break;
    }
    return velmora::theme::AppTheme::color(velmora::theme::Semantic::neutral);
}

} // namespace InventoryStyle

} // namespace velmora::pos
