/*
 * Supplies the payment modal's inputs and actions from services reached through global accessors.
 * LivePaymentInputs turns the change signals of several holders into one, and its listener then
 * reads a new snapshot through current(). livePaymentModalDeps pairs such a source with lambdas
 * that look up their service only when called. The lambdas capture nothing, so the actions can be
 * copied or outlive the modal without holding on to its objects.
 */
#include "PaymentModalDeps.h"

#include "PashaBankPaymentDialog.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/connectivity/Connectivity.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/i18n/TranslationsProvider.h"
#include "core/orders/OrderService.h"
#include "core/payments/PaymentMethods.h"
#include "core/settings/SettingsService.h"

namespace {

// Follows the program's own holders.
class LivePaymentInputs : public PaymentInputsSource
{
public:
    // Calls the accessors of the holders it follows, so those must be usable before the first
    // source is made.
    LivePaymentInputs()
    {
        // One lambda serves all the connections, and the listener cannot tell which holder
        // changed. With `this` as the context, they end together with this object.
        const auto notify = [this] { emit changed(); };
        connect(&authProvider(), &AuthService::changed, this, notify);
        connect(&CartNotifier::instance(), &CartNotifier::changed, this, notify);
        connect(&settingsProvider(), &SettingsService::changed, this, notify);
        // The snapshot has no language field; this connection exists so that texts are rebuilt
        // when the language changes.
        connect(&translationsProvider(), &TranslationsProvider::changed, this, notify);
        connect(&connectionStatusProvider(), &ConnectionStatusNotifier::changed, this, notify);
        // The signal is declared in the Observable base, so the connection names that class and
        // not the service.
        connect(&PaymentMethodsService::instance(), &Observable::changed, this, notify);
    }

    // Reads the holders again at each call and keeps nothing between calls. A snapshot taken
    // earlier does not follow later changes, so take a new one after changed().
    PaymentInputs current() const override
    {
        PaymentInputs inputs;
        inputs.auth = authProvider().state();
        inputs.cart = CartNotifier::instance().state();
        inputs.settings = settingsProvider().state();
        inputs.connection = connectionStatusProvider().state();
        for (const PaymentMethodOption &method : PaymentMethodsService::instance().visible())
            inputs.methods << method.code;
        return inputs;
    }

    // Neither the network state nor the hardware config is connected to changed(), so ask for them
    // when they are needed rather than waiting for a signal.
    bool networkUp() const override { return isOnlineProvider().isOnline(); }
    HardwareConfig hardware() const override { return hardwareConfigProvider().state(); }
};

} // namespace

// Each call makes a separate input source with its own connections, while the actions of all
// callers reach the same services.
PaymentModalDeps livePaymentModalDeps()
{
    PaymentActions actions;
    // Passes its arguments on in the service's own order, which differs from the usual id-first
    // habit: cart, cashier, tenant, then waiter. Four of them are QString, so a mix-up would still
    // compile.
    actions.createOrder = [](CartState cart, QString cashierId, QString tenantId, QString waiterId,
                             QString waiterName, double serviceCharge) {
        return OrderService::instance().createOrder(std::move(cart), std::move(cashierId),
                                                    std::move(tenantId), std::move(waiterId),
                                                    std::move(waiterName), serviceCharge);
    };
    actions.applyOrderDiscount = [](QString orderId, double amount) {
        return OrderService::instance().applyOrderDiscount(std::move(orderId), amount);
    };
    actions.addPayment = [](QString paymentId, QString method, QString orderId,
                            std::optional<QString> reference, double amount) {
        return OrderService::instance().addPayment(std::move(paymentId), std::move(method),
                                                   std::move(orderId), std::move(reference),
                                                   amount);
    };
    actions.queueTips = [](QString clientId, OrderEntity order, QList<TipSplit> splits) {
        return OrderService::instance().queueTips(std::move(clientId), std::move(order),
                                                  std::move(splits));
    };
    // `paidInCash` and `online` sit side by side as bools; keep their order in step with the
    // service, since the compiler cannot notice a swap.
    actions.finalizePayment = [](HardwareConfig hardware, bool paidInCash, bool online,
                                 OrderEntity order, bool printReceipt, double tipAmount,
                                 RestaurantSettings settings) {
        return OrderService::instance().finalizePayment(std::move(hardware), paidInCash, online,
                                                        std::move(order), printReceipt, tipAmount,
                                                        std::move(settings));
    };
    actions.readOrder = [](QString orderId) {
        return OrderService::instance().getOrderById(std::move(orderId));
    };
    actions.clearCart = [] { CartNotifier::instance().clear(); };
    // Returns nothing: the outcome arrives through `done`, which is moved into the bank dialog and
    // may carry no result.
    actions.onlineBank = [](QWidget *context, QString orderId, QString orderNumber,
                            QString tenantId, double amount,
                            std::function<void(std::optional<PashaBankResult>)> done) {
        showPashaBankPaymentDialog(context, std::move(orderId), std::move(orderNumber),
                                   std::move(tenantId), amount, std::move(done));
    };
    actions.staff = [] { return StaffRepository::instance().list(); };
    return {std::make_shared<LivePaymentInputs>(), std::move(actions)};
}
