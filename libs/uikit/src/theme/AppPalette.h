#pragma once

#include "ThemeVariant.h"

#include <QRgb>

namespace velmora::theme {

// The fixed palette of one theme variant: twenty ARGB colours, four corner
// radii in logical pixels (999 means a pill), the icon family and the dark flag.
// One constant per variant; never changed at run time.
struct AppPalette
{
    QRgb primary;
    QRgb primaryDark;
    QRgb primaryDarker;
    QRgb primaryLight;
    QRgb accent;
    QRgb accentLight;
    QRgb accentDark;
    QRgb success;
    QRgb actionBlue;
    QRgb surfaceAlt;
    QRgb primaryAlt;
    QRgb lightBg;
    QRgb textPrimary2;
    QRgb textSecondary;
    QRgb textMuted;
    QRgb surface;
    QRgb surfaceRaised;
    QRgb pageBg;
    QRgb borderColor;
    QRgb inputBg;
    qreal cardRadius;
    qreal buttonRadius;
    qreal chipRadius;
    qreal inputRadius;
    AppIconStyle iconStyle;
    bool isDark;

    // The palette of a variant (the variant's position selects it).
    static const AppPalette &of(ThemeVariant variant);

    static const AppPalette orvanta;
    static const AppPalette corvel;
    static const AppPalette darkMode;
    static const AppPalette obsidian;
    static const AppPalette kontrast;
    static const AppPalette espresso;
};

// Fixed colours with a meaning, used beside the palette in every variant.
inline constexpr QRgb kDangerRed = 0xFFE94D6A;    // errors, server or network lost
inline constexpr QRgb kPendingAmber = 0xFFE89500; // operations still waiting to be sent

} // namespace velmora::theme
