// The programs of the lab's shop: a forwarder (a terminal's way to the
// server, or the server's way out of its own namespace), and a terminal as
// the program runs it, signed in to the demo back end, selling when told and
// syncing all the time, on the real ports and periods.
#include "LabTerminals.h"
#include "fixtures/OwnerServices.h"

#include "LabForwarder.h"

#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/lan/LanClient.h"
#include "core/lan/LanKey.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/orders/OrderService.h"
#include "core/sync/SyncPush.h"
#include "core/sync/SyncService.h"

#include "features/notifications/NotificationPanel.h"
#include "features/payment/PaymentDialog.h"
#include "features/pos/catalog/CategorySelector.h"

#include "fixtures/DemoTerminalRun.h"
#include "fixtures/StandInFrame.h"
#include "TaskWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using namespace lab;

const QString kShopTenant = QStringLiteral("tnt_demo_0001");

TEST(LanLabChild, Forwards)
{
    const QStringList ends =
            qEnvironmentVariable(kForwardVariable).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (ends.size() != 2)
        GTEST_SKIP() << "runs only as a forwarder of the lab tests";
    LabForwarder forwarder;
    ASSERT_TRUE(forwarder.listen(ends.at(0), ends.at(1))) << forwarder.failure().toStdString();
    say("@started " + QByteArray::number(forwarder.port()));
    runUntilOrphaned(600000);
}

CartItem shopLine(const QString &productId, const QString &name, double price, double quantity)
{
    CartItem item;
    item.product = CartProduct{.id = productId,
                               .tenantId = kShopTenant,
                               .categoryId = QStringLiteral("cat_hot"),
                               .name = name,
                               .price = price,
                               .vatRate = 18.0};
    item.quantity = quantity;
    return item;
}

// The orders this terminal made, one id a line: its store also holds the
// copies of other terminals' orders it pulled from the master.
QString ownOrdersPath()
{
    return QDir::home().filePath(QStringLiteral("lab-own-orders"));
}

QStringList ownOrders()
{
    QFile file(ownOrdersPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The sale numbered `number`: two lines to take away; every other one paid in cash.
QCoro::Task<bool> sell(int number)
{
    OrderService &orders = TerminalServices::current().orderService();
    CartState cart;
    cart.items = {
            shopLine(QStringLiteral("prd_plov"), QStringLiteral("Şah plov"), 18.5,
                     1.0 + number % 3),
            shopLine(QStringLiteral("prd_dolma"), QStringLiteral("Yarpaq dolması"), 9.0, 1.0)};
    cart.orderType = QStringLiteral("TAKEAWAY");
    const Result<OrderEntity> sold =
            co_await orders.createOrder(cart, QStringLiteral("cashier"), kShopTenant,
                                        QStringLiteral("waiter"), QStringLiteral("Leyla"), 0.0);
    if (!sold)
        co_return false;
    QFile own(ownOrdersPath());
    if (!own.open(QIODevice::Append) || own.write(sold.value().id().toUtf8() + '\n') <= 0)
        co_return false;
    own.close();
    if (number % 2 == 0) {
        const Result<> paid = co_await orders.addPayment(
                QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("CASH"),
                sold.value().id(), std::nullopt, sold.value().totalAmount());
        if (!paid)
            co_return false;
    }
    co_return true;
}

// What its store holds: "@order <id> <status> <lines> <paid amount>" per
// order it made, "@entry <the entry as a push sends it> <status> <own or
// relayed>" per queue entry,
// then "@reported <entries not yet processed>" (each also as "@unsynced").
QCoro::Task<> report(QString device)
{
    AppDatabase &db = TerminalServices::current().database();
    const QStringList own = ownOrders();
    for (const OrderEntity &order : co_await db.orders().select(Query{})) {
        if (!own.contains(order.id()))
            continue;
        const QList<OrderItemEntity> lines = co_await db.getOrderItems(order.id());
        say("@order " + order.id().toUtf8() + ' ' + order.status().toUtf8() + ' '
            + QByteArray::number(lines.size()) + ' '
            + QByteArray::number(order.paidAmount(), 'f', 2));
    }
    int unsynced = 0;
    for (const SyncQueueEntity &row : co_await db.syncQueue().select(Query{})) {
        const QJsonObject item = QJsonDocument::fromJson(SyncPush::body(device, {row}))
                                         .object()
                                         .value(QStringLiteral("items"))
                                         .toArray()
                                         .first()
                                         .toObject();
        say("@entry " + QJsonDocument(item).toJson(QJsonDocument::Compact) + ' '
            + row.status().toUtf8() + (row.relayKey() ? " relayed" : " own"));
        if (row.status() != QLatin1String("processed")) {
            ++unsynced;
            say("@unsynced " + row.entityType().toUtf8() + ' ' + row.operation().toUtf8() + ' '
                + row.status().toUtf8() + ' ' + row.errorMessage().value_or(QString()).toUtf8());
        }
    }
    say("@reported " + QByteArray::number(unsynced));
}

// A dine-in sale through the selling screen: an omelette and a qayganaq
// picked from the breakfast chip for table 1 of the salon, sent to the
// kitchen, then paid in cash in the payment dialog. Gives the order's id.
void sellAtTheCounter(AuthService &auth, QString &orderId)
{
    StandInFrame frame;
    std::unique_ptr<PosScreen> screen;
    ASSERT_NO_FATAL_FAILURE(demorun::showSellingScreen(auth, frame.pos(), screen));
    CatalogColumn &catalog = *screen->catalog();
    CartNotifier &cart = screen->cart();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return catalog.categorySelector()->findChild<QWidget *>("chip-cat_breakfast"); },
            demorun::kWaitMs));
    demorun::tap(catalog.categorySelector()->findChild<QWidget *>("chip-cat_breakfast"));
    ASSERT_NO_FATAL_FAILURE(demorun::tapProduct(catalog, QStringLiteral("Omlet")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().items.size() == 1; }, demorun::kWaitMs));
    ASSERT_NO_FATAL_FAILURE(demorun::tapProduct(catalog, QStringLiteral("Qayğanaq")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().items.size() == 2; }, demorun::kWaitMs));
    cart.setTable(QStringLiteral("tbl_salon_1"));
    ASSERT_EQ(cart.state().orderType, QStringLiteral("DINE_IN"));
    demorun::tap(screen->cartPanel()->findChild<QWidget *>(QStringLiteral("cartSend")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().isEmpty(); }, demorun::kWaitMs));

    AppDatabase &db = TerminalServices::current().database();
    const QList<OrderEntity> orders = waitOrThrow(
            db.orders().select(Query{.where = db.orders().col("table_id").eq("tbl_salon_1")}));
    ASSERT_EQ(orders.size(), 1);
    std::optional<std::optional<bool>> paid;
    showPaymentDialog(
            screen.get(), orders.first(), [&](std::optional<bool> outcome) { paid = outcome; },
            livePaymentDialogDeps(screen->data(), TerminalServices::current().orderService(),
                                  paymentServicesOf(TerminalServices::current())));
    ASSERT_TRUE(demorun::waitShown(QStringLiteral("paymentMethod_CASH")));
    demorun::tap(demorun::shownWidget(QStringLiteral("paymentMethod_CASH")));
    demorun::tap(demorun::shownWidget(QStringLiteral("paymentComplete")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paid.has_value(); }, demorun::kWaitMs));
    ASSERT_EQ(*paid, std::optional<bool>(true));
    orderId = orders.first().id();
}

