/*
 * Puts the notification holder into a world the test controls and lets it fire realtime events by
 * hand. FakeListeners keeps the callbacks the holder registers, and its order(), added() and
 * deleted() call them directly. NotificationFixture builds the holder on stored routing and
 * hardware settings, a clock the test moves and four raw printers. Prints run as detached tasks,
 * so a test fires an event, calls settlePrints() and only then counts connections. The holder has
 * plain pointers to its services, so it is taken down before them, once no such task is running.
 */
#pragma once

#include "fixtures/WaiterPrintFixture.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/ThermalPrinterService.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/realtime/RealtimeListeners.h"
#include "core/orders/RecentLocalPrints.h"
#include "fixtures/ProgramServices.h"

#include <QDateTime>

#include <memory>

// The realtime client as the holder sees it: the test fires the callbacks.
class FakeListeners final : public velmora::pos::RealtimeListeners
{
public:
    // The handle is the list's own, so it is only good for the remove method of the same kind.
    Handle addOrderListener(OrderCallback callback) override { return orders.add(callback); }
    void removeOrderListener(Handle handle) override { orders.remove(handle); }
    Handle addItemsAddedListener(ItemsAddedCallback callback) override
    {
        return itemsAdded.add(callback);
    }
    void removeItemsAddedListener(Handle handle) override { itemsAdded.remove(handle); }
    Handle addItemDeletedListener(ItemDeletedCallback callback) override
    {
        return itemDeleted.add(callback);
    }
    void removeItemDeletedListener(Handle handle) override { itemDeleted.remove(handle); }
    Handle addLowStockListener(LowStockCallback callback) override
    {
        return lowStock.add(callback);
    }
    void removeLowStockListener(Handle handle) override { lowStock.remove(handle); }
    Handle addStatusListener(StatusCallback callback) override { return status.add(callback); }
    void removeStatusListener(Handle handle) override { status.remove(handle); }
    // The holder sees a live connection throughout; these tests do not cover a dropped one.
    bool isConnected() const override { return true; }

    void order(const velmora::pos::QrOrderNotification &record)
    {
        // Goes over a snapshot, so a callback may add or remove listeners without upsetting the
        // loop. The other two events do the same.
        for (const auto &callback : orders.snapshot())
            callback(record);
    }
    void added(const velmora::pos::ItemsAddedNotification &event)
    {
        for (const auto &callback : itemsAdded.snapshot())
            callback(event);
    }
    void deleted(const velmora::pos::ItemDeletedNotification &event)
    {
        for (const auto &callback : itemDeleted.snapshot())
            callback(event);
    }

    // The lists are public so that a test can check they are empty once the holder is gone.
    velmora::pos::ListenerList<const velmora::pos::QrOrderNotification &> orders;
    velmora::pos::ListenerList<const velmora::pos::ItemsAddedNotification &> itemsAdded;
    velmora::pos::ListenerList<const velmora::pos::ItemDeletedNotification &> itemDeleted;
    // No method here fires low stock or status callbacks; they are only registered and removed.
    velmora::pos::ListenerList<const velmora::pos::LowStockNotification &> lowStock;
    velmora::pos::ListenerList<> status;
};

// The notification holder over the waiter-printing world (demo catalog, the
// server's copy of the order on the fake back end, four raw printers): the
// print routing and hardware configuration as the test sets them, the
// restaurant settings and who prints unassigned events as the test says, the
// socket's callbacks fired by hand and the tones recorded.
class NotificationFixture : public WaiterPrintFixture
{
protected:
    void SetUp() override
    {
        // The printer, orders and diagnostics that makeNotifier() hands on belong to the base and
        // have to exist first.
        WaiterPrintFixture::SetUp();
        makeNotifier();
    }
    void TearDown() override
    {
        dropNotifier();
        WaiterPrintFixture::TearDown();
    }

    // Everything anew, the holder included.
    void freshNotifier()
    {
        // The holder goes before fresh() replaces what it points to. Printer counts start over as
        // well, and the back end needs its order reply set again with answerOrder().
        dropNotifier();
        fresh();
        makeNotifier();
    }

