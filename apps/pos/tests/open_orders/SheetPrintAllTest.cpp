// The table sheet's Print all over the real reprint: pressed twice in a row,
// each order's receipt reaches the printer once.
#include "fixtures/DialogOnScreen.h"
#include "fixtures/ReceiptsFixture.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/orders/OccupiedTable.h"
#include "core/orderprinting/ReceiptReprints.h"
#include "core/orders/OpenOrderActions.h"
#include "core/orders/OpenOrdersFeed.h"
#include "core/orders/TablesFeed.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/InMemorySecureStore.h"
#include "features/orders/TableOrdersDialog.h"
#include "uikit/AppDialog.h"
#include "fixtures/ProgramServices.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Adds what the sheet reads from to ReceiptsFixture: feeds over the same database, the hardware
// configuration that the reprint prints through, and a window to hold the dialog. The feeds form a
// chain, since OccupiedTablesFeed is built from the open orders and the tables.
class SheetPrintAll : public ReceiptsFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first, because the lines below dereference db and hand its printing
        // parts to the hardware service.
        ReceiptsFixture::SetUp();
        storage = std::make_unique<AppSecureStorage>(AppSecureStorage::kTerminalServiceName,
                                                     std::make_unique<InMemorySecureStore>(),
                                                     &programBackup());
        hardware = std::make_unique<HardwareConfigService>(*storage, directPrinter, printLayout,
                                                           drawerService);
        openOrders = std::make_unique<OpenOrdersFeed>(*db);
        tables = std::make_unique<TablesFeed>(*db);
        occupied = std::make_unique<OccupiedTablesFeed>(*openOrders, *tables);
        window.resize(1366, 768);
        window.show();
    }
    void TearDown() override
    {
        // The sheet was given raw pointers to the feeds, so the dialogs are deleted before the
        // feeds are reset. The window is a member and would otherwise keep them until the fixture
        // itself is destroyed, which is after this method.
        for (QWidget *w : window.findChildren<AppDialog *>())
            delete w;
        // Released in the reverse of the building order: occupied was built on the two feeds, and
        // hardware on the storage.
        occupied.reset();
        tables.reset();
        openOrders.reset();
        hardware.reset();
        storage.reset();
        ReceiptsFixture::TearDown();
    }

    std::unique_ptr<AppSecureStorage> storage;
    std::unique_ptr<HardwareConfigService> hardware;
    std::unique_ptr<OpenOrdersFeed> openOrders;
    std::unique_ptr<TablesFeed> tables;
    std::unique_ptr<OccupiedTablesFeed> occupied;
    QWidget window;
};

TEST_F(SheetPrintAll, PressedTwiceEachReceiptPrintsOnce)
{
    FakeRawPrinter printer;
    waitOrThrow(hardware->ready());
    // The reprint takes its printer from this configuration, so the fake printer has to be set as
    // the target before the sheet is used.
    ASSERT_TRUE(waitOrThrow(hardware->update(usbMode(networkTarget(printer)))));
    addProduct(QStringLiteral("tea"), 2.5);
    create(cart({line(QStringLiteral("tea"), 2.5, 2)}, QStringLiteral("tbl_1")));
    create(cart({line(QStringLiteral("tea"), 2.5, 1)}, QStringLiteral("tbl_1")));
    // The feeds fill while the event loop runs. Waiting for one table with two orders makes sure
    // that Print all is given both ids.
    ASSERT_TRUE(settle(
            [&] {
                return occupied->state().hasData() && occupied->state().value.size() == 1
                        && occupied->state().value.first().orders.size() == 2;
            },
            5000));

    TableOrdersDialog::show(&window, QStringLiteral("tbl_1"),
                            TableSheetSources{.occupiedTables = occupied.get(),
                                              .tables = tables.get(),
                                              .auth = [] { return AuthState(); },
                                              .reprintAll =
                                                      [this](QList<QString> ids) {
                                                          return reprintReceipts(*orders, *hardware,
                                                                                 settings, ids);
                                                      }});
    AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("tableOrdersDialog"));
    ASSERT_NE(dialog, nullptr);
    auto *sheet = qobject_cast<TableOrdersDialog *>(dialog->content());
    // Finds the button afresh on each call, because a pointer kept from before the first press
    // could point to a button that the redraw has deleted.
    auto printAll = [&] {
        return sheet->findChild<QPushButton *>(QStringLiteral("sheetPrintAll"));
    };
    ASSERT_NE(printAll(), nullptr);
    QTest::mouseClick(printAll(), Qt::LeftButton);
    // The sheet draws itself again as busy: the second press meets the new button.
    QTest::mouseClick(printAll(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isBusy(); }, 15000));
    // Two orders with one receipt each give 2; a second press that was acted on would give up to
    // 4.
    EXPECT_TRUE(printed(printer, 2)) << printer.finishedCount() << " receipts printed";
    // Leaves time for a late duplicate to connect, which the check above could miss by finishing
    // as soon as two receipts are out.
    QTest::qWait(200);
    EXPECT_EQ(printer.connectionCount(), 2);
}

} // namespace
