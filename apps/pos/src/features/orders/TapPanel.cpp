/*
 * Calls the given callback when the left button is released inside the panel's rectangle; an empty
 * callback is skipped without effect.
 */
#include "features/orders/TapPanel.h"

#include <QMouseEvent>

namespace velmora::pos {

TapPanel::TapPanel(std::function<void()> tapped, QWidget *parent)
    : QFrame(parent)
    , m_tapped(std::move(tapped))
{
    setCursor(Qt::PointingHandCursor);
}

void TapPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && m_tapped)
        m_tapped();
}

} // namespace velmora::pos
