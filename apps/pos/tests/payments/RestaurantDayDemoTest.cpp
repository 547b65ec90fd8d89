// A restaurant's day on two terminals against a running demo back end, along
// every money path at once: a table with a combo, a line discount and a
// service charge sent to the kitchen on A; a delivery with its fee paid; a
// combo part deleted on B, which prints its one cancellation chit there (the
// server told B that A sent it); the table paid by card with a tip and
// loyalty points spent and earned, its receipt adding up; each payment, the
// tip and the points held once on the server, and B showing the bill paid as
// A does; then a manager's refund that A, B and the server agree on, and that
// is not given twice.
#include "fixtures/CatalogSeed.h"
#include "fixtures/DemoSync.h"
#include "fixtures/ProgramPrintPeers.h"

#include "EscPosDecoder.h"
#include "FakeRawPrinter.h"

#include "core/loyalty/LoyaltySettlement.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/ThermalPrinterService.h"
#include "core/loyalty/LoyaltyRepository.h"
#include "orders/Money.h"
#include "core/orders/OrderCancellations.h"
#include "core/sync/OrderPayloads.h"
#include "core/orders/OrderService.h"
#include "core/orders/RecentLocalPrints.h"
#include "platform/storage/AppSecureStorage.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

const QString kDayTenant = QStringLiteral("tnt_demo_0001");
const QString kDayCustomer = QStringLiteral("cus_demo_kamran");

CartItem dayLine(const QString &productId, const QString &name, double price, double quantity,
                 const QString &categoryId, double discountPercent = 0)
{
    CartItem item;
    item.product = CartProduct{.id = productId,
                               .tenantId = kDayTenant,
                               .categoryId = categoryId,
                               .name = name,
                               .price = price,
                               .vatRate = 18};
    item.quantity = quantity;
    item.discountPercent = discountPercent;
    return item;
}

// One terminal: its store, sync service, order service and its own kitchen
// and receipt printers listening on loopback.
struct DayTerminal
{
    DayTerminal(const DemoBackendProcess &demo, const QString &token, const QString &store)
        : sync(demo.baseUrl(), token, store)
    {
        sync.network.kinds = {"none"}; // the test pushes and pulls itself
        CatalogSeed::loadInto(sync.db);
        orders = std::make_unique<PrintingOrderService>(sync.db, *sync.service, sync.api, tones,
                                                        programPrintPeers());
        kitchenSend = std::make_unique<KitchenSend>(sync.db, *orders, programKitchenPeers());
        hardware.printerMode = PrinterMode::usb;
        hardware.kitchenPrinterTarget = QStringLiteral("network:127.0.0.1:%1").arg(kitchen.port());
        hardware.printerTarget = QStringLiteral("network:127.0.0.1:%1").arg(receipts.port());
    }

    OrderEntity order(const QString &id)
    {
        const std::optional<OrderEntity> found =
                waitOrThrow(sync.db.orders().getSingleOrNull(sync.db.orders().col("id").eq(id)));
        EXPECT_TRUE(found.has_value()) << id.toStdString();
        return found.value_or(OrderEntity());
    }
    QString localIdOf(const QString &serverId)
    {
        const QList<OrderEntity> rows = waitOrThrow(
                sync.db.orders().select(Query{sync.db.orders().col("server_id").eq(serverId)}));
        EXPECT_EQ(rows.size(), 1);
        return rows.isEmpty() ? QString() : rows.first().id();
    }
    QList<PaymentEntity> payments(const QString &orderId)
    {
        return waitOrThrow(
                sync.db.payments().select(Query{sync.db.payments().col("order_id").eq(orderId)}));
    }
    // Pushes until nothing is left to send; every entry must be taken.
    void pushAll()
    {
        const SyncQueueTable &queue = sync.db.syncQueue();
        for (int round = 0; round < 10; ++round)
            if (waitOrThrow(sync.service->pushPending()) == 0)
                break;
        EXPECT_EQ(waitOrThrow(queue.count(queue.col("status").ne("processed"))), 0);
    }
    // What a terminal shows of the order: its status, total and lines.
    std::string state(const QString &orderId)
    {
        const OrderEntity o = order(orderId);
        QStringList lines;
        for (const OrderItemEntity &line : waitOrThrow(sync.db.getOrderItems(orderId)))
            lines << line.productId() + QLatin1Char(' ') + Money::format(line.totalAmount());
        lines.sort();
        return QStringLiteral("%1 total %2 | %3")
                .arg(o.status(), Money::format(o.totalAmount()), lines.join(QStringLiteral(", ")))
                .toStdString();
    }

