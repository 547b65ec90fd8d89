/*
 * Passes the start-up's hardware settings straight on to the printer and drawer services and
 * awaits the two slower starts, turning a std::exception from either into a warning so that the
 * start-up can go on.
 */
#include "core/app/TerminalPeripherals.h"

#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/PrintJournal.h"
#include "printing/ThermalPrinterService.h"
#include "core/orderprinting/waiter/WaiterPrinterDeviceService.h"

#include <QLoggingCategory>

#include <exception>

using namespace velmora::printing;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcPeripherals, "velmora.hardware.peripherals")

void TerminalPeripherals::configurePrinter(const PrinterConfig &config)
{
    m_printer.configure(config);
}

void TerminalPeripherals::configureDrawer(const CashDrawerConfig &config)
{
    m_drawer.configure(config);
}

QCoro::Task<> TerminalPeripherals::loadPrintJournal()
{
    try {
        co_await m_journal.load();
    } catch (const std::exception &e) {
        qCWarning(lcPeripherals) << "print journal not loaded:" << e.what();
    }
}

QCoro::Task<> TerminalPeripherals::startWaiterPrinterDevice()
{
    try {
        // The provider is called inside the try, so an exception thrown while the service is being
        // made is logged like a failed start.
        co_await m_waiterDevice().start();
    } catch (const std::exception &e) {
        qCWarning(lcPeripherals) << "waiter printer terminal not started:" << e.what();
    }
}

} // namespace velmora::pos
