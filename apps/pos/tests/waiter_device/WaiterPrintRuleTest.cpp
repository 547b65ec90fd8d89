// Which terminal prints an order sent from a waiter's handheld.
#include "core/orderprinting/waiter/WaiterPrintRule.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

TEST(WaiterPrintRuleTest, ExactlyTheAssignedChosenOrLeadingTerminalPrints)
{
    struct Case
    {
        const char *name;
        WaiterPrintSituation situation;
        bool prints;
    };
    using enum LanRole;
    const QList<Case> cases = {
            // Assigned to this terminal: it prints whatever else holds.
            {"assigned, another chosen, slave", {true, true, false, slave}, true},
            {"assigned, none chosen, slave", {true, false, false, slave}, true},
            // A terminal is chosen: only that one prints, whatever its role.
            {"chosen here, slave", {false, true, true, slave}, true},
            {"chosen here, master", {false, true, true, master}, true},
            {"another chosen, master", {false, true, false, master}, false},
            {"another chosen, standalone", {false, true, false, standalone}, false},
            // None chosen: the master or a terminal that is alone.
            {"none chosen, master", {false, false, false, master}, true},
            {"none chosen, standalone", {false, false, false, standalone}, true},
            {"none chosen, slave", {false, false, false, slave}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(printsWaiterOrderHere(c.situation), c.prints) << c.name;
}

} // namespace
