/*
 * Runs order line deletion from a terminal's services against a demo back end in its own process,
 * and compares the two sides afterwards. The fixture starts the back end, signs in, and builds the
 * order, kitchen, printer and cancellation services over one temporary store. A test creates an
 * order, pushes it, may send it to the kitchen, deletes a line, and then reads both the store and
 * the server's copy. Fake raw printers record what the kitchen would have received. Background
 * work has to settle before printed chits are counted or the services are taken down.
 */
#include "fixtures/CatalogSeed.h"
#include "fixtures/ProgramPrintPeers.h"
#include "fixtures/DemoSync.h"
#include "FakeRawPrinter.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/ThermalPrinterService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "core/orders/OrderCancellations.h"
#include "core/orders/OrderService.h"
#include "core/orders/RecentLocalPrints.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/i18n/keys/ops.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

// Line deletion against the demo back end: the terminal's line ids are not
// the server's, so each deletion takes the 404, the server's copy and the
// second DELETE; the server's order ends as the terminal's.
namespace {

// The product id doubles as the name, so a test can look for the id in the text of a printed
// ticket.
CartItem demoLine(const QString &productId, double price)
{
    CartItem item;
    item.product = CartProduct{.id = productId,
                               .tenantId = QStringLiteral("tnt_demo_0001"),
                               .name = productId,
                               .price = price,
                               .vatRate = 18};
    return item;
}

class DeletionDemo : public ::testing::Test
{
protected:
    // The order matters: the sign-in needs a running back end, the terminal needs the token, and
    // the services built after it keep working on the terminal's store. A failed start ends the
    // setup at the assertion, before anything tries to sign in.
    void SetUp() override
    {
        demo = std::make_unique<DemoBackendProcess>();
        ASSERT_TRUE(demo->isRunning()) << demo->output().toStdString();
        token = demo->signIn(QStringLiteral("3333"));
        terminal = std::make_unique<DemoSync>(demo->baseUrl(), token,
                                              dir.filePath(QStringLiteral("velmora.sqlite")));
        // With this setting the tests push the queue by hand through pushPending, and those pushes
        // and the deletions still reach the demo back end.
        terminal->network.kinds = {"none"};
        CatalogSeed::loadInto(terminal->db);
        orders = std::make_unique<PrintingOrderService>(terminal->db, *terminal->service,
                                                        programApi(), tones, programPrintPeers());
        kitchenSend = std::make_unique<KitchenSend>(terminal->db, *orders, programKitchenPeers());
        routing = std::make_unique<PrintRoutingService>(programSecureStorage());
        hardware = std::make_unique<HardwareConfigService>(programSecureStorage(), thermal,
                                                           printLayout, drawer);
        // The settings are read through this each time they are asked for, so a test may change
        // restaurant after setup and the next deletion follows the new value.
        cancellations = std::make_unique<OrderCancellations>(
                terminal->db, terminal->api, *orders, *terminal->service, *hardware, *routing,
                recentPrints, [this] { return restaurant; });
    }
    void TearDown() override
    {
        // Detached tasks may still be using the services, so they are waited for before anything
        // is destroyed. The resets then go in reverse order of creation: a service goes before the
        // store, terminal or back end it works with.
        DemoSync::settle([] { return detachedTasksRunning() == 0; }, 20000);
        cancellations.reset();
        hardware.reset();
        routing.reset();
        kitchenSend.reset();
        orders.reset();
        terminal.reset();
        demo.reset();
    }

