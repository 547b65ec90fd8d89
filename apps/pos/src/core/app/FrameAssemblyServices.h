#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace velmora::printing {
class PrintJournal;
}
namespace velmora::printing {
class ThermalPrinterService;
}

namespace velmora::pos {

class AppDatabase;
class CashDrawerService;
class CartNotifier;
class CartSend;
class SessionInterface;
class LowStockNotifier;
class PosSocketService;
class PrintJobsClient;
class SyncService;
class WaiterPrinterDeviceService;

// The program's services the frame, its start-up and the signed-in session use.
struct FrameAssemblyServices
{
    SessionInterface &session;
    SyncService &sync;
    PosSocketService &socket;
    PrintJobsClient &printJobs;
    LowStockNotifier &lowStock;
    // The incoming-notification holder, made at its first use.
    std::function<QObject *()> notifications;
    // The local store the signed-in sessions' selling-screen data reads.
    AppDatabase &database;
    // Makes the Send of a session's cart.
    std::function<std::unique_ptr<CartSend>(CartNotifier &)> cartSend;
    // What the start-up sets up from the older printer keys and starts.
    CashDrawerService &drawer;
    std::function<WaiterPrinterDeviceService &()> waiterPrinterDevice;
    // The direct printer the start-up configures and the journal it loads.
    velmora::printing::ThermalPrinterService &thermalPrinter;
    velmora::printing::PrintJournal &printJournal;
};

} // namespace velmora::pos
