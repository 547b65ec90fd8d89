#pragma once

#include "features/notifications/NotificationPanel.h"

#include <QPointer>
#include <QWidget>

namespace velmora::pos {

// What the bell opens: a layer over the whole window, transparent, that
// reports any tap outside the panel, and the notification panel anchored just
// below `anchor` (the bar) at the window's right edge; the panel answers
// through `sources`. It follows the window's size and the panel's own height,
// up to the window's bottom.
class NotificationLayer : public QWidget
{
    Q_OBJECT
public:
    NotificationLayer(QWidget *window, QWidget *anchor, NotificationPanelActions actions,
                      NotificationHolders holders, NotificationPanelSources sources);

    NotificationPanel *panel() const { return m_panel; }

signals:
    void tappedOutside();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_anchor;
    NotificationPanel *m_panel = nullptr;
};

} // namespace velmora::pos
