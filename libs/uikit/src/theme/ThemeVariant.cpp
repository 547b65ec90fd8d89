/*
 * Translates theme variants to ids, log names and picker titles, and ids back to variants. The
 * switch in themeVariantId is the single table of ids: toString puts a prefix before its result
 * and fromId searches through it, so both directions agree. Titles are separate and play no part
 * in the look-up.
 */
#include "ThemeVariant.h"

namespace velmora::theme {

QString themeVariantId(ThemeVariant variant)
{
    switch (variant) {
    case ThemeVariant::orvanta: return QStringLiteral("orvanta");
    case ThemeVariant::corvel: return QStringLiteral("corvel");
    case ThemeVariant::darkMode: return QStringLiteral("darkMode");
    case ThemeVariant::obsidian: return QStringLiteral("obsidian");
    case ThemeVariant::kontrast: return QStringLiteral("kontrast");
    case ThemeVariant::espresso: return QStringLiteral("espresso");
    }
    // Reached for a value outside the enumerators, such as a bad cast; without a default label,
    // compilers can still warn about an unhandled variant.
    return QStringLiteral("orvanta");
}

QString toString(ThemeVariant variant)
{
    return QStringLiteral("ThemeVariant.") + themeVariantId(variant);
}

ThemeVariant ThemeVariantLabel::fromId(const std::optional<QString> &id)
{
    if (!id)
        return ThemeVariant::orvanta;
    // The search covers kAllThemeVariants, so a variant left out of that array would read back as
    // orvanta although it has an id.
    for (ThemeVariant variant : kAllThemeVariants) {
        if (themeVariantId(variant) == *id)
            return variant;
    }
    return ThemeVariant::orvanta;
}

QString ThemeVariantLabel::title(ThemeVariant variant)
{
    switch (variant) {
    case ThemeVariant::orvanta: return QStringLiteral("Orvanta");
    case ThemeVariant::corvel: return QStringLiteral("Corvel");
    case ThemeVariant::darkMode: return {};
    case ThemeVariant::obsidian: return QStringLiteral("Obsidian");
    case ThemeVariant::kontrast: return QStringLiteral("Kontrast");
    case ThemeVariant::espresso: return QStringLiteral("Espresso");
    }
    return {};
}

QString toString(AppIconStyle style)
{
    switch (style) {
    case AppIconStyle::cupertino: return QStringLiteral("AppIconStyle.cupertino");
    case AppIconStyle::filled: return QStringLiteral("AppIconStyle.filled");
    case AppIconStyle::standard: return QStringLiteral("AppIconStyle.standard");
    case AppIconStyle::boldOutlined: return QStringLiteral("AppIconStyle.boldOutlined");
    case AppIconStyle::rounded: return QStringLiteral("AppIconStyle.rounded");
    }
    return {};
}

} // namespace velmora::theme
