#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;
class QWidget;

// The launcher's own look: fixed colours (they do not follow the theme
// variant) and its type, which asks for ".SF Pro Display" and otherwise falls
// back to the program's font.
namespace LauncherStyle {
inline constexpr QRgb kPageBackground = 0xFFF5F5F7;
inline constexpr QRgb kTextPrimary = 0xFF1D1D1F;
inline constexpr QRgb kTextSecondary = 0xFF6E6E73;
inline constexpr QRgb kTextMeta = 0xFF8E8E93;
inline constexpr QRgb kHairline = 0x14000000;
inline constexpr QRgb kAccent = 0xFF5B6CF0;
inline constexpr QRgb kViolet = 0xFF9B59E8;
inline constexpr QRgb kGreen = 0xFF34C759;
inline constexpr QRgb kChevronRest = 0xFFC7C7CC;

// Corner radius of the launcher's alert panel.
inline constexpr qreal kAlertRadius = 18;

// Gives `widget` (a label) the text colour `color`, whatever the theme variant.
void setTextColor(QWidget &widget, QRgb color);

QFont font(qreal pixelSize, QFont::Weight weight = QFont::Normal, qreal letterSpacing = 0.0);

// A soft shadow of a rounded rectangle: `color` (with its alpha as the
// strength) moved `dy` down and spread over about `blur` pixels.
void paintSoftShadow(QPainter &painter, const QRectF &rect, qreal radius, QColor color, qreal dy,
                     qreal blur);
} // namespace LauncherStyle
