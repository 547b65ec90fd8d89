#pragma once

#include "core/hardware/config/HardwareConfig.h"
#include "printing/DiscoveredPrinter.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::printing {
class PrintBridgeClient;
}
namespace velmora::printing {
class ThermalPrinterService;
}

namespace velmora::pos {

class CashDrawerService;
class HardwareConfigService;
class PrintDispatch;
class PrintRoutingService;

// The one message the hardware screen's banner shows.
struct HardwareStatus
{
    QString text;
    bool error = false;
    bool operator==(const HardwareStatus &) const = default;
};

// What the screen's tests reach the printers and the drawer through.
struct HardwareActionServices
{
    HardwareConfigService &config;
    velmora::printing::ThermalPrinterService &thermal;
    CashDrawerService &drawer;
    velmora::printing::PrintBridgeClient &bridge;
    // The road of the test page and the kick to a printer of the terminal.
    PrintDispatch &dispatch;
};

// Saves `config` (so the services run with what the screen shows), then
// prints the test page by its mode: the direct network printer, a target the
// terminal prints to itself, or the print bridge (refused while its last
// health check failed). A failed save ends with its message.
QCoro::Task<HardwareStatus> saveAndTestPrint(HardwareActionServices services, HardwareConfig config,
                                             bool bridgeHealthy);

// Saves `config`, then opens the drawer by its mode: the drawer service
// (serial, or through the direct network printer), the kick to a target the
// terminal prints to itself, or the print bridge.
QCoro::Task<HardwareStatus> saveAndOpenDrawer(HardwareActionServices services,
                                              HardwareConfig config, bool bridgeHealthy);

// The printers the USB list offers: the print service's queues and the USB
// printer devices (read on a worker thread), then the print bridge's; a
// failing bridge leaves the local ones. The first entry of a target wins.
QCoro::Task<QList<velmora::printing::DiscoveredPrinter>>
listLocalAndBridgePrinters(velmora::printing::PrintBridgeClient &bridge);

// The first entry of each target, in order.
QList<velmora::printing::DiscoveredPrinter>
withoutRepeatedTargets(const QList<velmora::printing::DiscoveredPrinter> &printers);

// Ends once both stored records (routing and printers) have been read.
QCoro::Task<> routingAndHardwareLoaded(PrintRoutingService &routing,
                                       HardwareConfigService &hardware);

// How a routing field's test print went; `error` is the printing's own
// message when it failed with one.
struct TargetTestOutcome
{
    enum class Kind { noTarget, sent, notSent, failed };
    Kind kind = Kind::noTarget;
    QString error;
    bool operator==(const TargetTestOutcome &) const = default;
};

// The test page to what a routing field holds (`text`, already checked), else
// to the main printer of `hardware`: directly for a target the terminal prints
// to itself (through `dispatch`), else through the print bridge.
QCoro::Task<TargetTestOutcome> testPrintTarget(QString text, HardwareConfig hardware,
                                               velmora::printing::PrintBridgeClient &bridge,
                                               PrintDispatch &dispatch);

} // namespace velmora::pos
