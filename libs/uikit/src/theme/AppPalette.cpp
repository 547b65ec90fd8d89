/*
 * Builds the six theme palettes at compile time from tables that hold one row per role and one
 * column per variant, and hands them out by variant. paletteOf() walks the rows and writes the
 * value of one column into the field that the row names. The column is the variant's numeric
 * value, so the enum order, the table columns and the two plain lists of icon styles and dark
 * flags have to stay in step. The results are static constants, and of() returns references to
 * them, which stay valid for the whole run.
 */
#include "AppPalette.h"

#include <array>
#include <cstddef>

namespace velmora::theme {

namespace {

// One column per variant, in the order of ThemeVariant; one row per role, so a
// role reads across every variant at once.
constexpr std::size_t kVariants = kAllThemeVariants.size();
// The array length follows kAllThemeVariants, so a new variant widens the rows by itself. A row
// with too many values fails to compile, but one with too few is filled up with zeros, so a new
// column needs a value in each row.
template<typename T>
using PerVariant = std::array<T, kVariants>;

// A template because colours are QRgb and radii are qreal; the field and its values must share one
// type.
template<typename T>
struct Row
{
    // Pointer to member: it names a field without an object, and paletteOf() applies it to the
    // palette being filled.
    T AppPalette::*role;
    PerVariant<T> values;
};

constexpr QRgb W = 0xFFFFFFFF; // white, where a surface is white

// clang-format off
constexpr Row<QRgb> kColours[] = {
    //                             orvanta     corvel      darkMode    obsidian    kontrast    espresso
    {&AppPalette::primary,       {0xFF0D9BAA, 0xFF0EA5E9, 0xFF0D9BAA, 0xFF1A1D23, 0xFF0B1B34, 0xFF2E241E}},
    {&AppPalette::primaryDark,   {0xFF086D78, 0xFF0284C7, 0xFF086D78, 0xFF14161A, 0xFF071224, 0xFF241C17}},
    {&AppPalette::primaryDarker, {0xFF086D78, 0xFF0369A1, 0xFF086D78, 0xFF101216, 0xFF050E1C, 0xFF1B1511}},
    {&AppPalette::primaryLight,  {0xFF2BC7D6, 0xFF38BDF8, 0xFF2BC7D6, 0xFF2A2F38, 0xFF1E3A5F, 0xFF3F3229}},
    {&AppPalette::accent,        {0xFF16A34A, 0xFF00D97E, 0xFF16A34A, 0xFFE0A458, 0xFF0057D9, 0xFF7FB069}},
    {&AppPalette::accentLight,   {0xFF22C55E, 0xFF34E89E, 0xFF22C55E, 0xFFEBBC7E, 0xFF2E7BF0, 0xFF9AC486}},
    {&AppPalette::accentDark,    {0xFF15803D, 0xFF00A76D, 0xFF15803D, 0xFFC08543, 0xFF0043A8, 0xFF63924F}},
    {&AppPalette::success,       {0xFF16A34A, 0xFF00D97E, 0xFF16A34A, 0xFF3DD68C, 0xFF007A3D, 0xFF7FB069}},
    {&AppPalette::actionBlue,    {0xFF2563EB, 0xFF6366F1, 0xFF2563EB, 0xFF4A9DFF, 0xFF0057D9, 0xFFD98E5A}},
    {&AppPalette::surfaceAlt,    {W,          W,          0xFF1E293B, 0xFF1A1D23, W,          0xFF2E241E}},
    {&AppPalette::primaryAlt,    {0xFF0D9BAA, 0xFF0EA5E9, 0xFF0D9BAA, 0xFF1A1D23, 0xFF0B1B34, 0xFF2E241E}},
    {&AppPalette::lightBg,       {0xFFF5F5F7, 0xFFF8FAFC, 0xFF0F172A, 0xFF14161A, 0xFFF2F4F7, 0xFF211A16}},
    {&AppPalette::textPrimary2,  {0xFF0F172A, 0xFF0F172A, 0xFFF1F5F9, 0xFFE8EAED, 0xFF0B1B34, 0xFFF0E6DD}},
    {&AppPalette::textSecondary, {0xFF334155, 0xFF334155, 0xFFCBD5E1, 0xFFB6BCC6, 0xFF2E3D52, 0xFFD3C3B5}},
    {&AppPalette::textMuted,     {0xFF64748B, 0xFF64748B, 0xFF94A3B8, 0xFF8A929E, 0xFF5A6B80, 0xFFA8968A}},
    {&AppPalette::surface,       {W,          W,          0xFF1E293B, 0xFF1A1D23, W,          0xFF2E241E}},
    {&AppPalette::surfaceRaised, {W,          W,          0xFF293548, 0xFF22262E, W,          0xFF382C25}},
    {&AppPalette::pageBg,        {0xFFF8FAFC, 0xFFF8FAFC, 0xFF0F172A, 0xFF14161A, 0xFFF2F4F7, 0xFF211A16}},
    {&AppPalette::borderColor,   {0xFFE2E8F0, 0xFFE2E8F0, 0xFF334155, 0xFF2A2F38, 0xFFD5DAE2, 0xFF3F3229}},
    {&AppPalette::inputBg,       {0xFFF8FAFC, 0xFFF8FAFC, 0xFF293548, 0xFF22262E, 0xFFF2F4F7, 0xFF382C25}},
};

// Corner radii in logical pixels; 999 is a pill.
constexpr Row<qreal> kRadii[] = {
    //                             orvanta corvel darkMode obsidian kontrast espresso
    {&AppPalette::cardRadius,    {16,     16,    16,      8,       10,      16}},
    {&AppPalette::buttonRadius,  {12,     12,    12,      6,       999,     14}},
    {&AppPalette::chipRadius,    {16,     16,    16,      6,       999,     999}},
    {&AppPalette::inputRadius,   {12,     12,    12,      6,       10,      14}},
};

// Same column order as the tables above, though without headings: obsidian is the fourth entry, so
// it gets the filled style.
constexpr PerVariant<AppIconStyle> kIconStyles = {
    AppIconStyle::cupertino, AppIconStyle::standard, AppIconStyle::standard,
    AppIconStyle::filled,    AppIconStyle::boldOutlined, AppIconStyle::rounded};
// True for darkMode, obsidian and espresso. The flag decides which of the two themes
// AppTheme::current() builds and whether pageBg or lightBg counts as the page colour there.
constexpr PerVariant<bool> kDark = {false, false, true, true, false, true};
// clang-format on

constexpr AppPalette paletteOf(ThemeVariant variant)
{
    // Obsidian, in column 3, gets 8 from the cardRadius row. The calls below run at compile time,
    // so an index past the last column would stop the build.
    const auto column = static_cast<std::size_t>(variant);
    // Starts from all zeros, so a role without a row would keep the value 0.
    AppPalette palette{};
    for (const Row<QRgb> &row : kColours)
        palette.*row.role = row.values[column];
    for (const Row<qreal> &row : kRadii)
        palette.*row.role = row.values[column];
    palette.iconStyle = kIconStyles[column];
    palette.isDark = kDark[column];
    return palette;
}

// Every colour role has its row: a role left out would be black in every variant.
static_assert(std::size(kColours) == 20 && std::size(kRadii) == 4);

} // namespace

// constinit makes the build fail unless the value is computed at compile time, so other static
// initialisers can read the palettes in any order.
constinit const AppPalette AppPalette::orvanta = paletteOf(ThemeVariant::orvanta);
constinit const AppPalette AppPalette::corvel = paletteOf(ThemeVariant::corvel);
constinit const AppPalette AppPalette::darkMode = paletteOf(ThemeVariant::darkMode);
constinit const AppPalette AppPalette::obsidian = paletteOf(ThemeVariant::obsidian);
constinit const AppPalette AppPalette::kontrast = paletteOf(ThemeVariant::kontrast);
constinit const AppPalette AppPalette::espresso = paletteOf(ThemeVariant::espresso);

const AppPalette &AppPalette::of(ThemeVariant variant)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a variant is added.
    switch (variant) {
    case ThemeVariant::orvanta: return orvanta;
    case ThemeVariant::corvel: return corvel;
    case ThemeVariant::darkMode: return darkMode;
    case ThemeVariant::obsidian: return obsidian;
    case ThemeVariant::kontrast: return kontrast;
    case ThemeVariant::espresso: return espresso;
    }
    // Reached only by a value that matches none of the enumerators, such as a bad cast from a
    // number.
    return orvanta;
}

} // namespace velmora::theme
