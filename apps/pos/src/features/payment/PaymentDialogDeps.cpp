/*
 * Connects the payment dialog's inputs and actions to the running services. LivePaymentInputs
 * merges the change signals of several holders into one and builds a new snapshot whenever
 * current() is asked. paymentActionsOver wraps the services in callables, and
 * livePaymentDialogDeps joins both around one cart. The loyalty functions then swap the addPayment
 * callable for one that also passes loyalty, so they must run on actions that are already filled.
 * A shared `keep` pointer ties the cart's lifetime to whoever still holds the inputs or the
 * actions.
 */
#include "PaymentDialogDeps.h"

#include "PashaBankPaymentDialog.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/checkout/CartSend.h"
#include "platform/connectivity/Connectivity.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OrderService.h"
#include "core/checkout/SellingScreenData.h"
#include "core/payments/PaymentMethods.h"
#include "core/settings/SettingsService.h"

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

namespace {

// Follows the program's own holders and the given cart.
class LivePaymentInputs : public PaymentInputsSource
{
public:
    // The settings, connection, network and hardware getters are called here, so building this
    // object is what triggers their first use, not filling PaymentServices.
    LivePaymentInputs(std::shared_ptr<SellingScreenData> keep, CartNotifier &cart,
                      const PaymentServices &services)
        : m_keep(std::move(keep))
        , m_cart(cart)
        , m_methods(services.methods)
        , m_auth(services.auth)
        , m_settings(services.settings())
        , m_connection(services.connection())
        , m_network(services.network())
        , m_hardware(services.hardware())
    {
        // The signal carries no data: the listener calls current() again. Passing `this` as the
        // context ends the connections when this object goes.
        const auto notify = [this] { emit changed(); };
        connect(&m_auth, &AuthService::changed, this, notify);
        connect(&m_cart, &CartNotifier::changed, this, notify);
        connect(&m_settings, &SettingsService::changed, this, notify);
        // PaymentInputs holds no language, but a language change must still make the dialog
        // rebuild its texts.
        connect(&translationsProvider(), &TranslationsProvider::changed, this, notify);
        connect(&m_connection, &ConnectionStatusNotifier::changed, this, notify);
        connect(&m_methods, &Observable::changed, this, notify);
    }

    PaymentInputs current() const override
    {
        PaymentInputs inputs;
        inputs.auth = m_auth.state();
        inputs.cart = m_cart.state();
        inputs.settings = m_settings.state();
        inputs.connection = m_connection.state();
        // Only the codes are taken, in the order visible() gives them, so the list can be compared
        // and shown without the option objects.
        for (const PaymentMethodOption &method : m_methods.visible())
            inputs.methods << method.code;
        return inputs;
    }

    // Network and hardware are read at the moment of the question; a change in either does not
    // emit changed() here.
    bool networkUp() const override { return m_network.isOnline(); }
    HardwareConfig hardware() const override { return m_hardware.state(); }

private:
    // Keeps the object behind `m_cart` alive. It may be null, and then the owner of the cart must
    // outlive this source.
    std::shared_ptr<SellingScreenData> m_keep;
    CartNotifier &m_cart;
    PaymentMethodsService &m_methods;
    AuthService &m_auth;
    SettingsService &m_settings;
    ConnectionStatusNotifier &m_connection;
    ConnectivityWatcher &m_network;
    HardwareConfigService &m_hardware;
};

} // namespace

