#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;
class QWidget;

namespace velmora::pos {

// The launcher's own look: its type, which asks for ".SF Pro Display" and
// otherwise falls back to the program's font, and its sizes. Its colours do not
// follow the theme variant: they are the theme's launcher colours
// (AppTheme::color(Semantic::launcherPage), ...).
namespace LauncherStyle {

// Corner radius of the launcher's alert panel.
inline constexpr qreal kAlertRadius = 18;

// Gives `widget` (a label) the text colour `color`, whatever the theme variant.
void setTextColor(QWidget &widget, const QColor &color);

QFont font(qreal pixelSize, QFont::Weight weight = QFont::Normal, qreal letterSpacing = 0.0);

// A soft shadow of a rounded rectangle: `color` (with its alpha as the
// strength) moved `dy` down and spread over about `blur` pixels.
void paintSoftShadow(QPainter &painter, const QRectF &rect, qreal radius, QColor color, qreal dy,
                     qreal blur);
} // namespace LauncherStyle

} // namespace velmora::pos
