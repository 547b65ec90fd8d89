// The work after a payment: the drawer for cash, the receipt after the fiscal
// decision, the alert after a printed receipt and the control copy.
#include "PaymentsFixture.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// ESC @ from the dispatch, then ESC p 0 25 250.
const QByteArray kKick("\x1B\x40\x1B\x70\x00\x19\xFA", 7);

// Runs the real finalizePayment() against fake raw printers and judges it by the bytes they
// received. The fixture's `settings` go into each call, so a test has to change them before it
// calls finalize().
class FinalizePayment : public PaymentsFixture
{
protected:
    // A sale of 5.00 paid in full, without a table.
    OrderEntity paidSale(const QString &method = QStringLiteral("CASH"))
    {
        const OrderEntity made = openOrder(5.0, std::nullopt);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(pay(QStringLiteral("pay-") + made.id(), made.id(), 5.0, method));
        // `made` was copied before the payment; the sale is read again so that it carries the paid
        // state.
        return order(made.id());
    }
    Result<> finalize(const HardwareConfig &hardware, bool cash, const OrderEntity &sale,
                      bool printReceipt, double tip = 0, bool online = false)
    {
        return waitOrThrow(
                orders->finalizePayment(hardware, cash, online, sale, printReceipt, tip, settings));
    }
    // Spins until the printer has `count` finished connections, then a little
    // longer so that one too many would show.
    static QList<QByteArray> printedOn(const FakeRawPrinter &printer, int count)
    {
        // With a count of 0 this condition holds at once, and only the extra time below can reveal
        // a job that should not have been sent.
        settle([&] { return printer.finishedCount() >= count; }, 15000);
        pump(300);
        return printer.connections();
    }
};

