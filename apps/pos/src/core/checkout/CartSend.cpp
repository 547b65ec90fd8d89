/*
 * Stores the cart as an order and sends the new lines to the kitchen. send admits one run at a
 * time and turns exceptions into an outcome. run checks the cart and the user, finds the order to
 * add to or creates one, and clears the cart once the lines are stored. After that, afterCommit
 * prints, and a printing problem only changes the outcome to savedNoPrinter. sendPaidCart skips
 * all of this and goes straight to printing, for an order it is given.
 */
#include "core/checkout/CartSend.h"

#include "platform/api/FriendlyErrors.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/orderprinting/KitchenSend.h"
#include "core/orders/OrderService.h"
#include "orders/OrderVocabulary.h"
#include "core/orders/RecentLocalPrints.h"
#include "platform/support/DiagnosticsLog.h"

#include <QLoggingCategory>
#include <QSet>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcCartSend, "velmora.checkout.send")

namespace {

// An attached order that can no longer take lines.
bool isClosed(const OrderEntity &order)
{
    // When the word gives no status, the empty optional equals none of the three, so the order
    // counts as open.
    const std::optional<OrderStatus> status = orderStatusFromWord(order.status());
    return status == OrderStatus::paid || status == OrderStatus::voided
            || status == OrderStatus::cancelled;
}

CartSendOutcome failedWith(const QString &message)
{
    return CartSendOutcome{CartSendOutcome::Kind::failed, {}, 0, message};
}

} // namespace

CartSend::CartSend(OrderService &orders, KitchenSend &kitchen, AppDatabase &db, CartNotifier &cart,
                   HardwareConfigService &hardware, PrintRoutingService &routing,
                   DiagnosticsLog &diagnostics, RecentLocalPrints &recentPrints)
    : m_orders(orders)
    , m_kitchen(kitchen)
    , m_db(db)
    , m_cart(cart)
    , m_hardware(hardware)
    , m_routing(routing)
    , m_diagnostics(diagnostics)
    , m_recentPrints(recentPrints)
{
}

double CartSend::serviceChargeOf(double subtotal, double percent)
{
    // A subtotal of 40 at 10 percent gives 4; a percentage of zero or less gives no charge.
    return percent > 0 ? subtotal * percent / 100.0 : 0.0;
}

QCoro::Task<CartSendOutcome> CartSend::send(AuthState auth, RestaurantSettings settings)
{
    // The event loop keeps running while run is suspended, so a second press can arrive. Without
    // this flag both would read the same cart and store its lines twice.
    if (m_sending)
        co_return CartSendOutcome{CartSendOutcome::Kind::busy, {}, 0, {}};
    m_sending = true;
    CartSendOutcome outcome;
    try {
        outcome = co_await run(std::move(auth), std::move(settings));
    } catch (const std::exception &error) {
        // Only reads before the commit point throw here: nothing was stored.
        qCWarning(lcCartSend) << "send failed:" << error.what();
        outcome = failedWith(friendlyMessageOf(error));
    }
    // Reached after a normal run and after a caught exception alike. A way out that skipped it
    // would leave later sends answering busy.
    m_sending = false;
    co_return outcome;
}

QCoro::Task<CartSendOutcome> CartSend::run(AuthState auth, RestaurantSettings settings)
{
    // A copy, so the checks, the stored lines and the line count speak of the same cart even if
    // m_cart changes during the waits below.
    const CartState cart = m_cart.state();
    if (cart.isEmpty())
        co_return CartSendOutcome{CartSendOutcome::Kind::nothingToSend, {}, 0, {}};
    if (!auth.isSignedIn())
        co_return CartSendOutcome{CartSendOutcome::Kind::notSignedIn, {}, 0, {}};
    if (!maySendOrders(auth))
        co_return CartSendOutcome{CartSendOutcome::Kind::notAllowed, {}, 0, {}};

    // Stays empty when a new order is to be created. An attached order goes before the table's
    // open one, and the table is only asked about for a dine-in cart that has one.
    std::optional<OrderEntity> target;
    if (cart.attachedOrderId) {
        const Result<std::optional<OrderEntity>> attached =
                co_await m_orders.getOrderById(*cart.attachedOrderId);
        if (!attached)
            co_return failedWith(attached.failure().message);
        // An order no longer found is treated like a closed one. The live cart is compared again
        // before detaching, because it may have been attached to another order during the wait.
        if (!attached.value() || isClosed(*attached.value())) {
            // The lines stay: the next press sends them by the ordinary rules.
            if (m_cart.state().attachedOrderId == cart.attachedOrderId)
                m_cart.clearAttached();
            co_return CartSendOutcome{CartSendOutcome::Kind::attachedOrderClosed, {}, 0, {}};
        }
        target = attached.value();
    } else if (orderTypeFromWord(cart.orderType) == OrderType::dineIn && cart.tableId) {
        const Result<std::optional<OrderEntity>> open =
                co_await m_orders.findOpenOrderForTable(*cart.tableId);
        if (!open)
            co_return failedWith(open.failure().message);
        target = open.value();
    }

    const int lineCount = int(cart.items.size());
    if (!target) {
        const QString userId = auth.userId.value_or(QString());
        const Result<OrderEntity> created = co_await m_orders.createOrder(
                cart, userId, auth.tenantId.value_or(QString()), userId,
                auth.userName.value_or(QString()),
                serviceChargeOf(cart.subtotal(), settings.serviceChargePercent));
        if (!created)
            co_return failedWith(created.failure().message);
        // Cleared once the order is stored and before printing, so pressing again after a printer
        // problem does not store the same lines a second time.
        m_cart.clear();
        co_return co_await afterCommit(created.value(), {}, true, lineCount, settings);
    }

    // The ids must be read before the new lines are added, as afterwards old and new could not be
    // told apart. With a and b stored and c added, only c is printed.
    QList<QString> earlier;
    for (const OrderItemEntity &line : co_await m_db.getOrderItems(target->id()))
        earlier << line.id();
    const Result<OrderEntity> added = co_await m_orders.addItemsToOrder(cart, *target);
    if (!added)
        co_return failedWith(added.failure().message);
    m_cart.clear();
    co_return co_await afterCommit(added.value(), earlier, false, lineCount, settings);
}