// A waiter's handheld posting one order to the master twice, signed under
// the restaurant key; says "@waiter <first status> <second status>".
QCoro::Task<> postWaiterOrder(LanClient *handheld)
{
    const QByteArray body = R"({"orderId":"ord_lab_waiter","tenantId":")" + kShopTenant.toUtf8()
            + R"(","orderNumber":"77","tableId":"tbl_salon_2","waiterName":"Orxan",)"
              R"("totalAmount":5,"items":[{"name":"Çay","qty":2}]})";
    QByteArray statuses;
    for (int post = 0; post < 2; ++post) {
        try {
            const LanReply reply = co_await handheld->request(
                    QByteArrayLiteral("POST"), QStringLiteral("/waiter/orders"), body);
            statuses += ' ' + QByteArray::number(reply.status);
        } catch (const std::exception &) {
            statuses += " failed";
        }
    }
    say("@waiter" + statuses);
}

// The master's copy of an order: "@shown <status> <line names sorted, joined
// by |> <its table's status>", or "@shown none".
QCoro::Task<> showOrder(QString orderId)
{
    AppDatabase &db = TerminalServices::current().database();
    const std::optional<OrderEntity> order =
            co_await db.orders().getSingleOrNull(db.orders().col("id").eq(orderId));
    if (!order) {
        say("@shown none");
        co_return;
    }
    QStringList names;
    for (const OrderItemEntity &line : co_await db.getOrderItems(orderId))
        names << line.productName();
    names.sort();
    const std::optional<RestaurantTableEntity> table =
            co_await db.restaurantTables().getSingleOrNull(
                    db.restaurantTables().col("id").eq(order->tableId().value_or(QString())));
    say("@shown " + order->status().toUtf8() + ' ' + names.join(QLatin1Char('|')).toUtf8() + ' '
        + (table ? table->status().toUtf8() : QByteArray("-")));
}

// What the notification panel lists: "@panel <rows>|<the rows' texts>".
QByteArray panelSummary(const QWidget &panel)
{
    QStringList texts;
    int rows = 0;
    for (const QWidget *row : panel.findChildren<QWidget *>(QStringLiteral("notifRow"))) {
        ++rows;
        for (const QLabel *label : row->findChildren<QLabel *>())
            texts << label->text();
    }
    return "@panel " + QByteArray::number(rows) + '|'
            + texts.join(QLatin1Char(' ')).simplified().toUtf8();
}

