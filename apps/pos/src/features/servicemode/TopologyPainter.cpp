/*
 * Draws the terminal, its destinations and the curves between them, and wraps the drawing in a
 * widget. The geometry lives in static functions without state: slotHeight divides the height
 * among the nodes, nodeAnchor places a point in a slot, and nodeBox builds the box around it.
 * paint uses the same functions for the curves and the boxes, so the two meet. TopologyView holds
 * the scene, takes its height from the node count and hands both size and scene to paint.
 */
#include "features/servicemode/TopologyPainter.h"

#include "theme/TextScale.h"
#include "theme/AppTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace velmora::theme;

namespace velmora::pos {

namespace {

constexpr qreal kMargin = 4;
constexpr qreal kTerminalLeft = 8;
constexpr qreal kTerminalHalfHeight = 31;
// The text starts at x 18, so it ends at 126 at the latest, 10 short of the box's right edge at
// 136.
constexpr qreal kTerminalTextWidth = 108;
// Node text starts 24 into a box 190 wide, so 160 leaves 6 free on the right.
constexpr qreal kNodeTextWidth = 160;

QColor nodeColour(const std::optional<bool> &ok)
{
    if (!ok)
        return AppTheme::color(Semantic::targetUnset); // #94A3B8
    return *ok ? AppTheme::color(Semantic::synced)     // #16A34A
               : AppTheme::color(Semantic::failure);   // #DC2626
}

QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

// Gives the height one node has to itself. No nodes give the full height, which avoids a division
// by zero; four nodes on a height of 208 get (208 - 8) / 4 = 50 each.
qreal slotHeight(int nodeCount, qreal height)
{
    return nodeCount == 0 ? height : (height - 2 * kMargin) / nodeCount;
}

// One line from its top-left corner, cut with "…" at `width`; bold is 700,
// everything else 500.
void drawLine(QPainter &painter, const QString &text, QPointF topLeft, qreal width, qreal pixels,
              bool bold, const QColor &colour)
{
    QFont font = painter.font();
    font.setPixelSize(TextScale::pixels(pixels));
    font.setWeight(bold ? QFont::Bold : QFont::Medium);
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    // drawText places the baseline, so the font's ascent is added to turn the given top edge into
    // one.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), shown);
}

} // namespace

// Three nodes would need 156 and get the minimum of 160, four get 208, and thirteen would need 676
// but are held at 640. From there on the slots shrink instead.
int TopologyPainter::heightFor(int nodeCount)
{
    return std::clamp(kRowHeight * nodeCount, kMinHeight, kMaxHeight);
}

QPointF TopologyPainter::nodeAnchor(int index, int nodeCount, QSizeF size)
{
    const qreal a = slotHeight(nodeCount, size.height());
    // On a canvas of 600 by 208 with four nodes, x is 600 - 190 - 4 = 406, and the first node's y
    // is 0 + 4 + 25 = 29.
    return {size.width() - kNodeWidth - kMargin, index * a + kMargin + a / 2};
}

QRectF TopologyPainter::nodeBox(int index, int nodeCount, QSizeF size)
{
    const qreal a = slotHeight(nodeCount, size.height());
    // Leaves 10 between neighbouring boxes while the limits allow it: a slot of 50 gives a box of
    // 40. A single node in a slot of 152 stops at 46.
    const qreal h = std::clamp(a - 10, 34.0, 46.0);
    const QPointF anchor = nodeAnchor(index, nodeCount, size);
    return {anchor.x(), anchor.y() - h / 2, kNodeWidth, h};
}

void TopologyPainter::paint(QPainter &painter, QSizeF size, const TopologyScene &scene)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int n = int(scene.nodes.size());
    const qreal cy = size.height() / 2;

    // The curves first, under the boxes.
    for (int i = 0; i < n; ++i) {
        const TopoNode &node = scene.nodes.at(i);
        const QColor colour = nodeColour(node.ok);
        // Compares the optional itself with false, so an unset verdict is not a problem. Writing
        // !node.ok would be true for the unset nodes instead of the failed ones.
        const bool problem = node.ok == false;
        const QPointF end = nodeAnchor(i, n, size);
        // Both control points lie halfway across, one at each end's height, so the curve leaves
        // the terminal and reaches the node horizontally. With the node at x 406 that is (406 +
        // 136) / 2 = 271.
        const qreal midX = (end.x() + kTerminalRight) / 2;
        QPainterPath curve(QPointF(kTerminalRight, cy));
        curve.cubicTo(QPointF(midX, cy), QPointF(midX, end.y()), end);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withOpacity(colour, problem ? 0.9 : 0.55), problem ? 2.6 : 1.6));
        painter.drawPath(curve);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(end, 3.2, 3.2);
    }

    // This terminal.
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::color(Semantic::terminalNode)); // #0F172A
    painter.drawRoundedRect(QRectF(QPointF(kTerminalLeft, cy - kTerminalHalfHeight),
                                   QPointF(kTerminalRight, cy + kTerminalHalfHeight)),
                            10, 10);
    const QColor white = AppTheme::color(Semantic::onColour);
    drawLine(painter, scene.title, {18, cy - 20}, kTerminalTextWidth, 12.5, true, white);
    drawLine(painter, scene.roleLine, {18, cy - 2}, kTerminalTextWidth, 10.5, false,
             withOpacity(white, 0.7));
    if (scene.peerCount > 0)
        drawLine(painter, scene.peerLine, {18, cy + 13}, kTerminalTextWidth, 10.5, false,
                 AppTheme::color(Semantic::peerTerminals)); // #7DD3FC

    // The destinations.
    for (int i = 0; i < n; ++i) {
        const TopoNode &node = scene.nodes.at(i);
        const QColor colour = nodeColour(node.ok);
        const bool problem = node.ok == false;
        const QRectF box = nodeBox(i, n, size);
        painter.setBrush(withOpacity(colour, 0.08));
        painter.setPen(QPen(withOpacity(colour, 0.55), problem ? 1.8 : 1.0));
        painter.drawRoundedRect(box, 8, 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const qreal y = box.center().y();
        painter.drawEllipse(QPointF(box.left() + 12, y), 4, 4);
        // The theme's strongest text: the dark navy of the light looks, light on dark ones.
        drawLine(painter, node.label, {box.left() + 24, y - 11}, kNodeTextWidth, 11.5, true,
                 AppTheme::textPrimary2());
        drawLine(painter, node.summary, {box.left() + 24, y + 2}, kNodeTextWidth, 10, false,
                 colour);
    }
    painter.restore();
}

TopologyView::TopologyView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("svcTopology"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Gives the widget the minimum height before any scene is set, as the fixed vertical policy
    // keeps layouts from choosing one.
    setFixedHeight(TopologyPainter::heightFor(0));
}

void TopologyView::setScene(TopologyScene scene)
{
    // The printer tab sets a scene on every redraw, changed or not; an equal one costs neither a
    // new layout nor a repaint.
    if (scene == m_scene)
        return;
    m_scene = std::move(scene);
    // Counts the nodes in m_scene, because the parameter has been moved from.
    setFixedHeight(TopologyPainter::heightFor(int(m_scene.nodes.size())));
    update();
}

QSize TopologyView::sizeHint() const
{
    return {600, TopologyPainter::heightFor(int(m_scene.nodes.size()))};
}

void TopologyView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TopologyPainter::paint(painter, size(), m_scene);
}

} // namespace velmora::pos
