#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace velmora::platform {
class DiagnosticsLog;
}

class QTabWidget;

namespace velmora::pos {

class HardwareConfigService;
class LanSyncServiceInterface;
class PrintDispatch;
class PrintRoutingService;
class ServiceErrorLogTab;
class ServicePrinterTab;
class ServiceSystemTab;

struct ServicePanelDeps
{
    velmora::platform::DiagnosticsLog &log;
    LanSyncServiceInterface &lan;
    HardwareConfigService &hardware;
    PrintRoutingService &routing;
    // The test page's road.
    PrintDispatch &dispatch;
    QString version;
    std::function<void()> back;
};

// The unlocked service mode: its own title bar and three tabs, the printers,
// the problem log and the terminal's facts.
class ServicePanel : public QWidget
{
    Q_OBJECT
public:
    explicit ServicePanel(ServicePanelDeps deps, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    ServicePrinterTab *printerTab() const { return m_printer; }
    ServiceErrorLogTab *errorLogTab() const { return m_errors; }
    ServiceSystemTab *systemTab() const { return m_system; }

private:
    QTabWidget *m_tabs = nullptr;
    ServicePrinterTab *m_printer = nullptr;
    ServiceErrorLogTab *m_errors = nullptr;
    ServiceSystemTab *m_system = nullptr;
};

} // namespace velmora::pos