TEST_F(FinalizePayment, OnlyCashOpensTheDrawerAndOnlyWhenTheSettingSaysSo)
{
    struct Case
    {
        const char *name;
        bool cash;
        bool autoOpen;
        bool printReceipt;
        bool autoPrint;
        bool kick;
        bool receipt;
    };
    // The drawer needs cash and its setting; the receipt needs the cashier's request and its
    // setting. The two are independent: with automatic receipts off, cash still opens the drawer,
    // and a card sale still prints.
    const Case cases[] = {
            {"cash without a receipt", true, true, false, true, true, false},
            {"cash with a receipt", true, true, true, true, true, true},
            {"card", false, true, true, true, false, true},
            {"cash, automatic drawer off", true, false, true, true, false, true},
            {"cash, automatic receipts off", true, true, true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeRawPrinter printer;
        // `settings` carries over from the case before, so both switches are set each time.
        settings = settings.copyWith(
                {.cashDrawerAutoOpen = c.autoOpen, .autoPrintReceipt = c.autoPrint});
        const OrderEntity sale = paidSale(c.cash ? "CASH" : "CARD");

        ASSERT_TRUE(finalize(usbMode(networkTarget(printer)), c.cash, sale, c.printReceipt));

        // The drawer command and the receipt arrive as separate connections, so cash with a
        // receipt makes two and a card sale with one makes one.
        const QList<QByteArray> sent = printedOn(printer, int(c.kick) + int(c.receipt));
        ASSERT_EQ(sent.size(), int(c.kick) + int(c.receipt));
        // Compares the entire first connection, so the drawer command may not share its job with
        // any part of the receipt.
        if (c.kick)
            EXPECT_EQ(sent.first(), kKick) << "the drawer opens before the receipt prints";
        if (c.receipt)
            EXPECT_TRUE(sent.last().contains("5.00 AZN"));
    }
}

// Three results are checked for each case: what the main printer got, what the control printer got
// and how many tones were played.
TEST_F(FinalizePayment, TheControlCopyPrintsOnItsOwnPrinterAndTheAlertFollowsAPrintedReceipt)
{
    enum class Control { none, sameAsMain, elsewhere };
    struct Case
    {
        const char *name;
        bool mainRefuses;
        Control control;
        bool beep;
        int onMain;
        int onControl;
        int tones;
    };
    // A control target equal to the main printer gives one receipt, not two. In the third case the
    // tone is missing although the alert is on and the copy came out: it depends on the main
    // receipt alone.
    const Case cases[] = {
            {"control printer is the main printer", false, Control::sameAsMain, true, 1, 0, 1},
            {"control printer elsewhere", false, Control::elsewhere, true, 1, 1, 1},
            {"main receipt failed, the copy still prints", true, Control::elsewhere, true, 0, 1, 0},
            {"no alert asked for", false, Control::none, false, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The tones are shared by all cases, so those of the case before would be counted again.
        tones.played.clear();
        FakeRawPrinter main({.mode = c.mainRefuses ? FakeRawPrinter::Mode::refuse
                                                   : FakeRawPrinter::Mode::takeAll});
        // Listens in every case, even when no target names it, so that a copy sent there by
        // mistake would be seen.
        FakeRawPrinter control;
        HardwareConfig hardware = usbMode(networkTarget(main));
        hardware.printerBeep = c.beep;
        // The spaces make the two targets differ as text. They must still count as one printer, or
        // the main one would get a second receipt.
        if (c.control == Control::sameAsMain)
            hardware.controlPrinterTarget =
                    QStringLiteral(" ") + networkTarget(main) + QStringLiteral(" ");
        if (c.control == Control::elsewhere)
            hardware.controlPrinterTarget = networkTarget(control);

        // Succeeds even when the main printer refuses: a receipt that fails to print does not fail
        // the step after the payment.
        ASSERT_TRUE(finalize(hardware, false, paidSale(QStringLiteral("CARD")), true, 2.5));

        const QList<QByteArray> copies = printedOn(control, c.onControl);
        if (!c.mainRefuses)
            EXPECT_EQ(printedOn(main, c.onMain).size(), c.onMain);
        ASSERT_EQ(copies.size(), c.onControl);
        // The sale is 5.00 and the tip 2.50, so the copy has to show both the tip and the sum of
        // 7.50.
        for (const QByteArray &copy : copies) { // the same receipt, tip and all
            EXPECT_TRUE(copy.contains("2.50 AZN"));
            EXPECT_TRUE(copy.contains("7.50 AZN"));
        }
        EXPECT_EQ(tones.played.size(), c.tones);
        for (AlertTones::Tone tone : tones.played)
            EXPECT_EQ(tone, AlertTones::Tone::order);
    }
}

// Asking for the fiscal record takes both the connection and the setting; in each other case the
// receipt prints without it.
TEST_F(FinalizePayment, TheReceiptWaitsForItsFiscalRecordOnlyOnlineWithFiscalReceiptsOn)
{
    struct Case
    {
        const char *name;
        bool online;
        bool fiscal;
        bool asks;
    };
    const Case cases[] = {
            {"online, fiscal receipts on", true, true, true},
            {"offline, fiscal receipts on", false, true, false},
            {"online, fiscal receipts off", true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeRawPrinter printer;
        settings = settings.copyWith({.ekassaEnabled = c.fiscal});
        const OrderEntity sale = paidSale(QStringLiteral("CARD"));
        // The record is ready at the back end in all cases, so whether it is fetched depends only
        // on the two switches.
        backend.onJson("GET", kOrderPath + sale.id(), 200,
                       QJsonObject{{"data",
                                    QJsonObject{{"id", "rec-1"},
                                                {"tenantId", "t-1"},
                                                {"orderId", sale.id()},
                                                {"status", "sent"},
                                                {"fiscalId", "FSC-55"},
                                                {"totalAmount", 5},
                                                {"createdAt", "2026-03-01T10:00:00Z"}}}});

        ASSERT_TRUE(finalize(usbMode(networkTarget(printer)), false, sale, true, 0, c.online));

        const QList<QByteArray> sent = printedOn(printer, 1);
        ASSERT_EQ(sent.size(), 1);
        // Only whether the record was asked for matters here, not how often.
        EXPECT_EQ(backend.countOf("GET", kOrderPath + sale.id()) > 0, c.asks);
        // The fiscal id comes from the back end's answer, so finding it on paper proves that the
        // receipt was printed after that answer.
        EXPECT_EQ(sent.first().contains("FSC-55"), c.asks);
    }
}

TEST_F(FinalizePayment, AnOrderThatIsNotStoredIsTheFailureAndNothingHappens)
{
    FakeRawPrinter printer;
    // Created and then deleted, so the entity is complete and only its row is gone.
    OrderEntity ghost = openOrder(5.0, std::nullopt);
    waitOrThrow(db->orders().deleteWhere(db->orders().col("id").eq(ghost.id())));

    // Cash and a receipt are both asked for, so either a drawer command or a printed receipt would
    // give the case away.
    EXPECT_FALSE(finalize(usbMode(networkTarget(printer)), true, ghost, true));
    pump(300);
    EXPECT_EQ(printer.connectionCount(), 0);
}

} // namespace
