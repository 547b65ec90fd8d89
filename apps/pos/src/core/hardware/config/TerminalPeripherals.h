#pragma once

#include "core/placeholders/NeighbourServices.h"

// What the start-up sequence asks of the printing services: the direct
// network printer and the cash drawer from the older printer keys, and the
// print journal's load. The waiter-order printer is not started here yet.
class TerminalPeripherals : public PeripheralsInterface
{
public:
    void configurePrinter(const PrinterConfig &config) override;
    void configureDrawer(const CashDrawerConfig &config) override;
    // Never fails; a journal that cannot be read is logged.
    QCoro::Task<> loadPrintJournal() override;
    QCoro::Task<> startWaiterPrinterDevice() override;
};
