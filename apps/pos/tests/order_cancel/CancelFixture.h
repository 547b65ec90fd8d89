/*
 * Gives tests a cancellations service built over the base fixture's database, back end and
 * printers, with its own routing and hardware settings. Set-up makes the services but stores no
 * order, so a case calls storeOrder() first, then remove() or the service itself, and afterwards
 * reads the stored rows, the recorded requests and the printer connections. Work can go on in
 * detached tasks after a call returns, so both remove() and the teardown wait for those to end.
 * The services refer to one another, which fixes the order they are built and dropped in.
 */
#pragma once

#include "fixtures/WaiterPrintFixture.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/ThermalPrinterService.h"
#include "core/orders/OrderCancellations.h"
#include "core/orders/RecentLocalPrints.h"
#include "fixtures/ProgramServices.h"

#include <memory>

// Taking back lines and orders over the waiter-printing world: a stored order
// "loc_1" (the server's "ord_1") with a sent hot dish (10.00, grill and main
// kitchen) and a drink not sent yet (2.00), the fake back end answering as
// each case sets it, and the cancellations service over the fixture's store.
class CancelFixture : public WaiterPrintFixture
{
protected:
    static inline const QString kLocal = QStringLiteral("loc_1");
    // Holds the server's order id, although deletions are asked for with the local id in kLocal; a
    // request on this path shows the one was turned into the other.
    static inline const QString kDeletePath = QStringLiteral("/api/v1/orders/ord_1/items/");

    void SetUp() override
    {
        WaiterPrintFixture::SetUp();
        makeCancellations();
    }
    void TearDown() override
    {
        // Before the base teardown, because the service works on the store and back end that the
        // base owns.
        dropCancellations();
        WaiterPrintFixture::TearDown();
    }

    // For a test that runs several cases in one body. The service is dropped before the base
    // renews its world and made again after, so it never refers to the old one. `restaurant` and
    // `chitsReported` are not reset here.
    void freshWorld()
    {
        dropCancellations();
        fresh();
        makeCancellations();
    }

    void makeCancellations()
    {
        routingService =
                std::make_unique<velmora::pos::PrintRoutingService>(programSecureStorage());
        hardwareService = std::make_unique<velmora::pos::HardwareConfigService>(
                programSecureStorage(), thermal, printLayout, drawer);
        // Both services must have finished loading before they are updated with the test's
        // settings.
        waitOrThrow(routingService->ready());
        waitOrThrow(hardwareService->ready());
        EXPECT_TRUE(waitOrThrow(routingService->update(routing(QStringLiteral("kitchen")))));
        EXPECT_TRUE(waitOrThrow(hardwareService->update(hardware())));
        recentPrints = std::make_unique<velmora::pos::RecentLocalPrints>();
        // The callback reads `restaurant` each time it is asked, so a case can change the settings
        // after set-up and needs no new service.
        cancellations = std::make_unique<velmora::pos::OrderCancellations>(
                *db, *api, *orders, *service, *hardwareService, *routingService, *recentPrints,
                [this] { return restaurant; });
    }
    void dropCancellations()
    {
        // Detached tasks may still be using the services, so they get up to 20 seconds to end
        // before anything is destroyed.
        settle([] { return velmora::platform::detachedTasksRunning() == 0; }, 20000);
        // First to go, as it was built over the two services below.
        cancellations.reset();
        hardwareService.reset();
        routingService.reset();
    }

