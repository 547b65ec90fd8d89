/*
 * Shows the watched widget directly at scale 1 and otherwise draws a cached picture of it,
 * stretched about its centre. `setScale` asks for a repaint and keeps the picture; events, source
 * changes and `invalidate` drop it, and the next scaled draw takes a new one.
 */
#include "ui/board/PulseEffect.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace velmora::kds {

PulseEffect::PulseEffect(QWidget &widget)
    : QGraphicsEffect(&widget)
{
    watch(&widget);
}

PulseEffect::~PulseEffect()
{
    QPixmapCache::remove(m_picture);
}

void PulseEffect::watch(QWidget *widget)
{
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

void PulseEffect::setScale(qreal scale)
{
    if (qFuzzyCompare(m_scale, scale))
        return;
    m_scale = scale;
    // The bounds depend on the scale, so the change is announced before the repaint; otherwise the
    // swollen rim could be cut off.
    updateBoundingRect();
    update();
}

void PulseEffect::invalidate()
{
    QPixmapCache::remove(m_picture);
    m_picture = QPixmapCache::Key();
}

QRectF PulseEffect::boundingRectFor(const QRectF &rect) const
{
    // A widget of 300 by 400 at 1.015 needs 304.5 by 406; below 1 its own size is kept.
    const qreal grow = std::max(m_scale, 1.0);
    const QPointF centre = rect.center();
    const QRectF scaled(centre.x() - rect.width() * grow / 2, centre.y() - rect.height() * grow / 2,
                        rect.width() * grow, rect.height() * grow);
    return scaled.united(rect);
}

void PulseEffect::sourceChanged(ChangeFlags)
{
    invalidate();
}

bool PulseEffect::eventFilter(QObject *watched, QEvent *event)
{
    // Paint events reach the widget's parts only while its picture is drawn.
    if (event->type() != QEvent::Paint)
        invalidate();
    if (event->type() == QEvent::ChildAdded) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            watch(child);
    }
    return QGraphicsEffect::eventFilter(watched, event);
}

void PulseEffect::draw(QPainter *painter)
{
    if (qFuzzyCompare(m_scale, 1.0)) {
        drawSource(painter);
        return;
    }
    QPixmap picture;
    // An empty or evicted key finds nothing, so a picture the shared cache dropped is taken again,
    // together with its offset in `m_origin`.
    if (!QPixmapCache::find(m_picture, &picture)) {
        picture = sourcePixmap(Qt::LogicalCoordinates, &m_origin, NoPad);
        m_picture = QPixmapCache::insert(picture);
        ++m_taken;
    }
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(m_origin, picture);
    painter->restore();
}

} // namespace velmora::kds
