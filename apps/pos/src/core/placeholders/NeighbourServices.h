#pragma once

#include "core/hardware/printer/PrinterConfig.h"
#include "core/lan/LanPeer.h"
#include "core/orders/SellingScreenData.h"
#include "core/router/RouterSession.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

// What the application frame calls in the terminal's other subsystems, as
// small interfaces. Each subsystem implements its interface; the program's
// assembly makes the implementations and hands them down through
// constructors (`FrameServices`). Quiet stand-ins for tests and for screens
// shown on their own: core/placeholders/StandInServices.h.

// Sign-in session (the session state holder and its restore).
class SessionInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Reads the stored session and leaves a signed-out state at the right stage;
    // never fails towards its caller.
    virtual QCoro::Task<> restore() = 0;
    virtual RouterSession current() const = 0;
signals:
    // Every change of the session, with the state before and after.
    void changed(const RouterSession &previous, const RouterSession &next);
};

// Server sync (SyncService, core/sync).
class SyncServiceInterface
{
public:
    virtual ~SyncServiceInterface() = default;
    virtual QCoro::Task<> start() = 0;
    // The terminal's id, "pos-" and milliseconds since 1970, made once and
    // kept in the secure store; a store failure reaches the caller.
    virtual QCoro::Task<QString> getDeviceId() = 0;
    virtual QCoro::Task<> syncNow() = 0;
};

// The realtime socket.
class PosSocketServiceInterface
{
public:
    virtual ~PosSocketServiceInterface() = default;
    virtual QCoro::Task<> connect() = 0;
    virtual void disconnect() = 0;
};

// The poll of the server's print jobs; the getter returns the incoming-notification holder.
class PrintJobsClientInterface
{
public:
    virtual ~PrintJobsClientInterface() = default;
    virtual void start(std::function<QObject *()> notifications) = 0;
    virtual void stop() = 0;
};

// The low-stock warning holder.
class LowStockInterface
{
public:
    virtual ~LowStockInterface() = default;
    virtual QCoro::Task<> refreshFromServer() = 0;
};

// This terminal's place on the local network: standalone until the first
// election, then the elected master or one of its slaves.
enum class LanRole { standalone, master, slave };

// The local network's state at the last role change or hand-over.
struct LanSyncStatus
{
    int peerCount = 0; // live peers at that moment
    QString masterIp;  // the elected master's address; empty when none is known
    // The elected master's device id; empty when none is known.
    QString masterDeviceId;
};

// The local network between terminals (`StandaloneLanSync` until terminals
// find each other; the owner of the services makes it).
class LanSyncServiceInterface
{
public:
    virtual ~LanSyncServiceInterface() = default;
    // Once per process; keeps a failure to open the discovery socket inside.
    virtual QCoro::Task<> start(QString deviceId) = 0;
    virtual LanSyncStatus status() const = 0;
    virtual LanRole role() const = 0;
    // This terminal's id among its peers; empty before discovery has started.
    virtual QString deviceId() const = 0;
    // Hands the outgoing queue's next batch to the elected master and applies
    // its answer; true when that happened. A standalone terminal gets false,
    // the master itself true at once with nothing handed over. Never fails.
    virtual QCoro::Task<bool> syncViaLan() = 0;
    // The other terminals heard lately; none before discovery has started.
    virtual QList<LanPeer> peers() const { return {}; }
    // This terminal's IPv4 address on the local network; empty before
    // discovery has started.
    virtual QString localAddress() const { return {}; }
    // Calls `onChange` after every role event (a new role or a new master)
    // while `context` lives; a terminal on its own has none.
    virtual void onRoleChanged(QObject *context, std::function<void()> onChange)
    {
        Q_UNUSED(context);
        Q_UNUSED(onChange);
    }
};

// The program's local network (held by TerminalServices).
LanSyncServiceInterface &lanSyncProvider();

// Printing and peripherals.
enum class CashDrawerType { printerVia, serial };
struct CashDrawerConfig
{
    CashDrawerType type = CashDrawerType::printerVia;
    QString host;
    int port = 9100;
    QString serialPort;
};
class PeripheralsInterface
{
public:
    virtual ~PeripheralsInterface() = default;
    virtual void
    configurePrinter(const PrinterConfig &config) = 0; // ThermalPrinterService.configure
    virtual void configureDrawer(const CashDrawerConfig &config) = 0; // CashDrawerService.configure
    virtual QCoro::Task<> loadPrintJournal() = 0;                     // swallows its failures
    virtual QCoro::Task<> startWaiterPrinterDevice() = 0;             // swallows its failures
};

// Window mode and interface scale of the general settings.
enum class DisplayMode { fullscreen, window, maximized };
class DisplayInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<>
    initDisplay() = 0; // reads "display_mode"; store failures reach the caller
    // The window mode read by initDisplay (maximized before); the widget layer
    // puts the window in it (ui/app/WindowDisplay.h).
    virtual DisplayMode displayMode() const = 0;
    virtual QCoro::Task<> initUiScale() = 0; // reads the scales; store failures reach the caller
    virtual double uiFontScale() const = 0;  // 1 by default
    virtual double uiIconScale() const = 0;  // 1 by default
    // Each stores the value first (a scale clamped to 0.8-1.4), then announces it.
    virtual QCoro::Task<> setDisplayMode(DisplayMode mode) = 0;
    virtual QCoro::Task<> setUiFontScale(double scale) = 0;
    virtual QCoro::Task<> setUiIconScale(double scale) = 0;
signals:
    void uiFontScaleChanged(double scale);
    void uiIconScaleChanged(double scale);
    void displayModeChanged(DisplayMode mode);
};

// What the application frame, its start-up and the feature modules use of the
// terminal's other subsystems. The program's assembly (features/app,
// FrameAssembly) makes the implementations and hands this down; each user
// takes what it calls through its constructor. All of it outlives its users.
struct FrameServices
{
    SessionInterface &session;
    SyncServiceInterface &sync;
    PeripheralsInterface &peripherals;
    DisplayInterface &display;
    LowStockInterface &lowStock;
    // The selling-screen data a page or dialog is built over.
    SellingDataSource sellingData;
};
