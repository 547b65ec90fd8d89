/*
 * Defines the colour, corner and icon values of each theme variant and picks one by enum. The
 * palettes are shared constants handed out by reference, so callers can hold on to one without
 * copying it. Member names describe a role, not a shade: in the dark palettes lightBg is dark and
 * the text colours are light. The designated initializers must follow the declaration order of the
 * struct's members.
 */
#include "AppPalette.h"

namespace {
// Colours are written as 0xAARRGGBB; the leading FF makes them opaque.
constexpr QRgb kWhite = 0xFFFFFFFF;
}

// Also the fallback of AppPalette::of. primaryDark and primaryDarker are the same shade here, so
// code cannot rely on the two being distinguishable.
const AppPalette AppPalette::orvanta = {
    .primary = 0xFF0D9BAA, .primaryDark = 0xFF086D78, .primaryDarker = 0xFF086D78,
    .primaryLight = 0xFF2BC7D6, .accent = 0xFF16A34A, .accentLight = 0xFF22C55E,
    .accentDark = 0xFF15803D, .success = 0xFF16A34A, .actionBlue = 0xFF2563EB,
    .surfaceAlt = kWhite, .primaryAlt = 0xFF0D9BAA, .lightBg = 0xFFF5F5F7,
    .textPrimary2 = 0xFF0F172A, .textSecondary = 0xFF334155, .textMuted = 0xFF64748B,
    .surface = kWhite, .surfaceRaised = kWhite, .pageBg = 0xFFF8FAFC,
    .borderColor = 0xFFE2E8F0, .inputBg = 0xFFF8FAFC,
    .cardRadius = 16, .buttonRadius = 12, .chipRadius = 16, .inputRadius = 12,
    .iconStyle = AppIconStyle::cupertino, .isDark = false};

// Shares its text, surface and border colours and its radii with orvanta. The brand colours,
// lightBg and the icon style set it apart.
const AppPalette AppPalette::corvel = {
    .primary = 0xFF0EA5E9, .primaryDark = 0xFF0284C7, .primaryDarker = 0xFF0369A1,
    .primaryLight = 0xFF38BDF8, .accent = 0xFF00D97E, .accentLight = 0xFF34E89E,
    .accentDark = 0xFF00A76D, .success = 0xFF00D97E, .actionBlue = 0xFF6366F1,
    .surfaceAlt = kWhite, .primaryAlt = 0xFF0EA5E9, .lightBg = 0xFFF8FAFC,
    .textPrimary2 = 0xFF0F172A, .textSecondary = 0xFF334155, .textMuted = 0xFF64748B,
    .surface = kWhite, .surfaceRaised = kWhite, .pageBg = 0xFFF8FAFC,
    .borderColor = 0xFFE2E8F0, .inputBg = 0xFFF8FAFC,
    .cardRadius = 16, .buttonRadius = 12, .chipRadius = 16, .inputRadius = 12,
    .iconStyle = AppIconStyle::standard, .isDark = false};

// Repeats orvanta's primary, accent, success and action colours over dark surfaces, so a brand
// change there usually has to be made here as well. The icon style differs: standard instead of
// cupertino.
const AppPalette AppPalette::darkMode = {
    .primary = 0xFF0D9BAA, .primaryDark = 0xFF086D78, .primaryDarker = 0xFF086D78,
    .primaryLight = 0xFF2BC7D6, .accent = 0xFF16A34A, .accentLight = 0xFF22C55E,
    .accentDark = 0xFF15803D, .success = 0xFF16A34A, .actionBlue = 0xFF2563EB,
    .surfaceAlt = 0xFF1E293B, .primaryAlt = 0xFF0D9BAA, .lightBg = 0xFF0F172A,
    .textPrimary2 = 0xFFF1F5F9, .textSecondary = 0xFFCBD5E1, .textMuted = 0xFF94A3B8,
    .surface = 0xFF1E293B, .surfaceRaised = 0xFF293548, .pageBg = 0xFF0F172A,
    .borderColor = 0xFF334155, .inputBg = 0xFF293548,
    .cardRadius = 16, .buttonRadius = 12, .chipRadius = 16, .inputRadius = 12,
    .iconStyle = AppIconStyle::standard, .isDark = true};

