/*
 * Draws a selectable pill whose selection is set from outside: a click emits only the button's
 * usual signals, and setSelected changes the look. The selection swaps the fill and text colours
 * and the font weight, while the size hint stays the same in both states.
 */
#include "OrderTypeChip.h"

#include "theme/TextScale.h"
#include "features/pos/topbar/TopBarStyle.h"
#include "theme/AppTheme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

using namespace velmora::theme;

namespace velmora::pos {

OrderTypeChip::OrderTypeChip(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

// The signal goes out after the state is stored, so a listener that asks isSelected() gets the new
// value. Setting the same value again emits nothing, which also stops a listener that sets it back
// from looping.
void OrderTypeChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
    emit selectedChanged(selected);
}

QFont OrderTypeChip::chipFont() const
{
    QFont f = font();
    f.setPixelSize(TextScale::pixels(14));
    f.setWeight(m_selected ? QFont::ExtraBold : QFont::DemiBold);
    return f;
}

QSize OrderTypeChip::sizeHint() const
{
    // Measured bold, so selecting a chip never shifts its neighbours.
    QFont bold = chipFont();
    bold.setWeight(QFont::ExtraBold);
    const int textWidth = QFontMetrics(bold).horizontalAdvance(text());
    return {textWidth + 2 * TopBarStyle::kChipPadding, TopBarStyle::kChipHeight};
}

void OrderTypeChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height makes the ends full semicircles: a widget 36 high has a box of 35 and a
    // radius of 17.5.
    const qreal radius = box.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, m_selected ? TopBarStyle::onBar() : TopBarStyle::chipColor());
    // The shade is laid over the fill, so one press effect serves both selected and unselected
    // chips.
    if (isDown())
        painter.fillPath(shape, AppTheme::shade(28));
    painter.setFont(chipFont());
    painter.setPen(m_selected ? TopBarStyle::barColor() : TopBarStyle::onBar());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace velmora::pos