    DemoSync sync;
    QuietTones tones;
    std::unique_ptr<PrintingOrderService> orders;
    std::unique_ptr<KitchenSend> kitchenSend;
    FakeRawPrinter kitchen;
    FakeRawPrinter receipts;
    HardwareConfig hardware;
};

bool printedCount(const FakeRawPrinter &printer, int count)
{
    // Wait for more than expected, so a second print would be seen too.
    DemoSync::settle([&] { return printer.finishedCount() > count; }, 1500);
    return printer.finishedCount() == count;
}

class RestaurantDayDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        manager = demo.signIn(QStringLiteral("2222"));
        ASSERT_FALSE(manager.isEmpty());
        a = std::make_unique<DayTerminal>(demo, manager, m_dir.filePath("a.sqlite"));
        b = std::make_unique<DayTerminal>(demo, manager, m_dir.filePath("b.sqlite"));
    }

    QJsonObject onServer(const QString &serverId)
    {
        const DemoBackendProcess::Reply reply =
                demo.request("GET", QStringLiteral("/orders/") + serverId, {}, manager);
        EXPECT_EQ(reply.status, 200) << serverId.toStdString();
        return reply.body.toObject().value("data").toObject();
    }
    double points()
    {
        LoyaltyRepository repository(a->sync.api);
        const Result<QList<LoyaltyCustomer>> listed =
                waitOrThrow(repository.listCustomers(QStringLiteral("kamran")));
        EXPECT_TRUE(listed);
        EXPECT_EQ(listed ? listed.value().size() : 0, 1);
        return listed && !listed.value().isEmpty() ? listed.value().first().points : -1;
    }

    DemoBackendProcess demo;
    QString manager;
    QTemporaryDir m_dir;
    std::unique_ptr<DayTerminal> a;
    std::unique_ptr<DayTerminal> b;
};

