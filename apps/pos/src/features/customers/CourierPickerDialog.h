#pragma once

#include "core/customers/DeliveryRecords.h"

#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

class QWidget;

namespace velmora::pos {

// The courier picker: a bottom sheet over the delivery details that lists the
// restaurant's couriers from the server each time it opens (a restaurant
// without any opens on the add form) and adds one inline, picked at once.
// Nothing is kept on the terminal. A reply after closing changes nothing (a
// courier created that way stays on the server). `done` gets the pick, or none
// when dismissed, while `context` lives.
void showCourierPicker(QWidget *context, velmora::platform::ApiClient &api,
                       std::function<void(std::optional<PickedCourier>)> done);

// A vehicle type's text: the four known ones translated, any other unchanged.
QString courierVehicleLabel(const QString &vehicleType);

} // namespace velmora::pos
