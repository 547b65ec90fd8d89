#pragma once

#include <QGraphicsEffect>
#include <QPointF>

namespace velmora::uikit {

// Draws a widget scaled about its centre, moved and faded, without changing its
// geometry or how it takes input: the toolkit has no transforms for widgets, so
// the shared animations (press feedback, entrances, dialogs) go through this.
class TransformEffect : public QGraphicsEffect
{
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(QPointF offset READ offset WRITE setOffset)
public:
    explicit TransformEffect(QObject *parent = nullptr);

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    QPointF offset() const { return m_offset; }
    void setOffset(const QPointF &offset);

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    bool isIdentity() const;

    qreal m_scale = 1.0;
    qreal m_opacity = 1.0;
    QPointF m_offset;
};

} // namespace velmora::uikit
