#pragma once

#include "theme/AppIcons.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace velmora::pos {

// One large card of the home launcher. The widget is the card plus a band of
// `kLift` pixels above it, into which the card rises while the pointer is over
// it. Its two soft shadows are painted by the page beneath (they reach beyond
// the card into the gaps, where a neighbour would otherwise take the clicks).
class ModuleCard : public QWidget
{
    Q_OBJECT
public:
    struct Module
    {
        QString title;
        QString description; // up to two lines
        QString meta;        // one-line footer: a status or a count
        velmora::theme::AppIcon icon;
        QColor color; // the card's identity colour
        std::function<void()> onTap;
        bool enabled = true;
    };

    static constexpr int kLift = 6;
    static constexpr int kRadius = 22;
    static constexpr int kAnimationMs = 220;

    explicit ModuleCard(QWidget *parent = nullptr);

    void setModule(Module module);
    const Module &module() const { return m_module; }

    bool hovered() const { return m_hovered; }
    // 0 at rest, 1 fully hovered; follows the 220 ms transition.
    qreal hoverProgress() const { return m_progress; }

    // The card's rectangle in this widget at its current lift.
    QRectF cardRect() const;

    // Places the card (without the lift band) at `rect` of the parent.
    void placeCard(const QRect &rect);

    // Both shadows of the card at its current state, in parent coordinates.
    void paintShadows(QPainter &painter) const;

signals:
    // The lift, shadows or ripple moved: the page repaints the shadows.
    void visualChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setHovered(bool hovered);

    Module m_module;
    bool m_hovered = false;
    qreal m_progress = 0.0;
    QVariantAnimation *m_hover = nullptr;
    QVariantAnimation *m_ripple = nullptr;
    QPointF m_rippleCentre;
    qreal m_rippleProgress = 0.0;
    bool m_pressed = false;
};

} // namespace velmora::pos
