#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// What the notification panel does outside itself; the top bar hands these.
struct NotificationPanelActions
{
    // Empties the notification list and the low-stock list; the panel stays.
    std::function<void()> clearAll;
    // Closes the panel.
    std::function<void()> close;
    // Opens a page on top of the selling screen ("/settings/inventory").
    std::function<void(const QString &location)> push;
};

// The 340 px panel under the bell: the socket's state, the low-stock strip
// and rows, and one row per notification with its answers. It follows the
// notification list, the low-stock list and the socket status by itself.
class NotificationPanel : public QWidget
{
    Q_OBJECT
public:
    explicit NotificationPanel(NotificationPanelActions actions, QWidget *parent = nullptr);

private:
    NotificationPanelActions m_actions;
};
