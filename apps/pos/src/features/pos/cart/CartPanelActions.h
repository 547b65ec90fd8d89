#pragma once

#include "features/payment/PaymentDialogDeps.h"
#include "features/tables/TablePickerServices.h"

#include <QWidget>

#include <functional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class AuthService;
class FeatureFlagsService;
class HardwareConfigService;
class LoyaltySettlement;
class OrderService;
class SellingScreenData;
class SettingsService;

// What the cart panel's Send, Payment and print-bill buttons do. Each gets
// the panel as its context (toasts and dialogs open over its window; nothing
// is shown once it is gone) and calls `finished` when its work has ended,
// whatever the outcome; the panel keeps that button disabled until then.
struct CartPanelActions
{
    using Action = std::function<void(QWidget *panel, std::function<void()> finished)>;
    Action send;
    Action pay;
    Action printBill;
};

// The program's services the cart's actions work with; they outlive the
// actions.
struct CheckoutServices
{
    // Who is signed in: Send is for staff who may send orders.
    AuthService &auth;
    // The restaurant's settings of the moment go with each Send and bill.
    SettingsService &settings;
    // The loyalty switches in force for a payment.
    FeatureFlagsService &featureFlags;
    // The printers the bill goes to.
    HardwareConfigService &hardware;
    // The orders the bill and the payment work on; reached at the press.
    std::function<OrderService &()> orders;
    // Settles the loyalty calls of a paid cart.
    LoyaltySettlement &loyaltySettlement;
    // What the payment dialog works with.
    PaymentServices payment;
    // The delivery details look customers and couriers up on the server.
    velmora::platform::ApiClient &api;
    // What the table picker of a Send without a table works with.
    TablePickerServices tables;
};

// The program's own actions over the order service, the payment dialog and
// the printers; the table picker lists the tables of `data`.
CartPanelActions liveCartPanelActions(SellingScreenData &data, CheckoutServices services);

} // namespace velmora::pos
