#pragma once

#include "core/hardware/config/PeripheralsInterface.h"

class PrintJournal;
class ThermalPrinterService;

// What the start-up sequence asks of the printing services: the direct
// network printer and the cash drawer from the older printer keys, the print
// journal's load and the start of the waiter-printer terminal's refresh.
class TerminalPeripherals : public PeripheralsInterface
{
public:
    // `printer` and `journal` outlive the peripherals.
    TerminalPeripherals(ThermalPrinterService &printer, PrintJournal &journal)
        : m_printer(printer)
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
    ThermalPrinterService &m_printer;
    PrintJournal &m_journal;
};
