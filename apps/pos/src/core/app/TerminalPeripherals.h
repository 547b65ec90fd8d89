#pragma once

#include "core/hardware/config/PeripheralsInterface.h"

#include <functional>

namespace velmora::printing {
class PrintJournal;
}
namespace velmora::printing {
class ThermalPrinterService;
}

namespace velmora::pos {

class CashDrawerService;
class WaiterPrinterDeviceService;

// What the start-up sequence asks of the printing services: the direct
// network printer and the cash drawer from the older printer keys, the print
// journal's load and the start of the waiter-printer terminal's refresh.
class TerminalPeripherals : public PeripheralsInterface
{
public:
    // The waiter-printer service is asked for when it is started, its first use;
    // `printer` and `journal` outlive the peripherals.
    TerminalPeripherals(CashDrawerService &drawer,
                        std::function<WaiterPrinterDeviceService &()> waiterDevice,
                        velmora::printing::ThermalPrinterService &printer,
                        velmora::printing::PrintJournal &journal)
        : m_drawer(drawer)
        , m_waiterDevice(std::move(waiterDevice))
        , m_printer(printer)
        , m_journal(journal)
    {
    }

    void configurePrinter(const velmora::printing::PrinterConfig &config) override;
    void configureDrawer(const CashDrawerConfig &config) override;
    // Never fails; a journal that cannot be read is logged.
    QCoro::Task<> loadPrintJournal() override;
    // Never fails; waits for the first answer of the server (or its failure).
    QCoro::Task<> startWaiterPrinterDevice() override;

private:
    CashDrawerService &m_drawer;
    std::function<WaiterPrinterDeviceService &()> m_waiterDevice;
    velmora::printing::ThermalPrinterService &m_printer;
    velmora::printing::PrintJournal &m_journal;
};

} // namespace velmora::pos
