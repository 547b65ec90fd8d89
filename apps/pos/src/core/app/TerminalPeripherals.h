#pragma once

#include "core/hardware/config/PeripheralsInterface.h"

#include <functional>

class CashDrawerService;
class PrintJournal;
class ThermalPrinterService;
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
                        ThermalPrinterService &printer, PrintJournal &journal)
        : m_drawer(drawer)
        , m_waiterDevice(std::move(waiterDevice))
        , m_printer(printer)
        , m_journal(journal)
    {
    }

    void configurePrinter(const PrinterConfig &config) override;
    void configureDrawer(const CashDrawerConfig &config) override;
    // Never fails; a journal that cannot be read is logged.
    QCoro::Task<> loadPrintJournal() override;
    // Never fails; waits for the first answer of the server (or its failure).
    QCoro::Task<> startWaiterPrinterDevice() override;

private:
    CashDrawerService &m_drawer;
    std::function<WaiterPrinterDeviceService &()> m_waiterDevice;
    ThermalPrinterService &m_printer;
    PrintJournal &m_journal;
};
