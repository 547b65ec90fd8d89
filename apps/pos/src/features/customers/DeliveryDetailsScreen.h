#pragma once

#include "core/customers/DeliveryRecords.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

class QWidget;

namespace velmora::pos {

class CartNotifier;

// What the delivery details screen works over; `live(cart, api)` gives the
// program's, over that cart and that server client.
struct DeliveryDetailsSources
{
    CartNotifier *cart = nullptr;
    velmora::platform::ApiClient *api = nullptr;
    std::function<void(QWidget *context, std::function<void(std::optional<PickedCustomer>)>)>
            pickCustomer;
    std::function<void(QWidget *context, std::function<void(std::optional<PickedCourier>)>)>
            pickCourier;
    std::function<QDateTime()> now;

    static DeliveryDetailsSources live(CartNotifier &cart, velmora::platform::ApiClient &api);
};

// The delivery details, a full-window dialog that completes a delivery order
// before it goes to the kitchen: customer, phone, address (with the
// customer's saved addresses as chips), courier, fee, ETA and a note. It reads
// and writes the cart only: a customer or courier picked is written at once
// (closing without saving keeps them); saving checks the form
// (`deliveryDetailsToSave`) and writes the rest, or shows why not. The phone
// and address fields take the customer's stored ones only while empty, so
// what the cart held or the cashier typed wins. `done` gets true after a save,
// false when closed otherwise, while `context` lives.
void showDeliveryDetailsScreen(QWidget *context, DeliveryDetailsSources sources,
                               std::function<void(bool saved)> done);

// A saved address on its chip: "label: address", the address cut to 40
// characters and "..." when longer.
QString savedAddressChipText(const QJsonObject &entry);

} // namespace velmora::pos
