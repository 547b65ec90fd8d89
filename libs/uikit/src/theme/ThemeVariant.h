#pragma once

#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

namespace velmora::theme {

// The six theme variants, in the order their palettes are listed. The stored id
// of a variant is its name. `darkMode` is retired: it still applies when set,
// but the picker no longer offers it and a stored "darkMode" is migrated away
// at start-up.
enum class ThemeVariant { orvanta, corvel, darkMode, obsidian, kontrast, espresso };

inline constexpr std::array<ThemeVariant, 6> kAllThemeVariants = {
        ThemeVariant::orvanta,  ThemeVariant::corvel,   ThemeVariant::darkMode,
        ThemeVariant::obsidian, ThemeVariant::kontrast, ThemeVariant::espresso};

// The id written to the preference store ("orvanta", "darkMode", ...).
QString themeVariantId(ThemeVariant variant);

// "ThemeVariant.<name>", for logs and test output.
QString toString(ThemeVariant variant);

namespace ThemeVariantLabel {
// Exact, case-sensitive look-up; anything unknown (or absent) is `orvanta`.
ThemeVariant fromId(const std::optional<QString> &id);

// The title in the theme picker; empty for the retired `darkMode`, which the
// picker does not offer.
QString title(ThemeVariant variant);
} // namespace ThemeVariantLabel

// Icon family that `AppIcons` returns for a palette.
enum class AppIconStyle { cupertino, filled, standard, boldOutlined, rounded };

// "AppIconStyle.<name>".
QString toString(AppIconStyle style);

} // namespace velmora::theme

Q_DECLARE_METATYPE(velmora::theme::ThemeVariant)