    // The order as the cases start: `paid` already taken, in `status`.
    void storeOrder(double paid = 0, const QString &status = QStringLiteral("SERVED"))
    {
        // One transaction stores the order with both its lines. The lines add up to the total, 10
        // + 2 = 12, and `paid` leaves that total as it is.
        waitOrThrow(db->transaction([&](velmora::pos::Session &s) {
            db->orders().insert(
                    s,
                    velmora::pos::OrdersCompanion::insert(kLocal, QStringLiteral("tnt_demo_0001"),
                                                          QStringLiteral("DINE_IN"),
                                                          {.serverId = kOrderId,
                                                           .orderNumber = QStringLiteral("42"),
                                                           .status = status,
                                                           .tableId = QStringLiteral("tbl_salon_1"),
                                                           .subtotal = 12.0,
                                                           .totalAmount = 12.0,
                                                           .paidAmount = paid}));
            db->orderItems().insert(s,
                                    velmora::pos::OrderItemsCompanion::insert(
                                            QStringLiteral("line_plov"), kLocal,
                                            QStringLiteral("prd_plov"), QStringLiteral("Şah plov"),
                                            1, 10, 10,
                                            {.clientItemId = QStringLiteral("ci_plov"),
                                             .status = QStringLiteral("SENT"),
                                             .sentAt = QDateTime::currentDateTimeUtc()}));
            // No status or sent time is given, and that is what sets this line apart from the sent
            // dish.
            db->orderItems().insert(s,
                                    velmora::pos::OrderItemsCompanion::insert(
                                            QStringLiteral("line_tea"), kLocal,
                                            QStringLiteral("prd_tea"), QStringLiteral("Çay"), 1, 2,
                                            2, {.clientItemId = QStringLiteral("ci_tea")}));
        }));
    }

    // The tenant is the stored order's own, so only the role differs between members.
    static velmora::pos::AuthState member(const QString &role = QStringLiteral("CASHIER"))
    {
        velmora::pos::AuthState auth;
        auth.status = velmora::pos::AuthStatus::authenticated;
        auth.tenantId = QStringLiteral("tnt_demo_0001");
        auth.userId = QStringLiteral("usr_1");
        auth.userName = QStringLiteral("Leyla");
        auth.role = role;
        return auth;
    }

    velmora::pos::OrderCancellations::Outcome
    remove(const QString &lineId, const QString &role = QStringLiteral("CASHIER"))
    {
        // The second argument counts the reported chits, which lets a case tell a chit reported by
        // the service from a connection seen by a printer.
        velmora::pos::OrderCancellations::Outcome outcome = waitOrThrow(cancellations->deleteLine(
                {kLocal, lineId, QStringLiteral("Səhvən əlavə edildi"), member(role)},
                [this] { ++chitsReported; }));
        // The outcome can be there before the detached work is done; without this wait, checks on
        // printers and requests could run too early.
        settle([] { return velmora::platform::detachedTasksRunning() == 0; }, 20000);
        return outcome;
    }

    QStringList lineIds()
    {
        QStringList ids;
        for (const velmora::pos::OrderItemEntity &line : waitOrThrow(db->getOrderItems(kLocal)))
            ids << line.id();
        return ids;
    }
    velmora::pos::OrderEntity stored()
    {
        // The order must be in the store, since the result is dereferenced without a look.
        return *waitOrThrow(
                db->orders().getSingleOrNull(db->orders().col(QStringLiteral("id")).eq(kLocal)));
    }
    QList<velmora::pos::OrderItemDeletion> logRows()
    {
        // An empty query sets no condition, so the log rows of all orders come back.
        return waitOrThrow(db->orderItemDeletions().select(velmora::pos::Query{}));
    }
    int chitConnections() const
    {
        // Summed over the four printers, so a chit that went to an unexpected one still counts.
        return mainPrinter->connectionCount() + kitchenPrinter->connectionCount()
                + barPrinter->connectionCount() + grillPrinter->connectionCount();
    }
    QList<RecordedRequest> deletes() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : backend.requests())
            if (request.method == "DELETE")
                found << request;
        return found;
    }

    velmora::printing::PrintLayoutHolder printLayout;
    // Takes the layout holder declared just above, which has to be constructed before it and
    // outlive it.
    velmora::printing::ThermalPrinterService thermal{printLayout};
    velmora::pos::CashDrawerService drawer;
    std::unique_ptr<velmora::pos::PrintRoutingService> routingService;
    std::unique_ptr<velmora::pos::HardwareConfigService> hardwareService;
    std::unique_ptr<velmora::pos::RecentLocalPrints> recentPrints;
    std::unique_ptr<velmora::pos::OrderCancellations> cancellations;
    velmora::orders::RestaurantSettings restaurant;
    // Adds up over all remove() calls of a test; compare it with its earlier value when there are
    // several.
    int chitsReported = 0;
};
