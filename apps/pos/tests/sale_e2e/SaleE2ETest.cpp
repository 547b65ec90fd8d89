#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/sync/SyncService.h"
#include "features/payment/PaymentModal.h"
#include "features/pos/CatalogColumn.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CategoryCardGrid.h"
#include "features/pos/catalog/CategoryGridView.h"
#include "features/pos/catalog/CategorySelector.h"
#include "features/pos/catalog/ProductGrid.h"

#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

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

const char *const kSessionVariable = "VELMORA_SALE_E2E_SESSION";
const char *const kResultVariable = "VELMORA_SALE_E2E_RESULT";
constexpr int kWaitMs = 30000;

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
    const ChildTempFolder temp;
    QProcess terminal;
    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo.baseUrl());
    env.insert(QLatin1String(kSessionVariable), QStringLiteral("1"));
    env.insert(QLatin1String(kResultVariable), resultPath);
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=SaleSession.*")});
    ASSERT_TRUE(terminal.waitForStarted(10000)) << terminal.errorString().toStdString();
    if (!terminal.waitForFinished(100000)) {
        terminal.kill();
        terminal.waitForFinished(5000);
        FAIL() << "the terminal's run did not finish:\n" << terminal.readAll().toStdString();
    }
    const QByteArray output = terminal.readAll();
    ASSERT_EQ(terminal.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(terminal.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test") && !output.contains("[  SKIPPED ]"))
            << output.toStdString();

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

void tap(QWidget *widget, QPoint at = {})
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// The visible widget of that name anywhere (the dialogs are windows of their own).
template<class W = QWidget>
W *shownWidget(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            if (auto *found = qobject_cast<W *>(w))
                return found;
    return nullptr;
}

bool waitShown(const QString &name)
{
    return QTest::qWaitFor([&] { return shownWidget(name) != nullptr; }, kWaitMs);
}

// Taps the product card of that name in the product grid on screen.
void tapProduct(CatalogColumn &catalog, const QString &name)
{
    ProductGrid *grid = nullptr;
    QModelIndex index;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                grid = qobject_cast<ProductGrid *>(catalog.viewWidget());
                if (!grid || !grid->view()->isVisible())
                    return false;
                const QModelIndexList found =
                        grid->view()->model()->match(grid->view()->model()->index(0, 0),
                                                     Qt::DisplayRole, name, 1, Qt::MatchExactly);
                index = found.isEmpty() ? QModelIndex() : found.first();
                return index.isValid() && !grid->view()->visualRect(index).isEmpty();
            },
            kWaitMs))
            << name.toStdString() << " is not on the product grid";
    tap(grid->view()->viewport(), grid->view()->visualRect(index).center());
}

QList<OrderEntity> localOrders()
{
    return waitOrThrow(AppDatabase::instance().orders().select(Query{}));
}

int pendingEntries()
{
    AppDatabase &db = AppDatabase::instance();
    return waitOrThrow(db.syncQueue().count(db.syncQueue().col("status").eq("pending")));
}

// Pushes until nothing is left to send (each push sends one batch).
void pushEverything(SyncService &sync)
{
    for (int round = 0; round < 20 && pendingEntries() > 0; ++round)
        waitOrThrow(sync.pushPending());
    ASSERT_EQ(pendingEntries(), 0);
}

TEST(SaleSession, PickSendPayThenSendAndPushAgain)
{
    if (!qEnvironmentVariableIsSet(kSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by SaleE2E";

    // The device is set up for the demo restaurant and the cashier signs in.
    AuthService &auth = AuthService::instance();
    ASSERT_TRUE(QCoro::waitFor(auth.checkBrand(QStringLiteral("velmora-demo"))));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithEmail(QStringLiteral("owner@velmora-demo.test"),
                                                   QStringLiteral("demo1234"))));
    const Result<> signedIn = QCoro::waitFor(auth.loginWithPin(QStringLiteral("3333")));
    ASSERT_TRUE(signedIn) << signedIn.failure().message.toStdString();
    ASSERT_EQ(auth.state().normalizedRole(), QStringLiteral("CASHIER"));

    // The sync cycle brings the demo menu and tables.
    SyncService &sync = SyncService::instance();
    AppDatabase &db = AppDatabase::instance();
    waitOrThrow(sync.syncNow());
    ASSERT_TRUE(waitOrThrow(db.restaurantTables().getSingleOrNull(
            db.restaurantTables().col(QStringLiteral("id")).eq(QStringLiteral("tbl_salon_1")))))
            << "the demo tables were not pulled";

    // Kitchen tickets go to a raw TCP printer on this machine; receipts and
    // the drawer to another, so the kitchen one counts tickets alone.
    FakeRawPrinter kitchen, receipts;
    HardwareConfig hardware;
    hardware.printerMode = PrinterMode::usb;
    hardware.kitchenPrinterTarget = QStringLiteral("network:127.0.0.1:%1").arg(kitchen.port());
    hardware.printerTarget = QStringLiteral("network:127.0.0.1:%1").arg(receipts.port());
    ASSERT_TRUE(waitOrThrow(hardwareConfigProvider().update(hardware)));

    PosScreenDeps deps;
    deps.go = [](const QString &) {};
    deps.push = [](const QString &) {};
    auto screen = std::make_unique<PosScreen>(auth, std::move(deps));
    screen->resize(1366, 768);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    CatalogColumn &catalog = *screen->catalog();
    CartNotifier &cart = CartNotifier::instance();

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
    ASSERT_TRUE(waitShown(QStringLiteral("modifierModal")));
    QAbstractButton *large = nullptr;
    for (auto *chip : shownWidget(QStringLiteral("modifierModal"))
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
    showPaymentModal(screen.get(), sent, [&](std::optional<bool> outcome) { paid = outcome; });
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

    QFile result(qEnvironmentVariable(kResultVariable));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(orders.first().serverId()->toUtf8());
}

} // namespace
