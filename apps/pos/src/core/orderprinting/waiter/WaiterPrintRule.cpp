#include "core/orderprinting/waiter/WaiterPrintRule.h"

namespace velmora::pos {

bool printsWaiterOrderHere(const WaiterPrintSituation &situation)
{
    if (situation.assignedHere)
        return true;
    if (situation.terminalChosen)
        return situation.chosenIsMe;
    // A slave leaves it to its master, so a restaurant without a choice still
    // prints each order once.
    return situation.role == LanRole::master || situation.role == LanRole::standalone;
}

} // namespace velmora::pos
