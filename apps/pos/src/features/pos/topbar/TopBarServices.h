#pragma once

#include "features/tables/TablePickerServices.h"

class ApiClient;
class ConnectionStatusNotifier;
class SyncStatusSource;
class UpdateInstallerService;
class UpdateNotifier;

// The program's services the top bar's update button, connection icon and
// notification panel work with; they outlive the bar.
struct TopBarServices
{
    // The newer version the update button offers, and its download and the
    // hand-over to its installer.
    UpdateNotifier &updates;
    UpdateInstallerService &installer;
    // The server state and the operations still waiting to be sent.
    ConnectionStatusNotifier &connection;
    SyncStatusSource &sync;
    // Where the notification panel sends its answers.
    ApiClient &api;
    // What the order-type chips' and the cart's table pickers work with.
    TablePickerServices tables;
};
