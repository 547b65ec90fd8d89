#pragma once

#include "core/customers/DeliveryRecords.h"
#include "features/customers/SearchDebounce.h"

#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

class QWidget;

namespace velmora::pos {

// The delivery customer picker: a bottom sheet over the delivery details that
// searches the restaurant's customers on the server (350 ms after the last key;
// the reply of a superseded search is dropped, so the list always belongs to
// the latest text) and adds one inline, with company, address and landmark,
// created on the server at once and picked. It neither reads nor writes the
// local store. `done` gets the pick, or none when dismissed, while `context`
// lives. `debounce` none: a 350 ms timer.
void showDeliveryCustomerPicker(QWidget *context, velmora::platform::ApiClient &api,
                                std::function<void(std::optional<PickedCustomer>)> done,
                                std::function<std::unique_ptr<SearchDebounce>()> debounce = {});

} // namespace velmora::pos
