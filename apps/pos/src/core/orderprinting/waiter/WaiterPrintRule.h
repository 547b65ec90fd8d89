#pragma once

#include "core/lan/LanSyncServiceInterface.h"

namespace velmora::pos {

// What decides whether an order sent from a waiter's handheld prints on this
// terminal. Exactly one terminal of the restaurant should print it: the one
// the order was assigned to, else the one chosen on the server, else (none
// chosen) the local network's master, or a terminal that is alone.
struct WaiterPrintSituation
{
    bool assignedHere = false;   // the server assigned the order to this terminal
    bool terminalChosen = false; // a waiter-printer terminal is chosen on the server
    bool chosenIsMe = false;     // that chosen terminal is this one
    LanRole role = LanRole::standalone;
};

bool printsWaiterOrderHere(const WaiterPrintSituation &situation);

} // namespace velmora::pos
