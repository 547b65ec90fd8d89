#include "LauncherStyle.h"
#include "theme/TextScale.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

using namespace velmora::theme;

namespace velmora::pos {

QFont LauncherStyle::font(qreal pixelSize, QFont::Weight weight, qreal letterSpacing)
{
    QFont f = QApplication::font();
    f.setFamilies({QStringLiteral(".SF Pro Display"), QApplication::font().family()});
    f.setPixelSize(TextScale::pixels(pixelSize));
    f.setWeight(weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

void LauncherStyle::setTextColor(QWidget &widget, const QColor &color)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    widget.setPalette(palette);
}

void LauncherStyle::paintSoftShadow(QPainter &painter, const QRectF &rect, qreal radius,
                                    QColor color, qreal dy, qreal blur)
{
    if (color.alpha() == 0)
        return;
    // Stacked rounded rectangles from the outer edge of the blur inwards: the
    // overlaps add up to the full strength under the shape and fade towards
    // the edge, close enough to a blurred shadow for a few percent of black.
    const int steps = std::max(2, qRound(blur));
    const qreal alphaF = color.alphaF();
    QColor layer = color;
    layer.setAlphaF(std::min(1.0, alphaF / steps * 1.2));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF base = rect.translated(0, dy);
    for (int i = 0; i < steps; ++i) {
        const qreal spread = blur / 2.0 * (1.0 - 2.0 * i / steps);
        const QRectF r = base.adjusted(-spread, -spread, spread, spread);
        if (r.width() <= 0 || r.height() <= 0)
            break;
        QPainterPath path;
        const qreal rr = std::max(0.0, radius + spread);
        path.addRoundedRect(r, rr, rr);
        painter.fillPath(path, layer);
    }
    painter.restore();
}

} // namespace velmora::pos
