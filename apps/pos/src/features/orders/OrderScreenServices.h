#pragma once

#include "core/loyalty/PaidCartLoyalty.h"
#include "features/payment/PaymentDialogDeps.h"

#include <functional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class ConnectionStatusNotifier;
}

namespace velmora::pos {

class AppDatabase;
class AppRouter;
class AuthService;
class HardwareConfigService;
class OrderCancellations;
class OrderService;
class PrintRoutingService;
class SettingsService;
class SyncService;
class WaiterDeleteLockNotifier;

// The program's services the open-tables board, the order history, the table
// sheet and the order detail work with; all of them outlive those screens and
// whatever they start.
struct OrderScreenServices
{
    OrderService &orders;
    // Deletes lines and voids orders with their chits.
    OrderCancellations &cancellations;
    // Where the reprints go.
    HardwareConfigService &hardware;
    PrintRoutingService &routing;
    // Whether waiters may delete; the deletion guard reads it.
    WaiterDeleteLockNotifier &deleteLock;
    // What paying a stored order works with.
    PaymentServices payment;
    // The tenant's loyalty switches of the moment (a payment's points award).
    std::function<LoyaltyFlags()> loyalty;
    // The stored orders, and the server's copies of them.
    AppDatabase &database;
    velmora::platform::ApiClient &api;
    // Who is signed in: the guards ask it, the sheets follow it.
    AuthService &auth;
    // Made at their first use, which starts their watch or read, or makes
    // the sync service's neighbours.
    std::function<velmora::platform::ConnectionStatusNotifier &()> connection;
    std::function<SyncService &()> sync;
    // The reprints print as the settings say.
    std::function<SettingsService &()> settings;
    // Leaves for the selling screen.
    AppRouter &router;
};

} // namespace velmora::pos
