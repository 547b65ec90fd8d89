/*
 * Covers the window with a transparent layer and keeps the notification panel placed inside it.
 * Event filters on the window and on the panel call place() when either one's size needs change,
 * and place() recomputes both geometries from scratch. The layer only reports presses outside the
 * panel; closing it is left to whoever listens.
 */
#include "NotificationLayer.h"

#include "features/pos/topbar/TopBarStyle.h"

#include <QEvent>
#include <QMouseEvent>

namespace velmora::pos {

namespace {

constexpr int kEdgeMargin = 8;
// The panel's height while it gives none of its own.
constexpr int kFallbackHeight = 120;

} // namespace

NotificationLayer::NotificationLayer(QWidget *window, QWidget *anchor,
                                     NotificationPanelActions actions, NotificationHolders holders,
                                     NotificationPanelSources sources)
    : QWidget(window)
    , m_anchor(anchor)
{
    setObjectName(QStringLiteral("notificationLayer"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_panel = new NotificationPanel(std::move(actions), holders, std::move(sources), this);
    // The filters come after the panel is created, because eventFilter compares with m_panel and
    // place() dereferences it.
    window->installEventFilter(this);
    m_panel->installEventFilter(this);
    place();
    show();
    raise();
}

// The event position and the panel's geometry are both in the layer's coordinates, so they compare
// directly.
void NotificationLayer::mousePressEvent(QMouseEvent *event)
{
    // Presses on the panel that its rows leave unhandled arrive here too.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        emit tappedOutside();
    // Accepted in either case, so the press does not travel on to the window underneath.
    event->accept();
}

bool NotificationLayer::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == parentWidget() && event->type() == QEvent::Resize)
        || (watched == m_panel && event->type() == QEvent::LayoutRequest))
        place();
    return QWidget::eventFilter(watched, event);
}

void NotificationLayer::place()
{
    QWidget *window = parentWidget();
    setGeometry(window->rect());
    // mapTo needs the window to be an ancestor of the anchor. The guarded pointer turns null if
    // the anchor is destroyed, and the panel then starts at the top margin.
    const int top = m_anchor
            ? m_anchor->mapTo(window, QPoint(0, m_anchor->height())).y() + TopBarStyle::kPanelGap
            : kEdgeMargin;
    // In a window 600 high with top at 60 this leaves 600 - 60 - 8 = 532, so a panel that wants
    // 700 gets 532. In a very low window it stops at 0 instead of going negative.
    const int available = std::max(0, window->height() - top - kEdgeMargin);
    const int wanted = m_panel->sizeHint().height();
    const int height = std::min(available, wanted > 0 ? wanted : kFallbackHeight);
    // The panel fixes its own width.
    const int width = m_panel->maximumWidth() < QWIDGETSIZE_MAX ? m_panel->maximumWidth()
                                                                : m_panel->sizeHint().width();
    m_panel->setGeometry(window->width() - width - kEdgeMargin, top, width, height);
}

} // namespace velmora::pos
