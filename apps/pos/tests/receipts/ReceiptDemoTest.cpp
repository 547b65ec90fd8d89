// End to end with the demo back end: the receipt of an order paid and pushed
// carries the fiscal id the back end issued for it, and the owner's fiscal
// receipts screen lists that record as sent.
#include "fixtures/DemoOrdersTest.h"
#include "fixtures/OrderReceiptsPeer.h"

#include "FakeRawPrinter.h"

#include "core/integrations/ekassa/EkassaService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "features/integrations/EkassaReceiptsScreen.h"
#include "fixtures/ProgramServices.h"

#include <QLabel>
#include <QListView>
#include <QTest>

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using ReceiptDemo = DemoOrdersTest;

// The order travels one way: stored locally, pushed to the demo back end, then printed with the
// fiscal id looked up there. The push has to come before the print, because the back end issues
// the id for an order it has received.
TEST_F(ReceiptDemo, APaidOrderPrintsTheFiscalIdTheServerIssued)
{
    DemoSync &terminal = *m_terminal;
    // The fiscal records and alerts of this terminal's back end.
    EkassaService ekassa(terminal.api);
    const OrderReceipts::PrintPeers program = programPrintPeers();
    // The fixture's order service is dropped before its replacement is built on the same database,
    // sync service and m_tones, so the two never live side by side.
    m_orders.reset();
    // Declared after ekassa, so it is destroyed first.
    PrintingOrderService orders(terminal.db, *terminal.service, programApi(), m_tones,
                                {.ekassa = ekassa,
                                 .events = terminal.events,
                                 .directPrinter = program.directPrinter,
                                 .bridge = program.bridge,
                                 .drawer = program.drawer,
                                 .dispatch = program.dispatch});

    CartItem tea;
    tea.product = CartProduct{.id = QStringLiteral("prd_tea"),
                              .tenantId = QStringLiteral("tnt_demo_0001"),
                              .categoryId = QStringLiteral("cat_drinks"),
                              .name = QStringLiteral("Çay"),
                              .price = 1.5};
    tea.quantity = 2;
    CartState cart;
    cart.items = {tea};
    // The receipt's table label is resolved from this id further down, which is where the "Salon"
    // check gets its text.
    cart.tableId = QStringLiteral("tbl_salon_1");
    const Result<OrderEntity> created =
            waitOrThrow(orders.createOrder(cart, "usr", "tnt_demo_0001", "usr", "Leyla", 0));
    ASSERT_TRUE(created);
    const QString id = created.value().id();
    ASSERT_TRUE(waitOrThrow(orders.updateStatus(id, OrderStatus::paid)));
    // Two local writes are waiting: the new order and its change to paid.
    ASSERT_EQ(waitOrThrow(terminal.service->pushPending()), 2);

    // Read again because the created entity predates the paid status, and an order that is not
    // paid prints without asking for a fiscal record.
    const std::optional<OrderEntity> paid = waitOrThrow(orders.getOrderById(id)).value();
    ASSERT_TRUE(paid);
    FakeRawPrinter printer;
    HardwareConfig config;
    config.printerMode = PrinterMode::usb;
    config.printerTarget = QStringLiteral("network:127.0.0.1:%1").arg(printer.port());
    RestaurantSettings settings;
    // The false keeps the wait for the fiscal record; skipping it would print the receipt without
    // the id.
    EXPECT_TRUE(waitOrThrow(OrderReceiptsPeer::printReceipt(
            orders.receipts(), config, waitOrThrow(terminal.db.getOrderItems(id)), *paid, {},
            settings, false, waitOrThrow(orders.resolveTableNumber(paid->tableId())),
            ReceiptOptions())));
    // The bytes are complete once the printer has finished the connection, so nothing reads them
    // earlier.
    ASSERT_TRUE(DemoSync::settle([&] { return printer.finishedCount() == 1; }, 15000));

    const DemoBackendProcess::Reply record =
            demo.request("GET", QStringLiteral("/integrations/ekassa/order/") + id, {}, token);
    ASSERT_EQ(record.status, 200);
    const QString fiscalId =
            record.body.toObject().value("data").toObject().value("fiscalId").toString();
    // An empty id would let the receipt check below pass on the bare "Fiscal ID: " label.
    ASSERT_FALSE(fiscalId.isEmpty());
    const QByteArray receipt = printer.connections().first();
    EXPECT_TRUE(receipt.contains("Fiscal ID: " + fiscalId.toLatin1())) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains("Salon")) << "the table label";

    // The owner's receipts screen lists it as sent, with the same fiscal id.
    QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken,
                                                demo.signIn(QStringLiteral("1111"))));
    // Reads the storage that now holds the owner's token, so these calls are separate from the
    // terminal's own client.
    ApiClient ownerApi(demo.baseUrl(), programSecureStorage());
    EkassaService ownersEkassa(ownerApi, EkassaService::Clock::system(), [] { return true; });
    EkassaReceiptsScreen screen({.service = ownersEkassa, .back = {}});
    screen.show();
    // The list loads asynchronously; qWaitFor keeps the event loop running until it is filled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isLoading(); }, 15000));
    auto *list = screen.findChild<QListView *>(QStringLiteral("ekassaList"));
    ASSERT_EQ(list->model()->rowCount(), 1);
    // The cast is unchecked: it holds while the view uses EkassaReceiptsModel directly, with no
    // proxy model between.
    const auto &shown = static_cast<EkassaReceiptsModel *>(list->model())->entry(0);
    EXPECT_EQ(shown.fiscalId, fiscalId);
    EXPECT_TRUE(
            list->model()->index(0, 0).data().toString().endsWith(QStringLiteral("Göndərildi")));
    EXPECT_EQ(screen.findChild<QLabel *>(QStringLiteral("ekassaCount_sent"))->text(), "1");
}

} // namespace