TEST_F(RestaurantDayDemo, EveryMoneyPathOfTheDayAgreesOnBothTerminalsAndTheServer)
{
    const double startPoints = points();
    ASSERT_GT(startPoints, 30);

    // --- A: a table with a combo, a kebab at 10 % off and 10 % service, sent.
    CartState table;
    table.tableId = QStringLiteral("tbl_salon_1");
    table.customerId = kDayCustomer;
    table.items = {dayLine("combo:cmb_business_lunch", "Biznes nahar", 17, 1, "cmbcat_lunch"),
                   dayLine("prd_kebab", "Lülə kabab", 12, 2, "cat_hot", 10)};
    const Result<OrderEntity> made = waitOrThrow(a->orders->createOrder(
            table, "usr", kDayTenant, "usr", "Orxan", table.subtotal() * 10 / 100.0));
    ASSERT_TRUE(made) << made.failure().message.toStdString();
    const QString tableId = made.value().id();
    const Result<bool> sent = waitOrThrow(a->kitchenSend->sendToKitchen(
            a->hardware, waitOrThrow(a->sync.db.getOrderItems(tableId)), a->order(tableId),
            PrintRoutingConfig{}, RestaurantSettings{}, true));
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent.value());
    EXPECT_TRUE(printedCount(a->kitchen, 1)) << a->kitchen.finishedCount() << " kitchen tickets";
    a->pushAll();
    const QString tableServerId = a->order(tableId).serverId().value_or(QString());
    ASSERT_FALSE(tableServerId.isEmpty());
    EXPECT_TRUE(Money::equal(onServer(tableServerId).value("totalAmount").toDouble(),
                             a->order(tableId).totalAmount()));

    // --- A: a delivery with a fee of 3.00, paid in cash.
    CartState delivery;
    delivery.orderType = QStringLiteral("DELIVERY");
    delivery.deliveryFee = 3.0;
    delivery.items = {dayLine("prd_kebab", "Lülə kabab", 12, 1, "cat_hot")};
    const Result<OrderEntity> deliveryMade =
            waitOrThrow(a->orders->createOrder(delivery, "usr", kDayTenant, "usr", "Orxan", 0));
    ASSERT_TRUE(deliveryMade);
    const QString deliveryId = deliveryMade.value().id();
    EXPECT_TRUE(Money::equal(a->order(deliveryId).totalAmount(), 15.0));
    ASSERT_TRUE(waitOrThrow(a->orders->addPayment(newUuid(), "CASH", deliveryId, {}, 15.0)));
    a->pushAll();
    const QJsonObject deliveryThere = onServer(*a->order(deliveryId).serverId());
    EXPECT_TRUE(Money::equal(deliveryThere.value("totalAmount").toDouble(), 15.0))
            << deliveryThere.value("totalAmount").toDouble();
    EXPECT_EQ(deliveryThere.value("status").toString(), QStringLiteral("PAID"));
    EXPECT_EQ(deliveryThere.value("payments").toArray().size(), 1);

    // --- B pulls and deletes one part of the combo, as the order screen
    // does: A sent it, so B's kitchen printer gets its one cancellation chit.
    waitOrThrow(b->sync.service->pullOpenOrders());
    const QString onB = b->localIdOf(tableServerId);
    ASSERT_FALSE(onB.isEmpty());
    std::optional<OrderItemEntity> part;
    for (const OrderItemEntity &line : waitOrThrow(b->sync.db.getOrderItems(onB))) {
        EXPECT_EQ(line.status(), QStringLiteral("SENT")) << line.productId().toStdString();
        if (line.productId() == QLatin1String("prd_shepherd"))
            part = line;
    }
    ASSERT_TRUE(part) << b->state(onB);
    PrintLayoutHolder printLayout;
    ThermalPrinterService thermal{printLayout};
    CashDrawerService drawer;
    PrintRoutingService routing(programSecureStorage());
    HardwareConfigService hardware(programSecureStorage(), thermal, printLayout, drawer);
    RecentLocalPrints recentPrints;
    OrderCancellations cancellations(b->sync.db, b->sync.api, *b->orders, *b->sync.service,
                                     hardware, routing, recentPrints,
                                     [] { return RestaurantSettings{}; });
    waitOrThrow(routing.ready());
    ASSERT_TRUE(waitOrThrow(hardware.update(b->hardware)));
    AuthState waiter;
    waiter.role = QStringLiteral("MANAGER");
    waiter.userName = QStringLiteral("Orxan");
    const OrderCancellations::Outcome deleted = waitOrThrow(cancellations.deleteLine(
            {onB, part->id(), QStringLiteral("Müştəri istəmədi"), waiter}));
    ASSERT_EQ(deleted.kind, OrderCancellations::Outcome::Kind::deleted)
            << deleted.message.toStdString();
    EXPECT_TRUE(deleted.wasSent);
    ASSERT_TRUE(printedCount(b->kitchen, 1)) << b->kitchen.finishedCount() << " chits on B";
    // The printer's alphabet has no Azerbaijani letters: "Çoban salatı" prints as below.
    QStringList chit;
    for (const QString &line : printedLines(b->kitchen.connections().first()))
        chit << line.trimmed();
    const std::string chitText = chit.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(chit.contains(QStringLiteral("!!! LEGV !!!"))) << chitText;
    EXPECT_TRUE(chit.contains(QStringLiteral("1 x Coban salati    legv olundu."))) << chitText;
    EXPECT_TRUE(chit.contains(QStringLiteral("Sebeb: Musteri istemedi"))) << chitText;
    EXPECT_EQ(a->kitchen.finishedCount(), 1) << "nothing more on A's kitchen printer";
    b->pushAll();
    waitOrThrow(a->sync.service->pullOpenOrders());
    EXPECT_EQ(a->state(tableId), b->state(onB));
    const double bill = a->order(tableId).totalAmount();
    EXPECT_TRUE(Money::equal(onServer(tableServerId).value("totalAmount").toDouble(), bill));

    // --- A: the table paid by card, with a tip and 30 points spent.
    const double tip = 2.5;
    const QString paymentId = newUuid();
    const PaidCartLoyalty loyalty{.customerId = kDayCustomer, .redeemedPoints = 30};
    ASSERT_TRUE(waitOrThrow(a->orders->addPayment(paymentId, "CARD", tableId, {}, bill, loyalty)));
    ASSERT_TRUE(waitOrThrow(a->orders->queueTips(newUuid(), a->order(tableId),
                                                 {TipSplit{"usr", tip, QStringLiteral("CARD")}})));
    ASSERT_TRUE(waitOrThrow(a->orders->finalizePayment(a->hardware, false, false, a->order(tableId),
                                                       true, tip, RestaurantSettings{})));
    a->pushAll();
    LoyaltySettlement settlement(a->sync.db, a->sync.api, *a->sync.service, a->sync.network,
                                 a->sync.diagnostics, a->sync.events);
    a->sync.network.kinds = {QStringLiteral("wifi")};
    const LoyaltySettled settled = waitOrThrow(settlement.settle(loyalty));
    EXPECT_EQ(settled.redeem, LoyaltySettled::Step::sent);
    EXPECT_EQ(settled.award, LoyaltySettled::Step::sent);
    const double earned = settled.pointsAwarded.value_or(QString()).toDouble();
    EXPECT_GT(earned, 0);
    a->sync.network.kinds = {QStringLiteral("none")};

    // The receipt as printed: its amounts add up to its total.
    ASSERT_TRUE(printedCount(a->receipts, 1)) << a->receipts.finishedCount() << " receipts";
    const QStringList printed = printedLines(a->receipts.connections().first());
    const std::string paper = printed.join(QLatin1Char('\n')).toStdString();
    static const QRegularExpression amount(
            QStringLiteral("^(.*?)[\\s:|]+(-?\\d+\\.\\d\\d)(?: AZN)?$"));
    static const QRegularExpression productLine(QStringLiteral(" x\\d+$"));
    QMap<QString, double> labelled;
    double lineSum = 0;
    int lineCount = 0;
    for (const QString &text : printed) {
        const QRegularExpressionMatch match = amount.match(text.simplified());
        if (!match.hasMatch())
            continue;
        const QString label = match.captured(1).trimmed();
        if (productLine.match(label).hasMatch()) {
            lineSum += match.captured(2).toDouble();
            ++lineCount;
        } else {
            labelled.insert(label, match.captured(2).toDouble());
        }
    }
    EXPECT_EQ(lineCount, 3) << "two combo parts and the kebabs\n" << paper;
    EXPECT_TRUE(Money::equal(lineSum, labelled.value("Ara cem"))) << paper;
    ASSERT_TRUE(labelled.contains("YEKUN")) << paper;
    const double printedTotal = labelled.value("YEKUN");
    EXPECT_TRUE(Money::equal(printedTotal, bill)) << paper;
    const double sum = labelled.value("Ara cem") - std::abs(labelled.value("Endirim"))
            + labelled.value("Servis haqqi") + labelled.value("Catdirilma");
    EXPECT_TRUE(Money::equal(sum, printedTotal)) << paper;
    EXPECT_GT(labelled.value("Servis haqqi"), 0) << paper;
    EXPECT_GT(std::abs(labelled.value("Endirim")), 0) << paper;
    EXPECT_TRUE(Money::equal(labelled.value("Bexsis"), tip)) << paper;
    EXPECT_TRUE(Money::equal(labelled.value("ODENILEN"), printedTotal + tip)) << paper;
    EXPECT_TRUE(Money::equal(labelled.value("Kart"), bill)) << paper;

    // --- The server holds the payment, the tip and the points once, also
    // after every entry went a second time (as after a lost answer).
    waitOrThrow(a->sync.db.syncQueue().update(
            SyncQueueCompanion{.status = QStringLiteral("pending")}, Expr()));
    a->pushAll();
    waitOrThrow(settlement.sendPending());
    const QJsonObject paidThere = onServer(tableServerId);
    EXPECT_EQ(paidThere.value("status").toString(), QStringLiteral("PAID"));
    ASSERT_EQ(paidThere.value("payments").toArray().size(), 1);
    EXPECT_TRUE(Money::equal(paidThere.value("paidAmount").toDouble(), bill));
    EXPECT_EQ(paidThere.value("tips").toArray().size(), 1);
    EXPECT_TRUE(Money::equal(paidThere.value("tipAmount").toDouble(), tip));
    EXPECT_EQ(onServer(*a->order(deliveryId).serverId()).value("payments").toArray().size(), 1);
    EXPECT_TRUE(Money::equal(points(), startPoints - 30 + earned))
            << points() << " vs " << startPoints << " - 30 + " << earned;

    // Both terminals show the same paid order after a pull: on B, which
    // finds it paid on the server, with A's payment, paid amount and tip.
    waitOrThrow(a->sync.service->pullOpenOrders());
    waitOrThrow(b->sync.service->pullOpenOrders());
    EXPECT_EQ(a->order(tableId).status(), QStringLiteral("PAID"));
    EXPECT_EQ(a->state(tableId), b->state(onB));
    for (auto [terminal, id, where] :
         {std::tuple{a.get(), tableId, "A"}, std::tuple{b.get(), onB, "B"}}) {
        SCOPED_TRACE(where);
        const OrderEntity paid = terminal->order(id);
        EXPECT_TRUE(Money::equal(paid.paidAmount(), bill)) << paid.paidAmount();
        EXPECT_TRUE(Money::equal(paid.tipAmount(), tip)) << paid.tipAmount();
        const QList<PaymentEntity> taken = terminal->payments(id);
        ASSERT_EQ(taken.size(), 1);
        EXPECT_TRUE(Money::equal(taken.first().amount(), bill)) << taken.first().amount();
        EXPECT_EQ(taken.first().method(), QStringLiteral("CARD"));
    }

    // --- Refunded by the manager on A: open with nothing paid everywhere.
    const Result<OrderEntity> refunded = waitOrThrow(a->orders->refundOrderPayments(
            tableId, {paymentId}, QStringLiteral("Səhv ödəniş"), newUuid()));
    ASSERT_TRUE(refunded) << refunded.failure().message.toStdString();
    a->pushAll();
    waitOrThrow(a->sync.service->pullOpenOrders());
    waitOrThrow(b->sync.service->pullOpenOrders());
    const QJsonObject refundedThere = onServer(tableServerId);
    EXPECT_EQ(refundedThere.value("status").toString(), QStringLiteral("SERVED"));
    EXPECT_DOUBLE_EQ(refundedThere.value("paidAmount").toDouble(), 0.0);
    for (auto [terminal, id, where] :
         {std::tuple{a.get(), tableId, "A"}, std::tuple{b.get(), onB, "B"}}) {
        SCOPED_TRACE(where);
        EXPECT_EQ(terminal->order(id).status(), QStringLiteral("SERVED"));
        EXPECT_DOUBLE_EQ(terminal->order(id).paidAmount(), 0.0);
        EXPECT_TRUE(terminal->payments(id).isEmpty());
    }
    EXPECT_EQ(a->state(tableId), b->state(onB));
    EXPECT_EQ(waitOrThrow(b->sync.service->pushPending()), 0) << "B closes nothing again";

    // The same payment a second time: refused, nothing changes.
    const Result<OrderEntity> again = waitOrThrow(a->orders->refundOrderPayments(
            tableId, {paymentId}, QStringLiteral("Yenə"), newUuid()));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.failure().kind, FailureKind::refused);
    EXPECT_EQ(onServer(tableServerId).value("status").toString(), QStringLiteral("SERVED"));
    EXPECT_EQ(a->order(tableId).status(), QStringLiteral("SERVED"));
}

} // namespace
