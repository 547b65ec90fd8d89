#pragma once

#include <QWidget>

#include <functional>

class ApiClient;
class LoyaltySettlement;
struct PaymentServices;
class SellingScreenData;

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

// The program's own actions over the order service, the payment dialog and
// the printers; the table picker lists the tables of `data`; a paid cart's
// loyalty calls are settled through `loyalty`; the payment dialog works with
// `payment`; the delivery details ask the server through `api`. All outlive
// the actions.
CartPanelActions liveCartPanelActions(SellingScreenData &data, LoyaltySettlement &loyalty,
                                      const PaymentServices &payment, ApiClient &api);
