#pragma once

#include "core/status/SystemStatus.h"
#include "features/status/ParkedEntriesPanel.h"

#include <QWidget>

#include <functional>

namespace velmora::platform {
class ConnectionStatusNotifier;
}

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace velmora::pos {

class AuthService;
class HardwareConfigService;
class LanSyncServiceInterface;
class PrintRoutingService;
class SocketStatusNotifier;

struct StatusScreenSources
{
    velmora::platform::ConnectionStatusNotifier &connection;
    SocketStatusNotifier &socket;
    HardwareConfigService &hardware;
    PrintRoutingService &routing;
    // This terminal's role among the terminals of its local network.
    LanSyncServiceInterface &lan;
    // The program's version, as the self-update compares it.
    QString version;
    std::function<QCoro::Task<std::optional<qint64>>()> unsentCount;
    // Whether a printer answers (SystemStatus::checkPrinter over the terminal's
    // reachability check).
    std::function<QCoro::Task<std::optional<bool>>(QString)> checkPrinter;
    // Back to the screen it was opened from (the settings hub).
    std::function<void()> back;
    // The entries the server refused for good, listed under the queue row
    // (none without a loader).
    ParkedEntriesSources parked;
    // Of the unsent changes, those the server refused; none: not counted apart.
    std::function<QCoro::Task<std::optional<qint64>>()> failedCount;
    // The sign-in, for a session the server refused; none: not shown.
    AuthService *auth = nullptr;
};

// The terminal's health at a glance ("/settings/status"): network, server,
// realtime socket, the changes not yet sent, every configured printer, and
// the program's version and LAN role. The connection and LAN rows follow
// their sources; the queue and the printers are read at
// each refresh (on opening and on the refresh button), the printers checked
// all at once, each row answered as its check ends. A session the server
// refused shows on the server row and, while the screen is open, asks for a PIN.
class StatusScreen : public QWidget
{
    Q_OBJECT
public:
    explicit StatusScreen(StatusScreenSources sources, QWidget *parent = nullptr);

    void refresh();
    bool isRefreshing() const { return m_refreshing; }

private:
    QWidget *statusRow(const QString &objectName, const QString &icon, const QString &title,
                       QWidget *parent);
    void showLine(const QString &objectName, const StatusLine &line);
    void showConnection();
    void showLanRole();
    void showPrinters();
    void showQueue(std::optional<qint64> unsent, std::optional<qint64> failed);
    bool sessionExpired() const;
    // Asks for a PIN once per refused session while this screen is open.
    void askForPinIfExpired();
    void oneEnded();
    void setRefreshing(bool on);

    StatusScreenSources m_sources;
    QToolButton *m_refreshButton = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_printerColumn = nullptr;
    ParkedEntriesPanel *m_parked = nullptr;
    QList<StatusPrinter> m_printers;
    QList<PrinterCheck> m_checks;
    StatusLine m_queue{StatusLevel::unknown, {}};
    bool m_refreshing = false;
    bool m_askedForPin = false;
    int m_outstanding = 0;
};

} // namespace velmora::pos
