#pragma once

#include "core/auth/SessionInterface.h"
#include "core/hardware/config/PeripheralsInterface.h"
#include "core/checkout/SellingScreenData.h"
#include "core/realtime/RealtimeInterfaces.h"
#include "core/settings/DisplayInterface.h"
#include "core/sync/SyncServiceInterface.h"

namespace velmora::pos {

// What the application frame, its start-up and the feature modules use of the
// terminal's other subsystems, each through the small interface its own folder
// declares. The program's assembly (features/app, FrameAssembly) makes the
// implementations and hands this down; each user takes what it calls through
// its constructor. All of it outlives its users. Quiet stand-ins for tests and
// screens shown on their own: core/app/StandInServices.h.
struct FrameServices
{
    SessionInterface &session;
    SyncServiceInterface &sync;
    PeripheralsInterface &peripherals;
    DisplayInterface &display;
    LowStockInterface &lowStock;
    // The selling-screen data a page or dialog is built over.
    SellingDataSource sellingData;
};

} // namespace velmora::pos