// The lambdas capture the services themselves by reference, never the `services` struct, so that
// struct may be gone once this returns.
PaymentActions paymentActionsOver(OrderService &orders, CartSend &kitchen, CartNotifier &cart,
                                  const PaymentServices &services, std::shared_ptr<const void> keep)
{
    // The order service outlives every payment; the cart and its Send live as
    // long as `keep` or as their owner says.
    PaymentActions actions;
    // The lambda is not a coroutine itself: it passes its arguments on and returns the service's
    // task.
    actions.createOrder = [&orders](CartState cart, QString cashierId, QString tenantId,
                                    QString waiterId, QString waiterName, double serviceCharge) {
        return orders.createOrder(std::move(cart), std::move(cashierId), std::move(tenantId),
                                  std::move(waiterId), std::move(waiterName), serviceCharge);
    };
    actions.applyOrderDiscount = [&orders](QString orderId, double amount) {
        return orders.applyOrderDiscount(std::move(orderId), amount);
    };
    // This version passes no loyalty; recordLoyaltyWithPayment replaces it when there is some to
    // record.
    actions.addPayment = [&orders](QString paymentId, QString method, QString orderId,
                                   std::optional<QString> reference, double amount) {
        return orders.addPayment(std::move(paymentId), std::move(method), std::move(orderId),
                                 std::move(reference), amount);
    };
    actions.queueTips = [&orders](QString clientId, OrderEntity order, QList<TipSplit> splits) {
        return orders.queueTips(std::move(clientId), std::move(order), std::move(splits));
    };
    // The captured `keep` makes each copy of this action hold the data that owns `kitchen`, even
    // after the dialog has closed.
    actions.sendToKitchen = [&kitchen, keep](OrderEntity order, RestaurantSettings settings) {
        return kitchen.sendPaidCart(std::move(order), std::move(settings));
    };
    // `paidInCash` and `online` are neighbouring bools, so swapping them would still compile; keep
    // this order equal to the signature in PaymentActions.
    actions.finalizePayment = [&orders](HardwareConfig hardware, bool paidInCash, bool online,
                                        OrderEntity order, bool printReceipt, double tipAmount,
                                        RestaurantSettings settings) {
        return orders.finalizePayment(std::move(hardware), paidInCash, online, std::move(order),
                                      printReceipt, tipAmount, std::move(settings));
    };
    actions.readOrder = [&orders](QString orderId) {
        return orders.getOrderById(std::move(orderId));
    };
    actions.clearCart = [&cart, keep] { cart.clear(); };
    // `&bank = services.bank` binds to the service and not to the struct around it. The bank
    // dialog's own deps are built anew at each call.
    actions.onlineBank =
            [&bank = services.bank](QWidget *context, QString orderId, QString orderNumber,
                                    QString tenantId, double amount,
                                    std::function<void(std::optional<PashaBankResult>)> done) {
                showPashaBankPaymentDialog(context, std::move(orderId), std::move(orderNumber),
                                           std::move(tenantId), amount, std::move(done),
                                           pashaBankDialogDepsOver(bank));
            };
    actions.staff = [&staff = services.staff] { return staff.list(); };
    return actions;
}

// weak_from_this().lock() gives null when `data` is not owned by a shared_ptr, where
// shared_from_this() would throw. In that case the caller has to keep `data` alive until the
// payment ends.
PaymentDialogDeps livePaymentDialogDeps(SellingScreenData &data, OrderService &orders,
                                        const PaymentServices &services)
{
    // Shared data (a session's) stays with the payment however late it ends.
    std::shared_ptr<SellingScreenData> keep = data.weak_from_this().lock();
    // Inputs and actions each get a copy of `keep`, so either one alone is enough to hold the
    // cart.
    return {std::make_shared<LivePaymentInputs>(keep, data.cart(), services),
            paymentActionsOver(orders, data.cartSend(), data.cart(), services, keep)};
}

// Overwrites addPayment, so a later call replaces the loyalty of an earlier one. `loyalty` is
// captured by value and need not outlive this call, while `orders` must outlive the action.
void recordLoyaltyWithPayment(PaymentActions &actions, OrderService &orders,
                              PaidCartLoyalty loyalty)
{
    actions.addPayment = [&orders, loyalty](QString paymentId, QString method, QString orderId,
                                            std::optional<QString> reference, double amount) {
        return orders.addPayment(std::move(paymentId), std::move(method), std::move(orderId),
                                 std::move(reference), amount, loyalty);
    };
}

// Takes only the customer id from `order`, which may therefore go away afterwards. An order
// without a customer gives an empty id.
void awardLoyaltyWithPayment(PaymentActions &actions, OrderService &orders,
                             const OrderEntity &order, LoyaltyFlags loyalty)
{
    recordLoyaltyWithPayment(actions, orders,
                             PaidCartLoyalty{order.customerId().value_or(QString()), 0, loyalty});
}

// The general deps come first because they set the plain addPayment; awarding before that would be
// overwritten. The other actions stay as livePaymentDialogDeps made them.
PaymentDialogDeps liveStoredOrderPaymentDeps(SellingScreenData &data, const OrderEntity &order,
                                             OrderService &orders, const PaymentServices &services,
                                             LoyaltyFlags loyalty)
{
    PaymentDialogDeps deps = livePaymentDialogDeps(data, orders, services);
    awardLoyaltyWithPayment(deps.actions, orders, order, loyalty);
    return deps;
}

} // namespace velmora::pos
