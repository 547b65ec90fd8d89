#pragma once

#include "CartPanelActions.h"

#include "core/auth/AuthState.h"
#include "core/loyalty/PaidCartLoyalty.h"
#include "core/database/tables/RestaurantTables.h"
#include "core/featureflags/FeatureFlags.h"
#include "orders/RestaurantSettings.h"

#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class CartNotifier;
class SellingScreenData;
class CartSend;
class HardwareConfigService;
class LoyaltySettlement;
class OrderService;

// The delivery details Send asks for when a delivery cart has no address: it
// writes what was saved into the cart and answers whether anything was saved.
class DeliveryDetailsStep
{
public:
    virtual ~DeliveryDetailsStep() = default;
    virtual void open(QWidget *context, std::function<void(bool saved)> done) = 0;
};

// The delivery details screen (customer, courier, fee, time) over `cart`, its
// pickers asking the server through `api`, as the step: the one the program's
// Send uses.
std::shared_ptr<DeliveryDetailsStep>
makeDeliveryDetailsScreenStep(CartNotifier &cart, velmora::platform::ApiClient &api);

// What the cart panel's actions read and call; `liveCheckoutDeps` wires the
// program's own, tests pass their own.
struct CheckoutDeps
{
    std::function<AuthState()> auth;
    std::function<velmora::orders::RestaurantSettings()> settings;
    std::function<LoyaltyFlags()> loyalty;
    CartNotifier *cart = nullptr;
    CartSend *send = nullptr;
    OrderService *orders = nullptr;
    HardwareConfigService *hardware = nullptr;
    LoyaltySettlement *loyaltySettlement = nullptr;
    // The table picker: the chosen table, or none when closed without one.
    std::function<void(QWidget *context,
                       std::function<void(std::optional<RestaurantTableEntity>)> done)>
            pickTable;
    // Shared with every Send under way, which may ask for it after the panel
    // that started it is gone.
    std::shared_ptr<DeliveryDetailsStep> deliveryDetails;
    // The payment dialog for the cart: true after a completed payment. The
    // payment that pays the order stores the loyalty calls `loyalty` owes with it.
    std::function<void(QWidget *context, PaidCartLoyalty loyalty,
                       std::function<void(std::optional<bool>)> done)>
            openPayment;
    // What owns `cart` and `send` when it is shared (a session's selling-screen
    // data): every Send under way holds it, so a panel dropped in the middle of
    // one, even after the sign-out, leaves the Send something to finish on.
    std::shared_ptr<const void> keep;
};

// The program's `services` and the cart of `data` with its Send, with the
// delivery-details step of the panel's actions.
CheckoutDeps liveCheckoutDeps(std::shared_ptr<DeliveryDetailsStep> deliveryDetails,
                              SellingScreenData &data, const CheckoutServices &services);
CartPanelActions cartPanelActions(CheckoutDeps deps);

} // namespace velmora::pos