    // A table order of plov and tea, pushed; gives its local id.
    QString pushedOrder()
    {
        // Plov goes in first and tea second; the tests rely on that order when they take lines by
        // index.
        CartState cart;
        cart.tableId = QStringLiteral("tbl_salon_2");
        cart.items = {demoLine("prd_plov", 18.5), demoLine("prd_tea", 1.5)};
        const Result<OrderEntity> made =
                waitOrThrow(orders->createOrder(cart, "usr", "tnt_demo_0001", "usr", "Leyla", 0));
        EXPECT_TRUE(made);
        // Pushes until a round reports 0. The limit of five rounds keeps a queue that does not
        // empty from hanging the test.
        for (int round = 0; round < 5; ++round)
            if (waitOrThrow(terminal->service->pushPending()) == 0)
                break;
        return made.value().id();
    }
    QList<OrderItemEntity> lines(const QString &orderId)
    {
        return waitOrThrow(terminal->db.getOrderItems(orderId));
    }
    // Asks the back end directly, past the terminal and its store. Both the local order id and the
    // server's own are passed in by the tests. An answer without a data object gives an empty
    // object, so a missing order looks like one with no items.
    QJsonObject onServer(const QString &orderId)
    {
        return demo->request("GET", QStringLiteral("/orders/") + orderId, {}, token)
                .body.toObject()
                .value("data")
                .toObject();
    }
    // The role here is what the terminal checks for itself; the server judges by the account
    // behind the token. The two can therefore be set apart, as the refusal test does.
    OrderCancellations::Outcome remove(const QString &orderId, const OrderItemEntity &line,
                                       const QString &role = QStringLiteral("CASHIER"))
    {
        AuthState auth;
        auth.role = role;
        auth.userName = QStringLiteral("Leyla");
        return waitOrThrow(cancellations->deleteLine(
                {orderId, line.id(), QStringLiteral("Stokda yoxdur"), auth}));
    }
    // Changes the account the server sees on later requests, without touching the role passed to
    // deleteLine.
    void useToken(const QString &accessToken)
    {
        QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken, accessToken));
    }

    std::unique_ptr<DemoBackendProcess> demo;
    QString token;
    QTemporaryDir dir;
    std::unique_ptr<DemoSync> terminal;
    QuietTones tones;
    std::unique_ptr<PrintingOrderService> orders;
    std::unique_ptr<KitchenSend> kitchenSend;
    PrintLayoutHolder printLayout;
    // Built from printLayout, which must therefore be declared before it. The same holds further
    // down: members are destroyed in reverse, so hardware goes before the printer, layout and
    // drawer it was given.
    ThermalPrinterService thermal{printLayout};
    CashDrawerService drawer;
    std::unique_ptr<PrintRoutingService> routing;
    std::unique_ptr<HardwareConfigService> hardware;
    RecentLocalPrints recentPrints;
    std::unique_ptr<OrderCancellations> cancellations;
    RestaurantSettings restaurant;
};

} // namespace

TEST_F(DeletionDemo, TheServerDeletesByItsOwnIdAndBothSidesEndWithTheSameOrder)
{
    const QString orderId = pushedOrder();
    const QList<OrderItemEntity> before = lines(orderId);
    ASSERT_EQ(before.size(), 2);
    // Copied before the deletion, because its client item id is needed later, when the row is no
    // longer in the store.
    const OrderItemEntity plov = before.at(0);

    const OrderCancellations::Outcome done = remove(orderId, plov);
    EXPECT_EQ(done.kind, OrderCancellations::Outcome::Kind::deleted) << done.message.toStdString();
    const QJsonObject there = onServer(orderId);
    QStringList serverLines;
    for (const QJsonValue &item : there.value("items").toArray())
        serverLines << item.toObject().value("productId").toString();
    EXPECT_EQ(serverLines, (QStringList{"prd_tea"}));
    const OrderEntity here = *waitOrThrow(orders->getOrderById(orderId)).value();
    EXPECT_TRUE(Money::equal(there.value("totalAmount").toDouble(), here.totalAmount()))
            << there.value("totalAmount").toDouble() << " vs " << here.totalAmount();
    const QJsonArray deleted = there.value("deletedItems").toArray();
    ASSERT_EQ(deleted.size(), 1);
    // The server's log names the line by the client item id, which is the one id both sides share,
    // so it can be matched to the terminal's line.
    EXPECT_EQ(deleted.at(0).toObject().value("clientItemId").toString(), plov.clientItemId());
    EXPECT_EQ(deleted.at(0).toObject().value("reason").toString(), QStringLiteral("Stokda yoxdur"));
    // The name comes from the server's account, not from the terminal, which has the cashier down
    // as just Leyla.
    EXPECT_EQ(deleted.at(0).toObject().value("actorName").toString(),
              QStringLiteral("Leyla Cashier"));

    // The entry that removes it goes too: nothing of it is left to push.
    for (int round = 0; round < 5; ++round)
        if (waitOrThrow(terminal->service->pushPending()) == 0)
            break;
    // Still one line after the queue has been pushed out: no older entry for the order has brought
    // the plov back.
    EXPECT_EQ(onServer(orderId).value("items").toArray().size(), 1);
}

