/*
 * Carries out the hardware screen's actions: test prints, opening the drawer, listing printers and
 * waiting for the stored records. The two save actions first store the configuration, which also
 * sets up the printer and drawer services, and then choose a route by mode and target: a
 * configured service, the dispatcher for native targets, or the print bridge. The routing test
 * takes the same last two routes without saving. Printing and drawer exceptions are caught and
 * become a status or an outcome, so the caller gets a value to show.
 */
#include "core/hardware/HardwareActions.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/PrintBridgeClient.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "printing/PrinterDiscovery.h"
#include "printing/ReceiptTemplate.h"
#include "printing/ThermalPrinterService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/set.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>

using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

namespace {

// ESC p 0 25 250: pin 2, 50 ms on, 500 ms off, as the payment opens the drawer.
const QByteArray kScreenDrawerKick("\x1B\x70\x00\x19\xFA", 5);

HardwareStatus failed(const QString &text)
{
    return {text, true};
}

HardwareStatus saveFailure(const Result<> &saved)
{
    return failed(t(tr::setSaveFailedPrefix) + saved.failure().message);
}

} // namespace

// The arguments are taken by value because the coroutine outlives the call expression. The
// services inside are still references and must live until it ends.
QCoro::Task<HardwareStatus> saveAndTestPrint(HardwareActionServices services, HardwareConfig config,
                                             bool bridgeHealthy)
{
    // Saving comes first because testPrint() below takes no configuration: it prints with what the
    // thermal service was last given, and the update is what gives it the new host, port and paper
    // width.
    const Result<> saved = co_await services.config.update(config);
    if (!saved)
        co_return saveFailure(saved);
    try {
        bool printed = false;
        if (config.printerMode == PrinterMode::network) {
            printed = co_await services.thermal.testPrint();
        } else {
            const std::optional<QString> target = config.bridgeTarget();
            if (!target || target->trimmed().isEmpty())
                co_return failed(t(tr::setHwTargetNotSelected));
            if (PrintDispatch::isNative(*target)) {
                printed = co_await services.dispatch.sendBytes(
                        *target, PrintDispatch::testBytes(config.paperWidth));
            } else {
                // Only this route looks at bridgeHealthy, so a bridge that is down does not block
                // a network or native test. The flag is the caller's value from before the save,
                // not a fresh check.
                if (!bridgeHealthy)
                    co_return failed(t(tr::setHwBridgeNotRunningPort));
                printed =
                        co_await services.bridge.print(ReceiptTemplate::buildTestPrint(), *target);
            }
        }
        co_return printed ? HardwareStatus{t(tr::setHwTestSent)} : failed(t(tr::setHwTestFailed));
    } catch (const std::exception &e) {
        co_return failed(t(tr::setHwPrinterErrorPrefix) + QLatin1Char(' ')
                         + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<HardwareStatus> saveAndOpenDrawer(HardwareActionServices services,
                                              HardwareConfig config, bool bridgeHealthy)
{
    const Result<> saved = co_await services.config.update(config);
    if (!saved)
        co_return saveFailure(saved);
    // Checked after the save, so choosing "disabled" is stored even though the action then ends
    // with an error status.
    if (config.cashDrawerMode == CashDrawerMode::disabled)
        co_return failed(t(tr::setHwDrawerDisabled));
    try {
        bool opened = false;
        // A serial drawer goes to the drawer service whatever the printer mode is. In network mode
        // the service also handles a drawer on the printer, with the host and port the update gave
        // it.
        if (config.cashDrawerMode == CashDrawerMode::serial
            || config.printerMode == PrinterMode::network) {
            opened = co_await services.drawer.open();
        } else {
            const std::optional<QString> target = config.bridgeTarget();
            if (!target || target->trimmed().isEmpty())
                co_return failed(t(tr::setHwTargetNotSelected));
            if (PrintDispatch::isNative(*target)) {
                // The kick holds a zero as its third byte, so it must travel as a QByteArray with
                // its length; read as a C string it would end after two bytes.
                opened = co_await services.dispatch.sendBytes(*target, kScreenDrawerKick,
                                                              PrintSendOptions{.journal = false});
            } else {
                if (!bridgeHealthy)
                    co_return failed(t(tr::setHwBridgeNotRunning));
                opened = co_await services.bridge.openCashDrawer(*target);
            }
        }
        co_return opened ? HardwareStatus{t(tr::setHwDrawerOpened)}
                         : failed(t(tr::setHwDrawerFailed));
    } catch (const std::exception &e) {
        co_return failed(t(tr::setHwDrawerErrorPrefix) + QLatin1Char(' ')
                         + QString::fromUtf8(e.what()));
    }
}

// Targets are compared as exact text, so the order of the input decides which entry stays: targets
// A, B, A give the first A and B.
QList<DiscoveredPrinter> withoutRepeatedTargets(const QList<DiscoveredPrinter> &printers)
{
    QList<DiscoveredPrinter> kept;
    QSet<QString> seen;
    for (const DiscoveredPrinter &printer : printers) {
        if (seen.contains(printer.target))
            continue;
        seen.insert(printer.target);
        kept.append(printer);
    }
    return kept;
}

QCoro::Task<QList<DiscoveredPrinter>> listLocalAndBridgePrinters(PrintBridgeClient &bridge)
{
    // The print service answers over a socket: never on the screen's thread.
    QList<DiscoveredPrinter> printers =
            co_await QtConcurrent::run([] { return PrinterDiscovery::systemPrinters(); });
    // The bridge's printers go behind the local ones, so a target known to both keeps its local
    // entry.
    printers.append(co_await bridge.listPrinters());
    co_return withoutRepeatedTargets(printers);
}

// The waits run in turn, and the hardware service is first touched after the routing wait ends, so
// both references must stay valid until then.
QCoro::Task<> routingAndHardwareLoaded(PrintRoutingService &routing,
                                       HardwareConfigService &hardware)
{
    co_await routing.ready();
    co_await hardware.ready();
}

QCoro::Task<TargetTestOutcome> testPrintTarget(QString text, HardwareConfig hardware,
                                               PrintBridgeClient &bridge, PrintDispatch &dispatch)
{
    using Kind = TargetTestOutcome::Kind;
    // A blank field falls back to the main printer, e.g. "network:till:9100" for host "till" in
    // network mode. An empty result means that neither place names a target.
    const QString target =
            text.trimmed().isEmpty() ? hardware.bridgeTarget().value_or(QString()) : text.trimmed();
    if (target.isEmpty())
        co_return TargetTestOutcome{Kind::noTarget, {}};
    try {
        bool printed = false;
        if (PrintDispatch::isNative(target))
            printed = co_await dispatch.sendBytes(target,
                                                  PrintDispatch::testBytes(hardware.paperWidth));
        else
            printed = co_await bridge.print(ReceiptTemplate::buildTestPrint(), target);
        // A print that returns false becomes notSent with no text; only an exception gives failed,
        // with its message.
        co_return TargetTestOutcome{printed ? Kind::sent : Kind::notSent, {}};
    } catch (const std::exception &e) {
        co_return TargetTestOutcome{Kind::failed, QString::fromUtf8(e.what())};
    }
}

} // namespace velmora::pos
