#pragma once

#include "core/hardware/printer/PrintDispatch.h"
#include "printing/PrintLayout.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::printing {
class PrintJournal;
}

namespace velmora::pos {

class HardwareConfigService;
class JournalReprint;
class PrintRoutingService;
class SettingsService;

// What the print centre and its tabs read, change and print through.
struct PrintCenterDeps
{
    // The three settings screens in their embedded form.
    std::function<QWidget *()> printerTab;
    std::function<QWidget *()> routingTab;
    std::function<QWidget *()> receiptTab;
    SettingsService &settings;
    HardwareConfigService &hardware;
    // The terminal's print layout at this moment (the day report's raster switch).
    std::function<velmora::printing::PrintLayout()> printLayout;
    PrintRoutingService &routing;
    velmora::printing::PrintJournal &journal;
    JournalReprint &reprint;
    // The test page's and the day report's road (journalled).
    PrintDispatch &dispatch;
    velmora::platform::ApiClient &api;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // The network printers' transport (the real one unless given).
    PrintNetworkSettings network;
    // Leaves the screen.
    std::function<void(const QString &)> go;
};

} // namespace velmora::pos
