#pragma once

#include "core/auth/AuthState.h"
#include "core/cart/CartState.h"
#include "platform/connectivity/ConnectionStatusNotifier.h"
#include "core/database/tables/Orders.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/loyalty/PaidCartLoyalty.h"
#include "orders/TipSplit.h"
#include "core/payments/PashaBankPayment.h"
#include "platform/result/Result.h"
#include "orders/RestaurantSettings.h"
#include "core/staff/StaffRepository.h"

#include <QCoroTask>

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {
class ConnectivityWatcher;
}

class QWidget;

namespace velmora::pos {

class AuthService;
class CartNotifier;
class HardwareConfigService;
class PashaBankPaymentService;
class PaymentMethodsService;
class SellingScreenData;
class SettingsService;
class CartSend;
class OrderService;

// What the payment dialog shows and follows: it rebuilds on `changed`.
struct PaymentInputs
{
    AuthState auth;
    CartState cart;
    velmora::orders::RestaurantSettings settings;
    velmora::platform::ConnectionStatus connection = velmora::platform::ConnectionStatus::online;
    QStringList methods; // the visible payment method codes, in their order
};

class PaymentInputsSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual PaymentInputs current() const = 0;
    // Whether the system reports a network connection (for the receipt's fiscal wait).
    virtual bool networkUp() const = 0;
    virtual HardwareConfig hardware() const = 0;

signals:
    void changed();
};

// The work the dialog asks of the rest of the program, in the order of a
// payment. Each is a value-taking call, so the payment can run on after the
// dialog's widgets are gone.
struct PaymentActions
{
    std::function<QCoro::Task<velmora::platform::Result<OrderEntity>>(
            CartState cart, QString cashierId, QString tenantId, QString waiterId,
            QString waiterName, double serviceCharge)>
            createOrder;
    std::function<QCoro::Task<velmora::platform::Result<OrderEntity>>(QString orderId,
                                                                      double amount)>
            applyOrderDiscount;
    std::function<QCoro::Task<velmora::platform::Result<>>(
            QString paymentId, QString method, QString orderId, std::optional<QString> reference,
            double amount)>
            addPayment;
    std::function<QCoro::Task<velmora::platform::Result<>>(QString clientId, OrderEntity order,
                                                           QList<velmora::orders::TipSplit> splits)>
            queueTips;
    // The new order of a paid cart to the kitchen, as Send sends it; never fails.
    std::function<QCoro::Task<bool>(OrderEntity order,
                                    velmora::orders::RestaurantSettings settings)>
            sendToKitchen;
    std::function<QCoro::Task<velmora::platform::Result<>>(
            HardwareConfig hardware, bool paidInCash, bool online, OrderEntity order,
            bool printReceipt, double tipAmount, velmora::orders::RestaurantSettings settings)>
            finalizePayment;
    // The stored order with this local id, or none.
    std::function<QCoro::Task<velmora::platform::Result<std::optional<OrderEntity>>>(
            QString orderId)>
            readOrder;
    std::function<void()> clearCart;
    // The online bank payment's own dialog over the window of `context`.
    std::function<void(QWidget *context, QString orderId, QString orderNumber, QString tenantId,
                       double amount, std::function<void(std::optional<PashaBankResult>)> done)>
            onlineBank;
    // The tenant's staff for the tip recipients; a failure is an exception.
    std::function<QCoro::Task<QList<StaffMember>>()> staff;
};

// The program's services a payment works with besides the order service; all
// of them outlive every payment.
struct PaymentServices
{
    // The payment methods this terminal offers.
    PaymentMethodsService &methods;
    // The tip recipients.
    StaffRepository &staff;
    // The online bank payment.
    PashaBankPaymentService &bank;
    // What the dialog shows and follows besides the cart.
    AuthService &auth;
    // Made when the first dialog opens: their first use starts a read or a
    // watch.
    std::function<SettingsService &()> settings;
    std::function<velmora::platform::ConnectionStatusNotifier &()> connection;
    // Whether the system reports a network connection.
    std::function<velmora::platform::ConnectivityWatcher &()> network;
    // Where the receipt prints.
    std::function<HardwareConfigService &()> hardware;
};

struct PaymentDialogDeps
{
    std::shared_ptr<PaymentInputsSource> inputs;
    PaymentActions actions;
};

// The program's own: the cart of `data` and its Send, `orders`, and the
// sign-in, settings, connection status, payment methods, online bank dialog
// and staff list of `services`.
PaymentDialogDeps livePaymentDialogDeps(SellingScreenData &data, OrderService &orders,
                                        const PaymentServices &services);

// The payment work over these services, with the online bank dialog and staff
// list of `services`. `keep` (none: the caller's services outlive every
// payment) holds `kitchen` and `cart` for as long as the actions live, since a
// payment may run on after its dialog.
PaymentActions paymentActionsOver(OrderService &orders, CartSend &kitchen, CartNotifier &cart,
                                  const PaymentServices &services,
                                  std::shared_ptr<const void> keep = {});

// Makes the payment action of `actions` record, with the payment that pays
// the order, the loyalty calls `loyalty` owes (over `orders`).
void recordLoyaltyWithPayment(PaymentActions &actions, OrderService &orders,
                              PaidCartLoyalty loyalty);

// Makes the payment action of `actions` record, with the payment that makes
// the stored order `order` paid, the points the order earns its customer, as
// `loyalty` says (over `orders`). No points are spent: paying a stored order
// offers none to spend.
void awardLoyaltyWithPayment(PaymentActions &actions, OrderService &orders,
                             const OrderEntity &order, LoyaltyFlags loyalty);

// The program's own for paying the stored order `order`: as
// livePaymentDialogDeps, with the award of its customer as `loyalty` says.
PaymentDialogDeps liveStoredOrderPaymentDeps(SellingScreenData &data, const OrderEntity &order,
                                             OrderService &orders, const PaymentServices &services,
                                             LoyaltyFlags loyalty);

} // namespace velmora::pos
