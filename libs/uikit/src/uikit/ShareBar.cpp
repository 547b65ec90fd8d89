/*
 * Paints a share as a filled part over a full-width track, with the share made valid once in the
 * constructor so that painting needs no range check.
 */
#include "uikit/ShareBar.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velmora::uikit {

// NaN and infinities become 0; clamping alone would let NaN through to the fill width.
ShareBar::ShareBar(double share, QColor colour, QWidget *parent)
    : QWidget(parent)
    , m_share(std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0)
    , m_colour(std::move(colour))
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ShareBar::sizeHint() const
{
    return {120, 6};
}

void ShareBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = rect();
    const qreal radius = track.height() / 2;
    QColor faint = m_colour;
    faint.setAlphaF(0.15);
    painter.setBrush(faint);
    painter.drawRoundedRect(track, radius, radius);
    if (m_share <= 0)
        return;
    // At a width of 120 a share of 0.25 fills 30 pixels.
    QRectF fill = track;
    fill.setWidth(track.width() * m_share);
    painter.setBrush(m_colour);
    painter.drawRoundedRect(fill, radius, radius);
}

} // namespace velmora::uikit