// primary equals surface, so a plain primary fill does not stand out on a card; accent is the
// contrasting colour. Borders reuse primaryLight, and success is a green of its own, apart from
// the amber accent.
const AppPalette AppPalette::obsidian = {
    .primary = 0xFF1A1D23, .primaryDark = 0xFF14161A, .primaryDarker = 0xFF101216,
    .primaryLight = 0xFF2A2F38, .accent = 0xFFE0A458, .accentLight = 0xFFEBBC7E,
    .accentDark = 0xFFC08543, .success = 0xFF3DD68C, .actionBlue = 0xFF4A9DFF,
    .surfaceAlt = 0xFF1A1D23, .primaryAlt = 0xFF1A1D23, .lightBg = 0xFF14161A,
    .textPrimary2 = 0xFFE8EAED, .textSecondary = 0xFFB6BCC6, .textMuted = 0xFF8A929E,
    .surface = 0xFF1A1D23, .surfaceRaised = 0xFF22262E, .pageBg = 0xFF14161A,
    .borderColor = 0xFF2A2F38, .inputBg = 0xFF22262E,
    .cardRadius = 8, .buttonRadius = 6, .chipRadius = 6, .inputRadius = 6,
    .iconStyle = AppIconStyle::filled, .isDark = true};

// actionBlue equals accent, and primary doubles as the main text colour. A radius of 999 is larger
// than half the height of any usual button or chip, so drawing code cannot assume that the radius
// fits inside the shape.
const AppPalette AppPalette::kontrast = {
    .primary = 0xFF0B1B34, .primaryDark = 0xFF071224, .primaryDarker = 0xFF050E1C,
    .primaryLight = 0xFF1E3A5F, .accent = 0xFF0057D9, .accentLight = 0xFF2E7BF0,
    .accentDark = 0xFF0043A8, .success = 0xFF007A3D, .actionBlue = 0xFF0057D9,
    .surfaceAlt = kWhite, .primaryAlt = 0xFF0B1B34, .lightBg = 0xFFF2F4F7,
    .textPrimary2 = 0xFF0B1B34, .textSecondary = 0xFF2E3D52, .textMuted = 0xFF5A6B80,
    .surface = kWhite, .surfaceRaised = kWhite, .pageBg = 0xFFF2F4F7,
    .borderColor = 0xFFD5DAE2, .inputBg = 0xFFF2F4F7,
    .cardRadius = 10, .buttonRadius = 999, .chipRadius = 999, .inputRadius = 10,
    .iconStyle = AppIconStyle::boldOutlined, .isDark = false};

// actionBlue holds an orange here, so it must be read as the action colour and not as a blue.
// primary equals surface, as in obsidian, while accent and success share one green.
const AppPalette AppPalette::espresso = {
    .primary = 0xFF2E241E, .primaryDark = 0xFF241C17, .primaryDarker = 0xFF1B1511,
    .primaryLight = 0xFF3F3229, .accent = 0xFF7FB069, .accentLight = 0xFF9AC486,
    .accentDark = 0xFF63924F, .success = 0xFF7FB069, .actionBlue = 0xFFD98E5A,
    .surfaceAlt = 0xFF2E241E, .primaryAlt = 0xFF2E241E, .lightBg = 0xFF211A16,
    .textPrimary2 = 0xFFF0E6DD, .textSecondary = 0xFFD3C3B5, .textMuted = 0xFFA8968A,
    .surface = 0xFF2E241E, .surfaceRaised = 0xFF382C25, .pageBg = 0xFF211A16,
    .borderColor = 0xFF3F3229, .inputBg = 0xFF382C25,
    .cardRadius = 16, .buttonRadius = 14, .chipRadius = 999, .inputRadius = 14,
    .iconStyle = AppIconStyle::rounded, .isDark = true};

// The result refers to a static palette and stays valid until the program ends.
const AppPalette &AppPalette::of(ThemeVariant variant)
{
    switch (variant) {
    case ThemeVariant::orvanta: return orvanta;
    case ThemeVariant::corvel: return corvel;
    case ThemeVariant::darkMode: return darkMode;
    case ThemeVariant::obsidian: return obsidian;
    case ThemeVariant::kontrast: return kontrast;
    case ThemeVariant::espresso: return espresso;
    }
    // Catches a value outside the enum, so that the function always has a palette to return.
    return orvanta;
}
