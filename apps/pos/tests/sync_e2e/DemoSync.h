/*
 * Wires a store file, an API client and the services around them into a working sync service, and
 * writes orders in the shape that service pushes. The constructor puts the access token in the
 * in-memory secure store before it builds the service. Tests then steer the terminal through the
 * public members, switching the fake network and calling the service directly. writeOrder() works
 * in a transaction the caller opens, so the caller decides when the order and its queue entry are
 * committed. The destructor pumps the event loop until background work has ended, and so needs a
 * live QCoreApplication.
 */
#pragma once

#include "FakeNetworkMonitor.h"
#include "DemoBackendProcess.h"
#include "TaskWait.h"

#include "core/api/ApiClient.h"
#include "core/async/Detached.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "core/storage/AppSecureStorage.h"
#include "core/storage/SecureStoreKeys.h"
#include "core/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/SyncService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUuid>

#include <QCoroTask>

#include <memory>

// A sync service of the terminal's library on a store file, signed in to a
// running demo back end with the test program's (in-memory) secure store.
class DemoSync
{
public:
    DemoSync(const QString &baseUrl, const QString &accessToken, const QString &storePath,
             SyncService::Options options = {})
        : api(baseUrl)
        , db(storePath)
        , events(api)
        , staff(api, AppSecureStorage::instance())
    {
        // Has to run before the token is written, or the token would go to whichever backend was
        // active until then.
        AppSecureStorage::useInMemoryBackendForTests();
        QCoro::waitFor(
                AppSecureStorage::instance().write(SecureStoreKeys::kAccessToken, accessToken));
        service = std::make_unique<SyncService>(db, api, AppSecureStorage::instance(), network,
                                                events, staff, diagnostics, std::move(options));
    }
    ~DemoSync()
    {
        // Dispose comes first, then the wait, then the release. The result of settle() is not
        // looked at, so after 30 seconds teardown goes on even if something is still running.
        service->dispose();
        // Sync error reports run on detached; they must end before the client goes.
        settle(
                [this] {
                    return !service->isBusy() && !staff.isRefreshing()
                            && detachedTasksRunning() == 0;
                },
                30000);
        service.reset();
    }

    // Pumps the event loop in slices of at most 10 ms until `done` holds or `ms` has passed.
    // Coroutines resume on this thread, so sleeping here instead would keep them from finishing.
    template<typename Predicate>
    static bool settle(Predicate done, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Asked once more, so a condition met during the last slice still counts as success.
        return done();
    }

    // Tests change its `kinds` after construction, {"none"} for offline and {"ethernet"} for
    // online. The service is built from the members here, so it is declared last.
    FakeNetworkMonitor network;
    ApiClient api;
    AppDatabase db;
    EventReporter events;
    StaffCredentialsCache staff;
    DiagnosticsLog diagnostics{AppSecureStorage::instance()};
    std::unique_ptr<SyncService> service;
};

inline QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// One order with its lines and its "order"/"create" entry, in the caller's
// transaction, as the order service writes them; every line carries `notes`
// when given. Gives the order's id.
inline QString writeOrder(Session &s, const AppDatabase &db, const SyncService &sync,
                          const QString &orderId, int lines, const QString &notes = {})
{
    db.orders().insert(s,
                       OrdersCompanion::insert(
                               orderId, QStringLiteral("tnt_demo_0001"), QStringLiteral("DINE_IN"),
                               {.subtotal = 5.0 * lines, .totalAmount = 5.0 * lines}));
    SyncJson::List items;
    for (int i = 0; i < lines; ++i) {
        // One id serves as the row's key and as its clientItemId, in the store and in the payload
        // alike, so a line can be matched on both sides.
        const QString lineId = newUuid();
        db.orderItems().insert(s,
                               OrderItemsCompanion::insert(
                                       lineId, orderId, QStringLiteral("p-%1").arg(i),
                                       QStringLiteral("Çay"), 1, 5, 5, {.clientItemId = lineId}));
        items.add(SyncJson()
                          .text(QStringLiteral("clientItemId"), lineId)
                          .text(QStringLiteral("productId"), QStringLiteral("p-%1").arg(i))
                          .amount(QStringLiteral("quantity"), 1)
                          .amount(QStringLiteral("discountPercent"), 0)
                          .list(QStringLiteral("modifiers"), SyncJson::List())
                          .nullableText(QStringLiteral("notes"),
                                        notes.isEmpty() ? std::nullopt
                                                        : std::optional<QString>(notes)));
    }
    SyncJson payload;
    payload.text(QStringLiteral("orderType"), QStringLiteral("DINE_IN"))
            .nullableText(QStringLiteral("tableId"), std::nullopt)
            .nullableText(QStringLiteral("customerId"), std::nullopt)
            .integer(QStringLiteral("guestCount"), 1)
            .amount(QStringLiteral("subtotal"), 5.0 * lines)
            .amount(QStringLiteral("totalAmount"), 5.0 * lines)
            .nullableText(QStringLiteral("notes"), std::nullopt)
            .list(QStringLiteral("items"), items);
    // Queued through the same session as the rows above: a rollback drops the order together with
    // its entry, and a commit keeps both.
    sync.enqueueIn(s, orderId, SyncEntity::order, SyncOperation::create, payload);
    return orderId;
}
