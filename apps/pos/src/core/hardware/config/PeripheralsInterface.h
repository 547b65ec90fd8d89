#pragma once

#include "core/hardware/drawer/CashDrawerConfig.h"
#include "printing/PrinterConfig.h"

#include <QCoroTask>

namespace velmora::pos {

// Printing and peripherals as the application frame sets them up
// (`TerminalPeripherals`; `PlainPeripherals` in core/app/StandInServices.h).
class PeripheralsInterface
{
public:
    virtual ~PeripheralsInterface() = default;
    virtual void configurePrinter(
            const velmora::printing::PrinterConfig &config) = 0; // ThermalPrinterService.configure
    virtual void configureDrawer(const CashDrawerConfig &config) = 0; // CashDrawerService.configure
    virtual QCoro::Task<> loadPrintJournal() = 0;                     // swallows its failures
    virtual QCoro::Task<> startWaiterPrinterDevice() = 0;             // swallows its failures
};

} // namespace velmora::pos
