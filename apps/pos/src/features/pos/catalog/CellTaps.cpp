/*
 * Filters the mouse events of an item view's viewport and reports taps through a signal. A left
 * press is remembered as a persistent index and passed to the callback; the release clears both
 * and compares the cells. Left presses and releases are consumed, so the view's own mouse handling
 * does not run for them.
 */
#include "CellTaps.h"

#include <QAbstractItemView>
#include <QMouseEvent>

namespace velmora::pos {

CellTaps::CellTaps(QAbstractItemView *view, MarkPressed markPressed)
    : QObject(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_markPressed(std::move(markPressed))
{
    m_viewport->installEventFilter(this);
}

bool CellTaps::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_pressed = m_view->indexAt(mouse->position().toPoint());
        m_markPressed(m_pressed);
        m_viewport->update();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const QPoint at = mouse->position().toPoint();
        const QModelIndex released = m_view->indexAt(at);
        // Copied and cleared before the signal goes out, so a slot finds no cell still marked.
        const QPersistentModelIndex pressed = m_pressed;
        m_pressed = QPersistentModelIndex();
        m_markPressed({});
        m_viewport->update();
        if (pressed.isValid() && released == pressed)
            emit tapped(released, at);
        return true;
    }
    // Stands in for the second press of a quick pair; m_pressed stays empty, so the release that
    // follows is no tap.
    case QEvent::MouseButtonDblClick: return true;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora::pos
