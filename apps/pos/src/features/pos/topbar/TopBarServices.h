#pragma once

#include "features/tables/TablePickerServices.h"

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class ConnectionStatusNotifier;
}
namespace velmora::platform {
class UpdateInstallerService;
}
namespace velmora::platform {
class UpdateNotifier;
}

namespace velmora::pos {

class SyncStatusSource;

// The program's services the top bar's update button, connection icon and
// notification panel work with; they outlive the bar.
struct TopBarServices
{
    // The newer version the update button offers, and its download and the
    // hand-over to its installer.
    velmora::platform::UpdateNotifier &updates;
    velmora::platform::UpdateInstallerService &installer;
    // The server state and the operations still waiting to be sent.
    velmora::platform::ConnectionStatusNotifier &connection;
    SyncStatusSource &sync;
    // Where the notification panel sends its answers.
    velmora::platform::ApiClient &api;
    // What the order-type chips' and the cart's table pickers work with.
    TablePickerServices tables;
};

} // namespace velmora::pos
