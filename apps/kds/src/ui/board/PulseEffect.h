#pragma once

#include <QGraphicsEffect>
#include <QPixmapCache>
#include <QPoint>

namespace velmora::kds {

// Draws a widget swollen about its centre (a critical card's pulse) from a
// picture of it taken once per change, not at each step of the swell: the
// toolkit keeps no picture of a widget under an effect, and drawing a card
// anew is drawing every one of its labels, so a board of late orders spent
// most of its time drawing the same cards again.
//
// The picture is taken again after any event reaches the widget or one of its
// descendants (input, moves and sizes, shows and hides, fonts, layouts, style)
// and after `invalidate`, which the owner calls for its own changes of what it
// shows. Pictures live in the shared pixmap cache, whose limit bounds what a
// long board of pulsing cards holds.
class PulseEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    // Watches `widget` and its descendants, present and future.
    explicit PulseEffect(QWidget &widget);
    ~PulseEffect() override;

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    // What the widget shows changed; the next frame takes a new picture.
    void invalidate();
    // How many pictures were taken (each one draws the whole widget).
    int picturesTaken() const { return m_taken; }

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;
    void sourceChanged(ChangeFlags flags) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *widget);

    qreal m_scale = 1.0;
    QPixmapCache::Key m_picture;
    QPoint m_origin;
    int m_taken = 0;
};

} // namespace velmora::kds