TEST_F(DeletionDemo, ARefusalOrNoServerChangesNothingHere)
{
    const QString orderId = pushedOrder();
    const OrderItemEntity tea = lines(orderId).at(1);

    // A kitchen account: the server refuses with its message.
    useToken(demo->signIn(QStringLiteral("5555")));
    // The terminal is told CASHIER on purpose. With a kitchen role it would refuse by itself, and
    // the server's own refusal would not be tested.
    const OrderCancellations::Outcome kitchen = remove(orderId, tea, QStringLiteral("CASHIER"));
    EXPECT_EQ(kitchen.kind, OrderCancellations::Outcome::Kind::serverRefused);
    EXPECT_EQ(kitchen.message, QStringLiteral("Your role may not delete order items"));
    EXPECT_EQ(lines(orderId).size(), 2);
    // Back to the first account, so that the next failure can come from the missing server alone.
    useToken(token);

    // The server gone: the fixed message, nothing changed.
    demo.reset();
    const OrderCancellations::Outcome offline = remove(orderId, tea);
    EXPECT_EQ(offline.kind, OrderCancellations::Outcome::Kind::serverRefused);
    EXPECT_EQ(offline.message, t(tr::opsDeleteFailed));
    EXPECT_EQ(lines(orderId).size(), 2);
    // One check for both refusals: neither the server's no nor the lost server may leave a log
    // row.
    EXPECT_TRUE(waitOrThrow(terminal->db.orderItemDeletions().select()).isEmpty());
}