// Told on its standard input: "sell <n> <ms>" (sells until it has made n
// orders, one at most every ms, saying "@sold <count>" after each),
// "report", "counter" (a sale through the selling screen: "@counter <order
// id>"), "waiter" (a handheld's order posted to the master twice), "show
// <order id>" and "printed" (tickets on its kitchen printer, "@printed <n>",
// and its notification panel). It says "@handing" as each sync cycle starts.
TEST(LanLabChild, KeepsAShop)
{
    const QString device = qEnvironmentVariable(kShopVariable);
    if (device.isEmpty())
        GTEST_SKIP() << "runs only as a shop terminal of the lab tests";
    AuthService &auth = TerminalServices::current().authService();
    ASSERT_NO_FATAL_FAILURE(demorun::signInDemoCashier(auth));
    SyncService &sync = TerminalServices::current().sync();
    waitOrThrow(sync.syncNow()); // the menu and tables
    LanSyncServiceInterface &lan = TerminalServices::current().lanSync();
    waitOrThrow(lan.start(device));

    // Kitchen tickets to one printer here, receipts to another; waiter
    // orders printed in the kitchen; the notification panel open.
    FakeRawPrinter kitchen, receipts;
    ASSERT_NO_FATAL_FAILURE(demorun::printTo(kitchen, receipts));
    PrintRoutingConfig routing = TerminalServices::current().printRouting().state();
    routing.waiterOrderPrint = QStringLiteral("kitchen");
    ASSERT_TRUE(waitOrThrow(TerminalServices::current().printRouting().update(routing)));
    TerminalServices &owner = TerminalServices::current();
    NotificationPanel panel{
            NotificationPanelActions{},
            {owner.notifications(), owner.lowStock(), owner.socketStatus()},
            NotificationPanelSources{.api = owner.apiClient(), .clock = {}, .mayAnswer = [&owner] {
                                         return owner.authService().state().isCatalogEditor();
                                     }}};
    panel.resize(NotificationPanel::kWidth, 600);
    panel.show();
    LanClient handheld;
    handheld.setIdentity(LanKey::fromTenantId(kShopTenant), QStringLiteral("waiter-handheld-1"));

    QByteArray lastState;
    const auto state = [&] {
        const QString master = lan.status().masterDeviceId;
        const QByteArray now = "@state " + QByteArray(roleWord(lan.role())) + ' '
                + (master.isEmpty() ? QByteArray("-") : master.toUtf8()) + " -";
        if (now != lastState)
            say(lastState = now);
    };

    // A sync cycle after another, as fast as they end: online it pushes,
    // offline a slave hands its queue to the master.
    QObject context;
    bool syncing = false;
    int target = 0;
    int paceMs = 0;
    QElapsedTimer sinceSale;
    sinceSale.start();
    bool selling = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &context, [&] {
        state();
        if (!syncing) {
            syncing = true;
            say("@handing");
            QCoro::connect(sync.syncNow(), &context, [&] { syncing = false; });
        }
        if (selling || target == 0 || sinceSale.elapsed() < paceMs)
            return;
        const int count = int(ownOrders().size());
        if (count >= target) {
            say("@sold " + QByteArray::number(count));
            target = 0;
            return;
        }
        selling = true;
        sinceSale.restart();
        QCoro::connect(sell(count), &context, [&, count](bool done) {
            if (done)
                say("@sold " + QByteArray::number(count + 1));
            selling = false;
        });
    });
    tick.start(100);

    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &context, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            commands.setEnabled(false);
            return;
        }
        input.append(buffer, got);
        qsizetype end = -1;
        while ((end = input.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = input.left(end).trimmed().split(' ');
            input.remove(0, end + 1);
            if (words.value(0) == "sell") {
                target = words.value(1).toInt();
                paceMs = words.value(2).toInt();
            } else if (words.value(0) == "report")
                QCoro::connect(report(device), &context, [] {});
            else if (words.value(0) == "counter") {
                QString orderId;
                sellAtTheCounter(auth, orderId);
                say("@counter " + (orderId.isEmpty() ? QByteArray("failed") : orderId.toUtf8()));
            } else if (words.value(0) == "waiter") {
                handheld.setMaster(lan.status().masterIp);
                QCoro::connect(postWaiterOrder(&handheld), &context, [] {});
            } else if (words.value(0) == "show") {
                QCoro::connect(showOrder(QString::fromUtf8(words.value(1))), &context, [] {});
            } else if (words.value(0) == "printed") {
                say("@printed " + QByteArray::number(kitchen.connectionCount()));
                say(panelSummary(panel));
            }
        }
    });
    say("@started " + lan.localAddress().toUtf8());
    state();
    runUntilOrphaned(300000);
}

} // namespace
