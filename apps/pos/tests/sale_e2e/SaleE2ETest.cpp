#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "fixtures/OwnerServices.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/sync/SyncService.h"
#include "features/payment/PaymentDialog.h"
#include "features/pos/CatalogColumn.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CategoryCardGrid.h"
#include "features/pos/catalog/CategoryGridView.h"
#include "features/pos/catalog/CategorySelector.h"

#include "DemoBackendProcess.h"
#include "fixtures/DemoTerminalRun.h"
#include "fixtures/StandInFrame.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::pos;

// A sale from start to end on a terminal signed in to the demo back end: two
// products picked on the selling screen (one through the modifier picker) for
// a table, sent to the kitchen printer, then paid in cash in the payment
// dialog of the stored order. The server must hold the order paid once, and
// pressing Send again or pushing again must neither print nor order twice.
//
// The terminal's services learn the server address once per process, before
// any test runs, so the terminal part runs in a second run of this program
// pointed at the back end this test started; the server is then checked from
// here, independently of the terminal's own code.
namespace {

const char *const kSaleSessionVariable = "VELMORA_SALE_E2E_SESSION";
const char *const kSaleResultVariable = "VELMORA_SALE_E2E_RESULT";

QJsonArray openOrders(DemoBackendProcess &demo, const QString &token)
{
    const DemoBackendProcess::Reply reply = demo.request("GET", "/orders/open", {}, token);
    EXPECT_EQ(reply.status, 200);
    return reply.body.toObject().value("data").toArray();
}

TEST(SaleE2E, DineInOrderIsSentToTheKitchenOnceAndPaidOnceInCash)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString token = demo.signIn();
    ASSERT_FALSE(token.isEmpty());
    const int openBefore = int(openOrders(demo, token).size());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resultPath = dir.filePath("order-id");
    ASSERT_NO_FATAL_FAILURE(demorun::runTerminalPart(demo, QStringLiteral("SaleSession.*"),
                                                     kSaleSessionVariable, kSaleResultVariable,
                                                     resultPath, 100000));

    QFile result(resultPath);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the terminal's run named no order";
    const QString serverId = QString::fromUtf8(result.readAll()).trimmed();
    ASSERT_FALSE(serverId.isEmpty());

    const DemoBackendProcess::Reply reply =
            demo.request("GET", QStringLiteral("/orders/") + serverId, {}, token);
    ASSERT_EQ(reply.status, 200);
    const QJsonObject order = reply.body.toObject().value("data").toObject();
    EXPECT_EQ(order.value("status").toString(), QStringLiteral("PAID"));
    EXPECT_EQ(order.value("orderType").toString(), QStringLiteral("DINE_IN"));
    EXPECT_EQ(order.value("tableId").toString(), QStringLiteral("tbl_salon_1"));
    QStringList products;
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject line = value.toObject();
        products << line.value("productId").toString();
        if (line.value("productId") == QStringLiteral("prd_margherita")) {
            QStringList modifiers;
            for (const QJsonValue &modifier : line.value("modifiers").toArray())
                modifiers << modifier.toObject().value("id").toString();
            EXPECT_TRUE(modifiers.contains("mod_size_large")) << modifiers.join(',').toStdString();
        }
    }
    products.sort();
    EXPECT_EQ(products, (QStringList{"prd_margherita", "prd_omelette"}));
    const QJsonArray payments = order.value("payments").toArray();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments.first().toObject().value("method").toString(), QStringLiteral("CASH"));
    EXPECT_GT(order.value("paidAmount").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(order.value("paidAmount").toDouble(), order.value("totalAmount").toDouble());

    // Every order the terminal pushed was created once, whatever it resent.
    QSet<QString> createdOrders;
    for (const QJsonValue &item : demo.received()) {
        const QJsonObject pushed = item.toObject();
        if (pushed.value("entityType") == QStringLiteral("order")
            && pushed.value("operation") == QStringLiteral("create"))
            createdOrders.insert(pushed.value("clientId").toString());
    }
    EXPECT_EQ(createdOrders.size(), 1);
    EXPECT_EQ(openOrders(demo, token).size(), openBefore) << "the paid order left nothing open";
}

// --- the terminal's part, run by the test above -------------------------------

using demorun::kWaitMs;
using demorun::pushEverything;
using demorun::shownWidget;
using demorun::tap;
using demorun::tapProduct;
using demorun::waitShown;

QList<OrderEntity> localOrders()
{
    return waitOrThrow(TerminalServices::current().database().orders().select(Query{}));
}

