/*
 * Drives the print-bill action through four table and printer states and checks the toast, the
 * number of printer connections and the printed text. Each row stores an order for tbl_1, closes
 * it if asked, selects the row's table and adds an unsent line before the press, so stored and
 * unsent lines can be told apart on paper.
 */
#include "CheckoutFixture.h"

using namespace velmora::orders;
using namespace velmora::pos;

using PrintBillTest = CheckoutFixture;

// The bill of the table's open order goes to the cashier printer; the cashier
// is told whether it printed or why nothing did.
TEST_F(PrintBillTest, PrintsTheTablesOpenOrder)
{
    struct Case
    {
        const char *name;
        std::optional<QString> table;
        bool orderOpen;
        FakeRawPrinter::Mode printer;
        QString toast;
        bool printed;
    };
    const QList<Case> cases{
            {"no table", std::nullopt, true, FakeRawPrinter::Mode::takeAll, "", false},
            {"no open order", "tbl_1", false, FakeRawPrinter::Mode::takeAll,
             "No open order on this table — press Send first.", false},
            {"printed", "tbl_1", true, FakeRawPrinter::Mode::takeAll,
             "🧾 Bill sent to the cashier printer ✓", true},
            {"printer refuses", "tbl_1", true, FakeRawPrinter::Mode::refuse,
             "Could not print the bill — check the printer.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renew();
        FakeRawPrinter cashier({.mode = c.printer});
        printTo(cashier);
        const OrderEntity stored = create(cart({line("hot", 7.5)}, "tbl_1"));
        // Paying the order leaves tbl_1 with a stored order that is no longer open, so the row
        // shows that a closed order is not billed.
        if (!c.orderOpen)
            ASSERT_TRUE(waitOrThrow(orders->updateStatus(stored.id(), OrderStatus::paid)));
        holder->setTable(c.table);
        // Lines not sent yet are not on the bill.
        putLines({line("salad", 3.0)});

        press(&CartPanelActions::printBill);

        EXPECT_EQ(toastText(), c.toast);
        // The refusing printer also counts 0 connections, so the toast alone separates that row
        // from the ones where no print was tried.
        EXPECT_EQ(cashier.connections().size(), c.printed ? 1 : 0);
        if (c.printed) {
            EXPECT_TRUE(cashier.connections().first().contains("Name hot"));
            EXPECT_FALSE(cashier.connections().first().contains("Name salad"));
        }
    }
}
