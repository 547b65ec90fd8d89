// The terminal's resident memory after 1,000 orders of five lines taken
// through the order service (each stored with its sync entry, offline), with
// the open-orders list watched as the selling screen watches it. The bare
// baseline is the same process before the first order: the services made and
// the store open.
#include "../BenchPair.h"
#include "../BenchStart.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/cart/CartState.h"
#include "platform/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "core/orders/OpenOrdersFeed.h"
#include "core/orderprinting/OrderReceipts.h"
#include "core/orders/OrderService.h"
#include "core/checkout/SellingScreenData.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/SyncService.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <QCoroTask>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// The figure is also spelled out in the report's title, so a change here has to be made there too.
constexpr int kOrders = 1000;

// The only connection kind it names is "none", so the sync service is told there is no network
// while the orders are being stored.
class Offline : public NetworkMonitor
{
public:
    QCoro::Task<QStringList> activeKinds() override { co_return QStringList{"none"}; }
};

// The product numbers run from n to n + 4 and wrap at 40, so the five lines are always five
// different products: cart 38 holds prd_38, prd_39, prd_0, prd_1 and prd_2 at table tbl_salon_19.
// The carts depend on n alone, so every run stores the same orders.
CartState fiveLineCart(int n)
{
    CartState cart;
    for (int i = 0; i < 5; ++i) {
        CartItem line;
        line.product = CartProduct{.id = QStringLiteral("prd_%1").arg((n + i) % 40),
                                   .tenantId = "tnt_demo_0001",
                                   .categoryId = QStringLiteral("cat_hot"),
                                   .name = QStringLiteral("Məhsul %1").arg((n + i) % 40),
                                   .price = 4.5};
        cart.items << line;
    }
    // The tables run from 1 to 20, so over 1,000 orders each table is given 50 of them.
    cart.tableId = QStringLiteral("tbl_salon_%1").arg(1 + n % 20);
    return cart;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first, so it is destroyed last, after the services and the store below that work
    // under its application object.
    BenchStart::Process<QGuiApplication> process(
            argc, argv, {.ownHome = true, .serverUrl = "http://127.0.0.1:9/api/v1"});

    // Declared before the store, so the folder is removed only after the database object in it is
    // gone.
    QTemporaryDir dir;
    ApiClient api(QStringLiteral("http://127.0.0.1:9/api/v1"),
                  TerminalServices::current().secureStorage());
    Offline network;
    EventReporter events(api, TerminalServices::current().secureStorage());
    StaffCredentialsCache staff(api, TerminalServices::current().secureStorage());
    DiagnosticsLog diagnostics{TerminalServices::current().secureStorage()};
    AppDatabase db(dir.filePath(QStringLiteral("velmora.sqlite")));
    SyncService sync(db, api, TerminalServices::current().secureStorage(), network, events, staff,
                     diagnostics);
    QuietTones tones;
    OrderReceipts receipts(db, sync, tones, TerminalServices::current().printPeers());
    OrderService orders(db, sync, TerminalServices::current().apiClient(), receipts);
    SellingScreenData screen(db);
    // Held by reference, so the later reads of its state see the list as it stands then, not a
    // copy from before the orders.
    const auto &open = screen.openOrders();
    // Waits for the list's first result, so that loading it counts in the baseline and not as
    // growth caused by the orders. There is no deadline: the loop sleeps until events arrive.
    while (!open.state().hasData())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double before = BenchPair::residentMegabytes();

    for (int n = 0; n < kOrders; ++n) {
        // Each order is waited for before the next begins, so no two are in flight together. A
        // failed one ends the process, so a figure for fewer orders is not reported.
        if (!BenchPair::waitForValue(
                    orders.createOrder(fiveLineCart(n), "u", "tnt_demo_0001", "u", "U", 0)))
            qFatal("an order was not stored");
    }
    // The watched list catches up with the last commit.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Read while the services, the store and the watched list are all still alive, so what they
    // hold on to is counted.
    const double after = BenchPair::residentMegabytes();
    // The list's own size goes into the note, which shows how many orders it had caught up with
    // when the memory was read.
    BenchPair::report(QStringLiteral("RSS after 1,000 orders"), QStringLiteral("MB"), after, before,
                      QStringLiteral("bare: the same process before the first order; %1 open")
                              .arg(open.state().value.size()));
    return 0;
}
