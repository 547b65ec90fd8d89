#pragma once

#include "core/realtime/NotificationHolders.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace velmora::platform {
class ApiClient;
}

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velmora::pos {

class NotificationRow;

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

// Where the panel sends its answers, and what it asks of the sign-in; the
// top bar hands the program's, tests their back end, clock and role.
struct NotificationPanelSources
{
    // Outlives the panel.
    velmora::platform::ApiClient &api;
    // The time rows measure their age against; none: the system clock.
    std::function<QDateTime()> clock;
    // Whether the signed-in staff member may answer (rows show buttons).
    std::function<bool()> mayAnswer;
};

// The 340 px panel under the bell: the socket's state, the low-stock strip
// and rows, and one row per notification with its answers. It follows the
// notification list, the low-stock list and the socket status by itself.
class NotificationPanel : public QWidget
{
    Q_OBJECT
public:
    NotificationPanel(NotificationPanelActions actions, NotificationHolders holders,
                      NotificationPanelSources sources, QWidget *parent = nullptr);

    static constexpr int kWidth = 340;
    static constexpr int kStockListMaxHeight = 200;
    static constexpr int kRowListMaxHeight = 400;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void retranslate();
    void refresh();
    void refreshHeader();
    void refreshStock();
    void refreshRows();
    void openInventory();
    void answered(const QString &message);

    NotificationPanelActions m_actions;
    NotificationHolders m_holders;
    NotificationPanelSources m_sources;

    QLabel *m_title = nullptr;
    QLabel *m_socketDot = nullptr;
    QLabel *m_socketText = nullptr;
    QPushButton *m_clearAll = nullptr;
    QWidget *m_stockSection = nullptr;
    QLabel *m_stockWarning = nullptr;
    QPushButton *m_viewAll = nullptr;
    QScrollArea *m_stockScroll = nullptr;
    QVBoxLayout *m_stockRows = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyText = nullptr;
    QScrollArea *m_rowScroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    // Rows by kind and id: kept across redraws, so an answer under way and a
    // failure text stay while other entries come and go.
    QHash<QString, QPointer<NotificationRow>> m_rowByKey;
};

} // namespace velmora::pos
