/*
 * Hands out the session, sync, socket, print-job, low-stock, peripherals and display services,
 * whether or not an implementation is installed. Each service has a slot in this file: a setter
 * stores a raw pointer there, and the getter returns that object or, while the pointer is null, a
 * fallback. Three holders are kept as getter functions instead and give null until set. Install
 * implementations before callers keep a reference, since one taken earlier goes on pointing at the
 * fallback.
 */
#include "NeighbourServices.h"

#include "core/hardware/printer/PrintJournal.h"
#include "core/settings/DisplayServices.h"
#include "core/hardware/printer/ThermalPrinterService.h"
#include "core/storage/PreferenceStore.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcNeighbours, "velmora.neighbours")

namespace {

class StandInSession : public SessionInterface
{
public:
    QCoro::Task<> restore() override { co_return; }
    RouterSession current() const override { return {}; }
};

// Until the sync service is installed nothing is synced and the terminal has no id.
class StandInSync : public SyncServiceInterface
{
public:
    QCoro::Task<> start() override { co_return; }
    // Completes with an empty id instead of failing, so callers must cope with an empty string.
    QCoro::Task<QString> getDeviceId() override { co_return QString(); }
    QCoro::Task<> syncNow() override { co_return; }
};

class StandInSocket : public PosSocketServiceInterface
{
public:
    QCoro::Task<> connect() override { co_return; }
    void disconnect() override { }
};

class StandInPrintJobs : public PrintJobsClientInterface
{
public:
    void start(std::function<QObject *()>) override { }
    void stop() override { }
};

class StandInLowStock : public LowStockInterface
{
public:
    QCoro::Task<> refreshFromServer() override { co_return; }
};

// Does part of the real work: the printer settings and the journal load reach their singletons,
// while drawer settings are only logged.
class StandInPeripherals : public PeripheralsInterface
{
public:
    void configurePrinter(const PrinterConfig &config) override
    {
        ThermalPrinterService::instance().configure(config);
    }
    void configureDrawer(const CashDrawerConfig &config) override
    {
        qCInfo(lcNeighbours) << "drawer"
                             << (config.type == CashDrawerType::serial ? "serial" : "printer");
    }
    QCoro::Task<> loadPrintJournal() override
    {
        // A std::exception from the load ends here as a warning, so a caller awaiting this carries
        // on without the journal.
        try {
            co_await PrintJournal::instance().load();
        } catch (const std::exception &e) {
            qCWarning(lcNeighbours) << "print journal not loaded:" << e.what();
        }
    }
    QCoro::Task<> startWaiterPrinterDevice() override { co_return; }
};

// Borrows the pointer and never deletes it: whoever installs an object keeps it alive, or sets
// null before destroying it, which brings the fallback back.
template<typename T, typename Fallback>
struct Slot
{
    T *impl = nullptr;
    T &get()
    {
        // One instance per Slot type, built on the first get() even when impl is set; being
        // static, it outlives the call that returns a reference to it.
        static Fallback fallback;
        return impl ? *impl : fallback;
    }
};

Slot<SessionInterface, StandInSession> g_session;
Slot<SyncServiceInterface, StandInSync> g_sync;
Slot<PosSocketServiceInterface, StandInSocket> g_socket;
Slot<PrintJobsClientInterface, StandInPrintJobs> g_printJobs;
Slot<LowStockInterface, StandInLowStock> g_lowStock;
Slot<PeripheralsInterface, StandInPeripherals> g_peripherals;
Slot<DisplayInterface, DeviceDisplay> g_display;
std::function<QObject *()> g_notifications, g_lowStockHolder, g_update;

} // namespace

SessionInterface &Neighbours::session()
{
    return g_session.get();
}
SyncServiceInterface &Neighbours::sync()
{
    return g_sync.get();
}
PosSocketServiceInterface &Neighbours::socket()
{
    return g_socket.get();
}
PrintJobsClientInterface &Neighbours::printJobs()
{
    return g_printJobs.get();
}
LowStockInterface &Neighbours::lowStock()
{
    return g_lowStock.get();
}
PeripheralsInterface &Neighbours::peripherals()
{
    return g_peripherals.get();
}
DisplayInterface &Neighbours::display()
{
    return g_display.get();
}
QObject *Neighbours::notificationHolder()
{
    // Calling an empty std::function would throw, hence the test. The getter runs anew on each
    // call; its answer is not kept.
    return g_notifications ? g_notifications() : nullptr;
}
QObject *Neighbours::lowStockHolder()
{
    return g_lowStockHolder ? g_lowStockHolder() : nullptr;
}
QObject *Neighbours::updateHolder()
{
    return g_update ? g_update() : nullptr;
}

void Neighbours::setSession(SessionInterface *impl)
{
    g_session.impl = impl;
}
void Neighbours::setSync(SyncServiceInterface *impl)
{
    g_sync.impl = impl;
}
void Neighbours::setSocket(PosSocketServiceInterface *impl)
{
    g_socket.impl = impl;
}
void Neighbours::setPrintJobs(PrintJobsClientInterface *impl)
{
    g_printJobs.impl = impl;
}
void Neighbours::setLowStock(LowStockInterface *impl)
{
    g_lowStock.impl = impl;
}
void Neighbours::setPeripherals(PeripheralsInterface *impl)
{
    g_peripherals.impl = impl;
}
void Neighbours::setDisplay(DisplayInterface *impl)
{
    g_display.impl = impl;
}
// Replaces all three getters together; an empty function makes that holder null again.
void Neighbours::setHolders(std::function<QObject *()> notifications,
                            std::function<QObject *()> lowStock, std::function<QObject *()> update)
{
    g_notifications = std::move(notifications);
    g_lowStockHolder = std::move(lowStock);
    g_update = std::move(update);
}
