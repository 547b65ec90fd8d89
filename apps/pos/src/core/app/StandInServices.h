#pragma once

#include "core/auth/SessionInterface.h"
#include "core/sync/SyncServiceInterface.h"
#include "core/realtime/RealtimeInterfaces.h"
#include "core/hardware/config/PeripheralsInterface.h"

namespace velmora::printing {
class PrintJournal;
}
namespace velmora::printing {
class ThermalPrinterService;
}

namespace velmora::pos {

// Quiet stand-ins for the frame's services, for tests and for screens shown
// without the program around them: nothing started, signed out at the brand
// stage, no terminal id.

class SignedOutSession : public SessionInterface
{
public:
    using SessionInterface::SessionInterface;
    QCoro::Task<> restore() override { co_return; }
    RouterSession current() const override { return {}; }
};

// Nothing is synced and the terminal has no id.
class NoSync : public SyncServiceInterface
{
public:
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<QString> getDeviceId() override { co_return QString(); }
    QCoro::Task<> syncNow() override { co_return; }
};

class NoLowStockRefresh : public LowStockInterface
{
public:
    QCoro::Task<> refreshFromServer() override { co_return; }
};

// The printer settings reach the program's printer service, the print journal
// is loaded; the cash drawer is only named in the log and no waiter printer
// device is started.
class PlainPeripherals : public PeripheralsInterface
{
public:
    // `printer` and `journal` outlive the peripherals.
    PlainPeripherals(velmora::printing::ThermalPrinterService &printer,
                     velmora::printing::PrintJournal &journal)
        : m_printer(printer)
        , m_journal(journal)
    {
    }

    void configurePrinter(const velmora::printing::PrinterConfig &config) override;
    void configureDrawer(const CashDrawerConfig &config) override;
    QCoro::Task<> loadPrintJournal() override;
    QCoro::Task<> startWaiterPrinterDevice() override { co_return; }

private:
    velmora::printing::ThermalPrinterService &m_printer;
    velmora::printing::PrintJournal &m_journal;
};

} // namespace velmora::pos
