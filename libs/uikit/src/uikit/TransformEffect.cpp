/*
 * Paints a widget's picture scaled about its centre, shifted and faded. The setters skip a value
 * that has not changed, otherwise store it and ask for a repaint, in which draw() reads all three.
 * Scale and offset also alter the area covered, so their setters refresh the bounding rectangle
 * too; opacity does not need that.
 */
#include "TransformEffect.h"

#include <QPainter>

#include <cmath>

namespace velmora::uikit {

TransformEffect::TransformEffect(QObject *parent)
    : QGraphicsEffect(parent)
{
}

void TransformEffect::setScale(qreal scale)
{
    if (qFuzzyCompare(m_scale, scale))
        return;
    m_scale = scale;
    updateBoundingRect();
    update();
}

void TransformEffect::setOpacity(qreal opacity)
{
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    update();
}

void TransformEffect::setOffset(const QPointF &offset)
{
    if (m_offset == offset)
        return;
    m_offset = offset;
    updateBoundingRect();
    update();
}

bool TransformEffect::isIdentity() const
{
    return qFuzzyCompare(m_scale, 1.0) && qFuzzyCompare(m_opacity, 1.0) && m_offset.isNull();
}

QRectF TransformEffect::boundingRectFor(const QRectF &rect) const
{
    // A scale below 1 counts as 1, so shrinking never narrows the area: a width of 100 stays 100
    // at 0.9 and becomes 120 at 1.2.
    const qreal grow = std::max(m_scale, 1.0);
    const QPointF c = rect.center();
    QRectF scaled(c.x() - rect.width() * grow / 2, c.y() - rect.height() * grow / 2,
                  rect.width() * grow, rect.height() * grow);
    return scaled.united(scaled.translated(m_offset)).united(rect);
}

void TransformEffect::draw(QPainter *painter)
{
    if (isIdentity()) {
        drawSource(painter);
        return;
    }
    if (m_opacity <= 0.0)
        return;
    QPoint origin;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, NoPad);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // These act on a point in reverse order: centre to zero, scale, then back plus the offset.
    // With centre 50, scale 0.9 and no offset, x = 0 lands on 5.
    painter->translate(centre + m_offset);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(origin, pixmap);
    painter->restore();
}

} // namespace velmora::uikit
