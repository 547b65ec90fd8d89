// The drawer kick after a cash payment takes the road of the terminal's
// set-up: the drawer service, the main printer's drawer port (a print-service
// queue or a network printer) or the print bridge.
#include "DisposableCupsd.h"
#include "fixtures/ReceiptsFixture.h"

#include "printing/PrintJournal.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// ESC @ from the dispatch, then ESC p 0 25 250.
const QByteArray kKickOnPrinter("\x1B\x40\x1B\x70\x00\x19\xFA", 7);

class DrawerRoutes : public ReceiptsFixture
{
protected:
    static void SetUpTestSuite()
    {
        // One print service for the suite: libcups keeps its server per thread.
        if (DisposableCupsd::missingReason().isEmpty())
            s_cupsd = std::make_unique<DisposableCupsd>();
    }
    static void TearDownTestSuite() { s_cupsd.reset(); }

    bool kick(const HardwareConfig &hardware)
    {
        return waitOrThrow(OrderReceiptsPeer::openDrawer(orders->receipts(), hardware));
    }
    static HardwareConfig drawer(PrinterMode mode, CashDrawerMode drawerMode, QString target)
    {
        HardwareConfig config;
        config.printerMode = mode;
        config.cashDrawerMode = drawerMode;
        config.printerTarget = std::move(target);
        return config;
    }

    static std::unique_ptr<DisposableCupsd> s_cupsd;
};

std::unique_ptr<DisposableCupsd> DrawerRoutes::s_cupsd;

TEST_F(DrawerRoutes, EachSetUpOpensTheDrawerItsOwnWay)
{
    FakeRawPrinter mainPrinter;
    FakeRawPrinter drawerPrinter; // the drawer service's printer
    drawerService.configure(CashDrawerConfig{
            CashDrawerType::printerVia, QStringLiteral("127.0.0.1"), drawerPrinter.port(), {}});
    const int journalled = int(programPrintJournal().jobs().size());

    // Network mode: the drawer service kicks, whatever the main printer is.
    EXPECT_TRUE(kick(
            drawer(PrinterMode::network, CashDrawerMode::viaPrinter, QStringLiteral("10.0.0.9"))));
    EXPECT_TRUE(printed(drawerPrinter));

    // A printer of the terminal's own: the kick bytes, unjournalled.
    EXPECT_TRUE(
            kick(drawer(PrinterMode::usb, CashDrawerMode::viaPrinter, networkTarget(mainPrinter))));
    ASSERT_TRUE(printed(mainPrinter));
    EXPECT_EQ(mainPrinter.connections().first(), kKickOnPrinter);
    EXPECT_EQ(programPrintJournal().jobs().size(), journalled);

    // A printer of the print bridge: the bridge is asked.
    EXPECT_TRUE(
            kick(drawer(PrinterMode::usb, CashDrawerMode::viaPrinter, QStringLiteral("XP-80"))));
    const QList<RecordedRequest> asked =
            bridgeBackend.requestsTo(QStringLiteral("/cash-drawer/open"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().json().value("target").toString(), QStringLiteral("usb:XP-80"));

    // No drawer, or no printer to kick it through: nothing is sent.
    EXPECT_FALSE(
            kick(drawer(PrinterMode::usb, CashDrawerMode::disabled, networkTarget(mainPrinter))));
    EXPECT_FALSE(kick(
            drawer(PrinterMode::network, CashDrawerMode::disabled, networkTarget(mainPrinter))));
    EXPECT_FALSE(
            kick(drawer(PrinterMode::bridge, CashDrawerMode::viaPrinter, QStringLiteral(" "))));
    settle([] { return false; }, 200);
    EXPECT_EQ(mainPrinter.connectionCount(), 1);
    EXPECT_EQ(drawerPrinter.connectionCount(), 1);
    EXPECT_EQ(bridgeBackend.requests().size(), 1);
}

TEST_F(DrawerRoutes, TheKickReachesADrawerOnAPrintServiceQueue)
{
    if (const QString reason = DisposableCupsd::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    ASSERT_TRUE(s_cupsd->isRunning()) << s_cupsd->error().toStdString();
    FakeRawPrinter printer;
    ASSERT_TRUE(s_cupsd->addRawQueue(QStringLiteral("Till"), printer.port()))
            << s_cupsd->lastToolOutput().toStdString();

    EXPECT_TRUE(kick(
            drawer(PrinterMode::usb, CashDrawerMode::viaPrinter, QStringLiteral("system:Till"))));
    ASSERT_TRUE(settle([&] { return printer.finishedCount() == 1; }, 20000))
            << s_cupsd->errorLog().right(2000).toStdString();
    EXPECT_EQ(printer.connections().first(), kKickOnPrinter);
}

} // namespace