    // Builds the services, gives them the default configuration and then creates the holder over
    // them. Routing or hardware a test wants otherwise has to be set after this call, since it
    // writes the defaults again.
    void makeNotifier()
    {
        routingService =
                std::make_unique<velmora::pos::PrintRoutingService>(programSecureStorage());
        hardwareService = std::make_unique<velmora::pos::HardwareConfigService>(
                programSecureStorage(), thermal, printLayout, drawer);
        // Both services finish loading before the test's configuration is written over what they
        // loaded.
        waitOrThrow(routingService->ready());
        waitOrThrow(hardwareService->ready());
        setRouting(routing(QStringLiteral("kitchen")));
        setHardware(hardware());
        velmora::pos::NotificationNotifier::Deps deps;
        deps.listeners = &listeners;
        deps.printer = printer.get();
        deps.orders = orders.get();
        deps.routing = routingService.get();
        deps.hardware = hardwareService.get();
        deps.diagnostics = diagnostics.get();
        // The clock is asked through the lambda, so moving now forward ages the prints already
        // registered.
        recentPrints = std::make_unique<velmora::pos::RecentLocalPrints>([this] { return now; });
        deps.recentPrints = recentPrints.get();
        deps.tones = &tones;
        // Settings and situation are also fetched through lambdas. A test can assign the members
        // in mid-run and the same holder works by the new values.
        deps.settings = [this] { return settings; };
        deps.situation = [this] { return situation; };
        notifier = std::make_unique<velmora::pos::NotificationNotifier>(std::move(deps));
        // The record starts empty, so tones counted in a test come from its own events.
        tones.played.clear();
    }
    void dropNotifier()
    {
        // A print still running may use the holder and its services, so nothing is freed until the
        // detached tasks are done, with a limit of 20 s.
        settle([] { return velmora::platform::detachedTasksRunning() == 0; }, 20000);
        // The holder goes first because its Deps point at the three objects freed after it.
        notifier.reset();
        recentPrints.reset();
        hardwareService.reset();
        routingService.reset();
    }

    void setRouting(const velmora::pos::PrintRoutingConfig &config)
    {
        // Awaited, so the next event fired by the test already meets the new routing.
        EXPECT_TRUE(waitOrThrow(routingService->update(config)));
    }
    void setHardware(const velmora::pos::HardwareConfig &config)
    {
        EXPECT_TRUE(waitOrThrow(hardwareService->update(config)));
    }

    // Lets every print started without being awaited end.
    void settlePrints()
    {
        settle([] { return velmora::platform::detachedTasksRunning() == 0; }, 20000);
    }

    // With the defaults this is an order that gets printed: source WAITER, kind order. Each call
    // gives the same id, so firing it twice stands for the same order arriving again.
    static velmora::pos::QrOrderNotification
    waiterOrder(const QString &id = kOrderId, const QString &kind = QStringLiteral("order"),
                const QString &source = QStringLiteral("WAITER"))
    {
        velmora::pos::QrOrderNotification record;
        record.id = id;
        record.orderNumber = QStringLiteral("42");
        record.source = source;
        record.kind = kind;
        record.receivedAt = QDateTime(QDate(2025, 3, 7), QTime(14, 5));
        record.items = {{QStringLiteral("Çay"), 2}};
        record.tableNumber = QStringLiteral("5");
        record.waiterName = QStringLiteral("Orxan");
        record.totalAmount = 5;
        return record;
    }

    // Counts connections to the printers, not lines or slips. Call settlePrints() first, or a
    // print still on its way is missed.
    int printedCount() const
    {
        return mainPrinter->connectionCount() + kitchenPrinter->connectionCount()
                + barPrinter->connectionCount() + grillPrinter->connectionCount();
    }

    // The printer lines of the fixture's diagnostics, oldest first.
    QStringList printerNotes() const { return diagnosticsTexts(); }

    velmora::printing::PrintLayoutHolder printLayout;
    // Built from printLayout, which therefore has to stay declared above it: members are
    // initialised in the order of declaration.
    velmora::printing::ThermalPrinterService thermal{printLayout};
    velmora::pos::CashDrawerService drawer;
    std::unique_ptr<velmora::pos::PrintRoutingService> routingService;
    std::unique_ptr<velmora::pos::HardwareConfigService> hardwareService;
    FakeListeners listeners;
    velmora::orders::RestaurantSettings settings;
    velmora::pos::WaiterPrintSituation situation; // standalone, nothing chosen
    // Stands still until a test moves it, so the 60 s limits can be tried without waiting.
    QDateTime now = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9), Qt::UTC);
    std::unique_ptr<velmora::pos::RecentLocalPrints> recentPrints;
    // Declared last and so destroyed first, ahead of the objects it points to.
    std::unique_ptr<velmora::pos::NotificationNotifier> notifier;
};