TEST_F(DeletionDemo, EachWayADeletionEndsHereAndOnTheServer)
{
    // Two printers, so that whatever goes to the receipt target cannot be mistaken for kitchen
    // output.
    FakeRawPrinter kitchen, receipts;
    HardwareConfig config;
    config.printerMode = PrinterMode::usb;
    config.kitchenPrinterTarget = QStringLiteral("network:127.0.0.1:%1").arg(kitchen.port());
    config.printerTarget = QStringLiteral("network:127.0.0.1:%1").arg(receipts.port());
    // Routing has to be ready before its state is handed to the kitchen send below.
    waitOrThrow(routing->ready());
    ASSERT_TRUE(waitOrThrow(hardware->update(config)));
    // Counts the connections that carry the cancellation marker. Ordinary kitchen tickets arrive
    // at the same printer and are left out. The printer lives through all cases, so the number
    // keeps growing and a case must compare before and after.
    const auto chits = [&kitchen] {
        int count = 0;
        for (const QByteArray &bytes : kitchen.connections())
            count += bytes.contains("!!! LEGV !!!") ? 1 : 0;
        return count;
    };

    using Kind = OrderCancellations::Outcome::Kind;
    // One way for a deletion to go: the state set up before it, then what must be true on both
    // sides afterwards.
    struct Case
    {
        const char *name;
        bool sent;           // the order went to the kitchen first
        const char *product; // the line deleted
        bool autoPrintKot;
        // Relative to the rest of the order, so it needs no knowledge of totals. If the lines come
        // to 18.5 and 1.5, deleting the plov leaves 1.5: a value of 1.0 sets 2.5 as paid and the
        // deletion is refused, while 0.0 sets 1.5 and the order ends exactly paid. Empty means the
        // paid amount is left alone.
        std::optional<double> paidLeft; // paid: the total less the line, plus this
        bool goneThereFirst;            // the back office deleted it on the server already
        bool twice;                     // pressed again while the first runs
        Kind kind;
        // Expected for the printed chit and for the callback given to deleteLine alike: both
        // happen once or not at all.
        bool chit;
        bool paidAfter; // the order here is "PAID" afterwards
    };
    const QList<Case> cases{
            {"a line not sent",
             false,
             "prd_tea",
             true,
             {},
             false,
             false,
             Kind::deleted,
             false,
             false},
            {"a sent line", true, "prd_plov", true, {}, false, false, Kind::deleted, true, false},
            {"kitchen tickets not printed",
             true,
             "prd_plov",
             false,
             {},
             false,
             false,
             Kind::deleted,
             false,
             false},
            {"already gone on the server",
             true,
             "prd_plov",
             true,
             {},
             true,
             false,
             Kind::deleted,
             true,
             false},
            {"below what is paid", true, "prd_plov", true, 1.0, false, false, Kind::belowPaid,
             false, false},
            {"exactly what is paid", true, "prd_plov", true, 0.0, false, false, Kind::deleted, true,
             true},
            {"a double press", true, "prd_plov", true, {}, false, true, Kind::deleted, true, false},
    };
    // The cases share one back end, store and printer. Each makes an order of its own, so one
    // case's deletion does not touch the next one's lines.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the kitchen send as well as the deletion, so in the case with printing off
        // neither step runs with tickets on.
        restaurant.autoPrintKot = c.autoPrintKot;
        const QString orderId = pushedOrder();
        // Read after the push, since the server id below is filled in by it.
        OrderEntity order = *waitOrThrow(orders->getOrderById(orderId)).value();
        if (c.sent) {
            const Result<bool> sent = waitOrThrow(kitchenSend->sendToKitchen(
                    hardware->state(), lines(orderId), order, routing->state(), restaurant, true));
            ASSERT_TRUE(sent);
        }
        OrderItemEntity line;
        // Line ids are not known beforehand, so the line is found by its product, which occurs
        // once in the order.
        for (const OrderItemEntity &each : lines(orderId))
            if (each.productId() == QLatin1String(c.product))
                line = each;
        const QString serverId = order.serverId().value_or(QString());
        ASSERT_FALSE(serverId.isEmpty());
        // Deletes the line behind the terminal's back. The server's line id is not the terminal's,
        // so it is looked up by product in the server's copy. The terminal still has the line and
        // must treat the server's not found as a success.
        if (c.goneThereFirst) {
            QString serverLine;
            for (const QJsonValue &item : onServer(serverId).value("items").toArray())
                if (item.toObject().value("productId").toString() == QLatin1String(c.product))
                    serverLine = item.toObject().value("id").toString();
            ASSERT_EQ(demo->request("DELETE",
                                    QStringLiteral("/orders/%1/items/%2").arg(serverId, serverLine),
                                    QJsonObject{{"reason", "Back office"}}, token)
                              .status,
                      200);
        }
        // Written straight into the store, so the paid amount is known here without a payment
        // being made.
        if (c.paidLeft)
            waitOrThrow(terminal->db.orders().update(
                    OrdersCompanion{.paidAmount =
                                            order.totalAmount() - line.totalAmount() + *c.paidLeft},
                    terminal->db.orders().col(QStringLiteral("id")).eq(orderId)));
        // Taken after the kitchen send, so that the difference further down belongs to the
        // deletion alone.
        const int chitsBefore = chits();
        int toasts = 0;
        AuthState auth;
        auth.role = QStringLiteral("CASHIER");
        auth.userName = QStringLiteral("Leyla");
        // Started but not yet awaited. This leaves the first deletion under way while the second
        // press is tried, and that press must come back as busy rather than wait or delete again.
        QCoro::Task<OrderCancellations::Outcome> first = cancellations->deleteLine(
                {orderId, line.id(), QStringLiteral("Stokda yoxdur"), auth}, [&] { ++toasts; });
        if (c.twice) {
            EXPECT_EQ(
                    waitOrThrow(cancellations->deleteLine({orderId, line.id(),
                                                           QStringLiteral("Stokda yoxdur"), auth}))
                            .kind,
                    Kind::busy);
        }
        const OrderCancellations::Outcome outcome = waitOrThrow(std::move(first));
        // The outcome can be there before the chit is out, so chits and callbacks are counted once
        // no detached task is left.
        DemoSync::settle([] { return detachedTasksRunning() == 0; }, 20000);
        EXPECT_EQ(outcome.kind, c.kind) << outcome.message.toStdString();
        const bool removed = c.kind == Kind::deleted;
        bool stillHere = false;
        for (const OrderItemEntity &each : lines(orderId))
            stillHere = stillHere || each.id() == line.id();
        EXPECT_EQ(stillHere, !removed);
        EXPECT_EQ(chits() - chitsBefore, c.chit ? 1 : 0);
        EXPECT_EQ(toasts, c.chit ? 1 : 0);
        EXPECT_EQ(waitOrThrow(orders->getOrderById(orderId)).value()->status()
                          == QLatin1String("PAID"),
                  c.paidAfter);
        // The server's copy: the line gone exactly when it went here, logged once.
        const QJsonObject there = onServer(serverId);
        bool onServerStill = false;
        for (const QJsonValue &item : there.value("items").toArray())
            onServerStill = onServerStill
                    || item.toObject().value("productId").toString() == QLatin1String(c.product);
        EXPECT_EQ(onServerStill, !removed);
        // One record in every successful case, including the double press and the line the back
        // office had removed: the terminal's later attempt adds no second entry.
        EXPECT_EQ(there.value("deletedItems").toArray().size(), removed ? 1 : 0);
        if (removed && !c.goneThereFirst)
            EXPECT_TRUE(Money::equal(
                    there.value("totalAmount").toDouble(),
                    waitOrThrow(orders->getOrderById(orderId)).value()->totalAmount()));
    }
}