TEST(SaleSession, PickSendPayThenSendAndPushAgain)
{
    if (!qEnvironmentVariableIsSet(kSaleSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by SaleE2E";

    // The device is set up for the demo restaurant and the cashier signs in.
    AuthService &auth = TerminalServices::current().authService();
    ASSERT_NO_FATAL_FAILURE(demorun::signInDemoCashier(auth));
    ASSERT_EQ(auth.state().normalizedRole(), QStringLiteral("CASHIER"));

    // The sync cycle brings the demo menu and tables.
    SyncService &sync = TerminalServices::current().sync();
    AppDatabase &db = TerminalServices::current().database();
    waitOrThrow(sync.syncNow());
    ASSERT_TRUE(waitOrThrow(db.restaurantTables().getSingleOrNull(
            db.restaurantTables().col(QStringLiteral("id")).eq(QStringLiteral("tbl_salon_1")))))
            << "the demo tables were not pulled";

    FakeRawPrinter kitchen, receipts;
    ASSERT_NO_FATAL_FAILURE(demorun::printTo(kitchen, receipts));
    StandInFrame frame;
    std::unique_ptr<PosScreen> screen;
    ASSERT_NO_FATAL_FAILURE(demorun::showSellingScreen(auth, frame.pos(), screen));
    CatalogColumn &catalog = *screen->catalog();
    CartNotifier &cart = screen->cart();

    // The pizza category's card, then the pizza with a large size.
    CategoryGridView *categories = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto *home = qobject_cast<CategoryCardGrid *>(catalog.viewWidget());
                categories = home ? home->view() : nullptr;
                return categories && !categories->cardRect("card-cat_pizza").isEmpty();
            },
            kWaitMs));
    tap(categories->viewport(), categories->cardRect("card-cat_pizza").center());
    tapProduct(catalog, QStringLiteral("Marqarita"));
    ASSERT_TRUE(waitShown(QStringLiteral("modifierChoiceDialog")));
    QAbstractButton *large = nullptr;
    for (auto *chip : shownWidget(QStringLiteral("modifierChoiceDialog"))
                              ->findChildren<QAbstractButton *>(QStringLiteral("modifierChip")))
        if (chip->property("optionId").toString() == QStringLiteral("mod_size_large"))
            large = chip;
    tap(large);
    tap(shownWidget(QStringLiteral("modifierAdd")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().items.size() == 1; }, kWaitMs));

    // Then an omelette from the breakfast chip, which has no modifiers.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return catalog.categorySelector()->findChild<QWidget *>("chip-cat_breakfast"); },
            kWaitMs));
    tap(catalog.categorySelector()->findChild<QWidget *>("chip-cat_breakfast"));
    tapProduct(catalog, QStringLiteral("Omlet"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().items.size() == 2; }, kWaitMs));
    cart.setTable(QStringLiteral("tbl_salon_1"));
    ASSERT_EQ(cart.state().orderType, QStringLiteral("DINE_IN"));

    // Send, pressed twice in a row as a hurried finger does.
    QWidget *send = screen->cartPanel()->findChild<QWidget *>(QStringLiteral("cartSend"));
    ASSERT_NE(send, nullptr);
    tap(send);
    tap(send);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return cart.state().isEmpty() && kitchen.finishedCount() >= 1; }, kWaitMs))
            << "no kitchen ticket arrived";
    ASSERT_EQ(localOrders().size(), 1);
    const QByteArray ticket = kitchen.connections().first();
    EXPECT_TRUE(ticket.contains("Marqarita")) << ticket.toStdString();
    EXPECT_TRUE(ticket.contains("Omlet")) << ticket.toStdString();
    EXPECT_TRUE(ticket.contains("Boyuk"))
            << "the size chosen in the picker: " << ticket.toStdString();
    pushEverything(sync);

    // The order screens open the payment dialog for the stored order.
    const OrderEntity sent = localOrders().first();
    std::optional<std::optional<bool>> paid;
    showPaymentDialog(
            screen.get(), sent, [&](std::optional<bool> outcome) { paid = outcome; },
            livePaymentDialogDeps(screen->data(), TerminalServices::current().orderService(),
                                  paymentServicesOf(TerminalServices::current())));
    ASSERT_TRUE(waitShown(QStringLiteral("paymentMethod_CASH")));
    tap(shownWidget(QStringLiteral("paymentMethod_CASH")));
    tap(shownWidget(QStringLiteral("paymentComplete")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paid.has_value(); }, kWaitMs));
    ASSERT_EQ(*paid, std::optional<bool>(true));
    pushEverything(sync);

    // Send again on the emptied cart, and every entry pushed once more as
    // after a lost answer: nothing is printed or ordered a second time.
    EXPECT_FALSE(send->isEnabled()) << "an emptied cart has nothing to send";
    tap(send);
    waitOrThrow(db.syncQueue().update(SyncQueueCompanion{.status = QStringLiteral("pending")},
                                      db.syncQueue().col("status").ne("pending")));
    pushEverything(sync);
    EXPECT_EQ(kitchen.connectionCount(), 1);
    const QList<OrderEntity> orders = localOrders();
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders.first().status(), QStringLiteral("PAID"));
    ASSERT_TRUE(orders.first().serverId().has_value());

    QFile result(qEnvironmentVariable(kSaleResultVariable));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(orders.first().serverId()->toUtf8());
}

} // namespace
