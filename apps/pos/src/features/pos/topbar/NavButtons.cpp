/*
 * Draws the bar's text and icon buttons by hand, leaving clicks and the pressed state to
 * QAbstractButton. Each size hint is derived from the same font or icon scale that painting uses,
 * so a change to one side has to be made in the other as well. Pressing changes only the colours,
 * never the size.
 */
#include "NavButtons.h"

#include "theme/TextScale.h"
#include "features/pos/topbar/TopBarStyle.h"

#include <QPainter>
#include <QPainterPath>

using namespace velmora::theme;

namespace velmora::pos {

NavButton::NavButton(std::optional<Fill> fill, QWidget *parent)
    : QAbstractButton(parent)
    , m_fill(std::move(fill))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

// Shared by sizeHint and paintEvent, so the width is measured in the font that is drawn.
QFont NavButton::buttonFont() const
{
    QFont f = font();
    f.setPixelSize(TextScale::pixels(14));
    f.setWeight(QFont::Bold);
    return f;
}

QSize NavButton::sizeHint() const
{
    return {QFontMetrics(buttonFont()).horizontalAdvance(text()) + 32, TopBarStyle::kChipHeight};
}

void NavButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the outline, which is centred on the path, from losing its outer
    // half at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    if (m_fill) {
        painter.fillPath(shape, isDown() ? m_fill->fill.darker(112) : m_fill->fill);
    } else {
        // An outlined button has no fill to darken, so a press shows as a faint tint under the
        // outline.
        if (isDown())
            painter.fillPath(shape, TopBarStyle::onBar(0.12));
        painter.setPen(QPen(TopBarStyle::onBar(0.7), 1.2));
        painter.drawPath(shape);
    }
    painter.setFont(buttonFont());
    painter.setPen(m_fill ? m_fill->text : TopBarStyle::onBar());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

NavIconButton::NavIconButton(AppIcon icon, double iconScale, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(std::move(icon))
    , m_iconScale(iconScale)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QSize NavIconButton::sizeHint() const
{
    // The icon keeps at least 8 pixels on each side once it outgrows the minimum: an icon size of
    // 24 at scale 1.5 would ask for 36 + 16 = 52.
    const int side =
            std::max(TopBarStyle::kIconButtonSize, int(TopBarStyle::kIconSize * m_iconScale) + 16);
    return {side, side};
}

void NavIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        painter.fillPath(circle, TopBarStyle::onBar(0.12));
    }
    const qreal side = TopBarStyle::kIconSize * m_iconScale;
    m_icon.paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                 TopBarStyle::onBar());
}

} // namespace velmora::pos
