/*
 * Turns a colour role into a `QColor` through one constant table, without looking at the current
 * variant or palette. The role's numeric value is the row index, so a lookup is a single array
 * access with no search. That only works while the rows follow the enum, which a compile-time
 * check enforces before the accessors at the end use the table. The accessors keep no state and
 * return a new `QColor` by value.
 */
#include "AppPalette.h"
#include "AppTheme.h"
#include "SemanticColors.h"

#include <cstddef>
#include <iterator>

namespace velmora::theme {

namespace {

// One row of the table. Lookups read only `value`; `role` is there so that the compile-time check
// can compare the row with its position.
struct SemanticEntry
{
    Semantic role;
    // Laid out as 0xAARRGGBB, so the alpha byte has to be written out: 0xFF is opaque, while the
    // 0x14 of `launcherHairline` is an alpha of 20 out of 255. A value with just six hex digits
    // would be fully transparent.
    QRgb value;
};

// clang-format off
constexpr SemanticEntry kSemanticColours[] = {
    {Semantic::danger,                kDangerRed},
    {Semantic::warning,               0xFFF59E0B},
    {Semantic::pending,               kPendingAmber},
    {Semantic::online,                0xFF22C55E},
    {Semantic::synced,                0xFF16A34A},
    {Semantic::inStock,               0xFF10B981},
    {Semantic::discount,              0xFFEA580C},
    {Semantic::combo,                 0xFFEC4899},
    {Semantic::neutral,               0xFF64748B},
    {Semantic::info,                  0xFF2563EB},
    {Semantic::unknown,               0xFF888888},
    {Semantic::update,                0xFFFFB300},
    {Semantic::bellActive,            0xFFFFD54F},
    {Semantic::managerCall,           0xFF2D7FF9},
    {Semantic::billRequest,           0xFFEA8A00},
    {Semantic::failure,               0xFFDC2626},

    {Semantic::tierBronze,            0xFFCD7F32},
    {Semantic::tierSilver,            0xFF9CA3AF},
    {Semantic::tierGold,              0xFFF5C518},
    {Semantic::tierPlatinum,          0xFF8B5CF6},
    {Semantic::loyaltyProgramme,      0xFFA855F7},
    {Semantic::loyaltyDeep,           0xFF7C3AED},
    {Semantic::metalBronze,           0xFFCD7F32},
    {Semantic::metalSilver,           0xFFC0C0C0},
    {Semantic::metalGold,             0xFFFFD700},
    {Semantic::metalPlatinum,         0xFFE5E4E2},

    {Semantic::staffManager,          0xFFA855F7},
    {Semantic::staffKitchen,          0xFFF59E0B},
    {Semantic::staffReception,        0xFF0EA5E9},

    {Semantic::onColour,              0xFFFFFFFF},
    {Semantic::darkPanel,             0xFF1E293B},
    {Semantic::darkChip,              0xFF334155},
    {Semantic::darkInk,               0xFF111827},
    {Semantic::paleInk,               0xFF1F2937},
    {Semantic::noticeFill,            0xFFFEF3C7},
    {Semantic::noticeText,            0xFF92400E},
    {Semantic::change,                0xFF059669},
    {Semantic::tipFill,               0xFFFFF7E6},
    {Semantic::tipEdge,               0xFFFFDFA3},
    {Semantic::tipText,               0xFF4E342E},
    {Semantic::sheetHandle,           0xFFCCCCCC},
    {Semantic::notesFill,             0xFFF1F5F9},
    {Semantic::notesText,             0xFF334155},
    {Semantic::updateInk,             0xFF3D2A00},
    {Semantic::toast,                 0xFF2D3436},
    {Semantic::toastAction,           0xFF64FFDA},
    {Semantic::pictureTop,            0xFFF1F0F7},
    {Semantic::pictureBottom,         0xFFDFDDEB},
    {Semantic::failurePage,           0xFFFEF2F2},
    {Semantic::failureDeep,           0xFF991B1B},
    {Semantic::failureEdge,           0xFFFCA5A5},
    {Semantic::qrInk,                 0xFF0E1726},
    {Semantic::qrEdge,                0xFFE2E8F0},
    {Semantic::darkBand,              0xFF0F172A},
    {Semantic::storeGreen,            0xFF3DDC84},
    {Semantic::takeawayOrder,         0xFFB45309},
    {Semantic::deliveryOrder,         0xFF7C3AED},
    {Semantic::reopened,              0xFF0F766E},
    {Semantic::woltBrand,             0xFF009DE0},
    {Semantic::boltBrand,             0xFF34D186},
    {Semantic::yandexBrand,           0xFFFC3F1D},
    {Semantic::whatsApp,              0xFF25D366},
    {Semantic::slate,                 0xFF64748B},

    {Semantic::printLocalSend,        0xFF0F766E},
    {Semantic::printRealtime,         0xFFB45309},
    {Semantic::printMasterWaiter,     0xFF7C3AED},
    {Semantic::printCancelChit,       0xFFE94D6A},
    {Semantic::printReceipt,          0xFF334155},

    {Semantic::terminalNode,          0xFF0F172A},
    {Semantic::peerTerminals,         0xFF7DD3FC},
    {Semantic::targetUnset,           0xFF94A3B8},
    {Semantic::warningMark,           0xFFD97706},

    {Semantic::launcherPage,          0xFFF5F5F7},
    {Semantic::launcherText,          0xFF1D1D1F},
    {Semantic::launcherTextSecondary, 0xFF6E6E73},
    {Semantic::launcherMeta,          0xFF8E8E93},
    {Semantic::launcherHairline,      0x14000000},
    {Semantic::launcherChevron,       0xFFC7C7CC},
    {Semantic::launcherIndigo,        0xFF5B6CF0},
    {Semantic::launcherViolet,        0xFF9B59E8},
    {Semantic::launcherGreen,         0xFF34C759},
    {Semantic::launcherSky,           0xFF0A96E6},
    {Semantic::launcherOrange,        0xFFF39C12},
    {Semantic::launcherPink,          0xFFE8519B},
    {Semantic::launcherTangerine,     0xFFF97316},
    {Semantic::launcherGrey,          0xFF6E7787},
    {Semantic::launcherTeal,          0xFF1AB7A8},

    {Semantic::stockLow,              0xFFEA580C},
    {Semantic::stockTeal,             0xFF14B8A6},
    {Semantic::stockAdjustment,       0xFF8B5CF6},
    {Semantic::stockTransferOut,      0xFFEA580C},
    {Semantic::stockReturn,           0xFF06B6D4},

    {Semantic::splashBackground,      0xFF0F172A},
    {Semantic::splashMuted,           0xFF94A3B8},
    {Semantic::splashTrack,           0x28FFFFFF},
};
// clang-format on

// The table is read by position: every role has its row, in the enum's order.
constexpr bool inEnumOrder()
{
    // Stops at the first row out of place. With `warning` and `pending` swapped, for instance, row
    // 1 would hold a role whose number is 2 and the result would be false.
    for (std::size_t i = 0; i < std::size(kSemanticColours); ++i) {
        if (kSemanticColours[i].role != static_cast<Semantic>(i))
            return false;
    }
    // The loop sees only the rows that exist, so a table cut short at its end would pass it; the
    // size comparison catches that. `splashTrack` stands for the last role here: when a role is
    // appended to the enum after it, this line has to name the new one.
    return std::size(kSemanticColours) == std::size_t(Semantic::splashTrack) + 1;
}
// A misplaced or missing row stops the build here instead of shifting the colours of the roles
// after it at run time.
static_assert(inEnumOrder(), "kSemanticColours lists every Semantic role once, in order");

} // namespace

// The role must be a declared enumerator, as the index is not checked at run time.
// `Semantic::warning` has the number 1, so it reads row 1, 0xFFF59E0B, and gives opaque (245, 158,
// 11).
QColor AppTheme::color(Semantic role)
{
    // `fromRgba` keeps the alpha byte. The `QColor` constructor taking a `QRgb` ignores it and
    // would make the translucent rows, such as `splashTrack`, opaque.
    return QColor::fromRgba(kSemanticColours[static_cast<std::size_t>(role)].value);
}

QColor AppTheme::color(Semantic role, int alpha)
{
    QColor c = color(role);
    // Replaces the row's own alpha and does not multiply by it: `splashTrack` is stored with alpha
    // 40, but asking for 255 gives solid white.
    c.setAlpha(alpha);
    return c;
}

// Black needs no table row, as only the opacity varies: 0 is fully transparent and 255 solid. An
// alpha outside 0..255 gives an invalid `QColor`.
QColor AppTheme::shade(int alpha)
{
    return QColor(0, 0, 0, alpha);
}

// The white counterpart of `shade()`, with the same alpha range. An alpha of 128 covers what lies
// below with about half white.
QColor AppTheme::veil(int alpha)
{
    return QColor(255, 255, 255, alpha);
}

} // namespace velmora::theme