// A combo goes to the server as its parts. Sent to the kitchen, pushed and
// pulled back, the order holds the parts as the kitchen has them: each a whole
// qəpik amount, together the combo's price; deleting one prints its chit; and
// a send of the order's lines afterwards prints only what is new.
TEST_F(DeletionDemo, AComboSentAndPulledBackIsInTheKitchenAsItsParts)
{
    FakeRawPrinter kitchen;
    HardwareConfig config;
    config.printerMode = PrinterMode::usb;
    config.kitchenPrinterTarget = QStringLiteral("network:127.0.0.1:%1").arg(kitchen.port());
    waitOrThrow(routing->ready());
    ASSERT_TRUE(waitOrThrow(hardware->update(config)));
    restaurant.autoPrintKot = true;
    // The same bounded loop as in pushedOrder, needed twice here: once for the new order and once
    // after the kitchen send.
    const auto push = [this] {
        for (int round = 0; round < 5; ++round)
            if (waitOrThrow(terminal->service->pushPending()) == 0)
                break;
    };
    // Reads the order and its lines afresh on every call, so a later send sees the parts that came
    // with the pull, not the combo line. Both a failed result and a plain false count as a
    // failure.
    const auto sendAll = [&](const QString &orderId) {
        const OrderEntity order = *waitOrThrow(orders->getOrderById(orderId)).value();
        const Result<bool> sent = waitOrThrow(kitchenSend->sendToKitchen(
                hardware->state(), lines(orderId), order, routing->state(), restaurant, true));
        EXPECT_TRUE(sent && sent.value());
    };

    CartState cart;
    cart.tableId = QStringLiteral("tbl_salon_2");
    CartItem lunch = demoLine(QStringLiteral("combo:cmb_business_lunch"), 17);
    lunch.product.name = QStringLiteral("Biznes nahar");
    // Overrides the 18 that demoLine sets.
    lunch.product.vatRate = 0;
    cart.items = {lunch};
    const Result<OrderEntity> made =
            waitOrThrow(orders->createOrder(cart, "usr", "tnt_demo_0001", "usr", "Leyla", 0));
    ASSERT_TRUE(made);
    const QString orderId = made.value().id();
    push();
    sendAll(orderId);
    // Each print is one connection, and the rest of the test counts on the positions: 0 is this
    // ticket, 1 the cancellation chit, 2 the tea.
    ASSERT_EQ(kitchen.connectionCount(), 1);
    // Pushed again after the send, so the server knows the lines as sent before they are pulled
    // back.
    push();

    // From here the order holds the server's parts in place of the single combo line.
    waitOrThrow(terminal->service->pullOpenOrders());
    const QList<OrderItemEntity> parts = lines(orderId);
    ASSERT_EQ(parts.size(), 3);
    double sum = 0;
    OrderItemEntity kebab;
    for (const OrderItemEntity &part : parts) {
        EXPECT_EQ(part.status(), QStringLiteral("SENT")) << part.productId().toStdString();
        EXPECT_TRUE(part.sentAt().has_value());
        // An amount in whole qəpik times 100 lies within 1e-6 of an integer. An even third of 17,
        // 5.6667, gives 566.67 against 567 and fails; 5.67 gives 567 and passes.
        EXPECT_NEAR(part.totalAmount() * 100, std::round(part.totalAmount() * 100), 1e-6);
        sum += Money::round(part.totalAmount());
        if (part.productId() == QLatin1String("prd_kebab"))
            kebab = part;
    }
    EXPECT_TRUE(Money::equal(sum, 17)) << sum;
    // The stored subtotal must agree with the parts too, not just with the price the combo was
    // sold at.
    EXPECT_TRUE(Money::equal(sum, waitOrThrow(orders->getOrderById(orderId)).value()->subtotal()));

    // A part can be deleted like any other line, although the terminal never sold it as one.
    const OrderCancellations::Outcome deleted = remove(orderId, kebab);
    EXPECT_EQ(deleted.kind, OrderCancellations::Outcome::Kind::deleted)
            << deleted.message.toStdString();
    DemoSync::settle([] { return detachedTasksRunning() == 0; }, 20000);
    ASSERT_EQ(kitchen.connectionCount(), 2);
    EXPECT_TRUE(kitchen.connections().at(1).contains("!!! LEGV !!!"));

    CartState more;
    more.items = {demoLine(QStringLiteral("prd_tea"), 1.5)};
    // Added after the deletion, so the order now mixes parts the kitchen already has with one line
    // it has not seen.
    ASSERT_TRUE(waitOrThrow(
            orders->addItemsToOrder(more, *waitOrThrow(orders->getOrderById(orderId)).value())));
    sendAll(orderId);
    ASSERT_EQ(kitchen.connectionCount(), 3);
    // The third print holds the tea and none of the remaining parts. Had the pull lost their sent
    // state, they would be printed, and cooked, a second time.
    const QByteArray ticket = kitchen.connections().at(2);
    EXPECT_TRUE(ticket.contains("prd_tea"));
    EXPECT_FALSE(ticket.contains("Ayran") || ticket.contains("salat"));
}
