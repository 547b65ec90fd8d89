#pragma once

#include "core/auth/AuthState.h"
#include "core/database/tables/Orders.h"
#include "orders/RestaurantSettings.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class DiagnosticsLog;
}

namespace velmora::pos {

class AppDatabase;
class CartNotifier;
class HardwareConfigService;
class KitchenSend;
class OrderService;
class PrintRoutingService;
class RecentLocalPrints;

// How one send of the cart ended; the screen turns it into its message.
struct CartSendOutcome
{
    enum class Kind {
        busy,                // another send of the cart is still running: nothing done
        nothingToSend,       // the cart has no lines
        notSignedIn,         // nothing done
        notAllowed,          // the role may not send: nothing done
        attachedOrderClosed, // the attached order is gone or closed: the cart was detached
        created,             // a new order was stored and sent
        added,               // the lines were added to an open order and sent
        savedNoPrinter,      // stored, the cart cleared, but a ticket did not print
        failed,              // nothing stored; the cart is as it was
    };
    Kind kind = Kind::failed;
    // The order that received the lines (created, added, savedNoPrinter).
    QString orderId;
    // The number of cart lines sent (not the sum of their quantities).
    int lineCount = 0;
    // Why it failed, in words for the cashier (failed).
    QString message;
};

// Turns the cart into a stored order, or into new lines of the order open on
// its table or attached to it, sends the new lines to the kitchen and empties
// the cart. The table and delivery questions are the screen's: by the time it
// calls `send`, the cart holds what they answered.
//
// Storing the lines (one transaction with their sync entry) is the commit
// point: a failure before it leaves nothing written and the cart as it was;
// from it on the cart is emptied whatever follows, so a second press never
// stores the same lines again. A printing failure, or a failure after the
// commit, is reported as `savedNoPrinter` with the cause in the diagnostics log.
class CartSend
{
public:
    CartSend(OrderService &orders, KitchenSend &kitchen, AppDatabase &db, CartNotifier &cart,
             HardwareConfigService &hardware, PrintRoutingService &routing,
             velmora::platform::DiagnosticsLog &diagnostics, RecentLocalPrints &recentPrints);
    CartSend(const CartSend &) = delete;
    CartSend &operator=(const CartSend &) = delete;

    // Never fails. A send asked for while one runs answers `busy` at once.
    QCoro::Task<CartSendOutcome> send(AuthState auth, velmora::orders::RestaurantSettings settings);
    bool isSending() const { return m_sending; }
    // The kitchen send its tickets go through.
    KitchenSend &kitchen() const { return m_kitchen; }

    // A cart paid at once, without Send, still has to be cooked: when automatic
    // kitchen tickets are on, the lines of its new order go to the kitchen as
    // Send sends them (call it before the payment is recorded, as the kitchen
    // send puts the order in preparation). Lines already sent are not printed
    // again. Never fails: false when a ticket did not print (logged).
    QCoro::Task<bool> sendPaidCart(OrderEntity order, velmora::orders::RestaurantSettings settings);

    // The service charge of a new order: the subtotal before discounts times
    // the percent, 0 when the percent is not above 0.
    static double serviceChargeOf(double subtotal, double percent);

private:
    QCoro::Task<CartSendOutcome> run(AuthState auth, velmora::orders::RestaurantSettings settings);
    QCoro::Task<CartSendOutcome> afterCommit(OrderEntity order, QList<QString> earlierLineIds,
                                             bool created, int lineCount,
                                             velmora::orders::RestaurantSettings settings);
    // Prints the order's lines but `earlierLineIds`; false when a ticket did not print.
    QCoro::Task<bool> printNewLines(OrderEntity order, QList<QString> earlierLineIds,
                                    velmora::orders::RestaurantSettings settings);

    OrderService &m_orders;
    KitchenSend &m_kitchen;
    AppDatabase &m_db;
    CartNotifier &m_cart;
    HardwareConfigService &m_hardware;
    PrintRoutingService &m_routing;
    velmora::platform::DiagnosticsLog &m_diagnostics;
    RecentLocalPrints &m_recentPrints;
    bool m_sending = false;
};

} // namespace velmora::pos