QCoro::Task<CartSendOutcome> CartSend::afterCommit(OrderEntity order, QList<QString> earlierLineIds,
                                                   bool created, int lineCount,
                                                   RestaurantSettings settings)
{
    // Takes the order's id before `order` is moved into printNewLines below.
    CartSendOutcome outcome{created ? CartSendOutcome::Kind::created : CartSendOutcome::Kind::added,
                            order.id(),
                            lineCount,
                            {}};
    if (!co_await printNewLines(std::move(order), std::move(earlierLineIds), std::move(settings)))
        outcome.kind = CartSendOutcome::Kind::savedNoPrinter;
    co_return outcome;
}

QCoro::Task<bool> CartSend::sendPaidCart(OrderEntity order, RestaurantSettings settings)
{
    // Without automatic tickets the order is not even put in preparation: the
    // payment closes it.
    if (!settings.autoPrintKot)
        co_return true;
    // With no earlier ids, each stored line of the order counts as new and is printed.
    co_return co_await printNewLines(std::move(order), {}, std::move(settings));
}

// Gives true only when the kitchen send succeeded, reported true, and nothing in the try block
// threw. The lines are read back from the database, not taken from the cart, so that they can be
// compared by their stored ids.
QCoro::Task<bool> CartSend::printNewLines(OrderEntity order, QList<QString> earlierLineIds,
                                          RestaurantSettings settings)
{
    // Before printing: the server's echo of these lines may come back while
    // the tickets are still printing.
    m_recentPrints.registerKot(order.id());
    bool allPrinted = true;
    std::optional<QString> problem;
    try {
        const QSet<QString> sentBefore(earlierLineIds.begin(), earlierLineIds.end());
        QList<OrderItemEntity> toPrint;
        for (const OrderItemEntity &line : co_await m_db.getOrderItems(order.id()))
            if (!sentBefore.contains(line.id()))
                toPrint << line;
        // Both waits must come before the send, which reads the state() of each configuration.
        co_await m_hardware.ready();
        co_await m_routing.ready();
        const Result<bool> printed = co_await m_kitchen.sendToKitchen(
                m_hardware.state(), toPrint, order, m_routing.state(), settings,
                settings.kotShowOrderRef);
        // A failed call is a problem that is logged and added to the diagnostics below; a plain
        // false only lowers the result.
        if (!printed)
            problem = printed.failure().message;
        else if (!printed.value())
            allPrinted = false; // the printers logged why
        // Read again because `order` dates from before printing and the server id may have been
        // stored since. The print is then registered under that id as well as the local one.
        const Result<std::optional<OrderEntity>> stored =
                co_await m_orders.getOrderById(order.id());
        if (stored && stored.value()) {
            const QString serverId = stored.value()->serverId().value_or(QString());
            if (!serverId.isEmpty())
                m_recentPrints.registerKot(serverId);
        }
    } catch (const std::exception &error) {
        // Caught here and not left to send, whose handler would report `failed` although the order
        // is already stored.
        problem = QString::fromUtf8(error.what());
    }
    if (problem) {
        qCWarning(lcCartSend) << "order" << order.id()
                              << "stored, kitchen send failed:" << *problem;
        m_diagnostics.add(QStringLiteral("printer"), QStringLiteral("error"),
                          QStringLiteral("Sifariş saxlanıldı, mətbəxə göndərilmədi"),
                          QStringLiteral("%1: %2").arg(order.id(), *problem));
        allPrinted = false;
    }
    co_return allPrinted;
}

} // namespace velmora::pos
