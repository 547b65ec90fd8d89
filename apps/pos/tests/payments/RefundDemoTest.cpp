// A paid take-away refunded by a manager on terminal A, against a running
// demo back end, with terminal B holding the same order as paid: the order is
// open again with nothing paid on A, on the server and on B after its pull
// (which must not close it again), it leaves the day's sales, history and
// Z-report, and the same payment is not refunded a second time.
#include "fixtures/CatalogSeed.h"
#include "fixtures/DemoSync.h"
#include "fixtures/ProgramPrintPeers.h"

#include "core/orders/OpenOrdersFeed.h"
#include "core/orders/OrderHistory.h"
#include "core/orders/OrderService.h"
#include "platform/i18n/keys/orders.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

const QString kRefundTenant = QStringLiteral("tnt_demo_0001");

// One terminal: its store, sync service and order service on the demo back end.
struct RefundTerminal
{
    RefundTerminal(const DemoBackendProcess &demo, const QString &token, const QString &store)
        : sync(demo.baseUrl(), token, store)
    {
        sync.network.kinds = {"none"}; // the test pushes and pulls itself
        CatalogSeed::loadInto(sync.db);
        orders = std::make_unique<PrintingOrderService>(sync.db, *sync.service, sync.api, tones,
                                                        programPrintPeers());
    }

    OrderEntity order(const QString &id)
    {
        const std::optional<OrderEntity> found =
                waitOrThrow(sync.db.orders().getSingleOrNull(sync.db.orders().col("id").eq(id)));
        EXPECT_TRUE(found.has_value()) << id.toStdString();
        return found.value_or(OrderEntity());
    }
    // The local id of the order the server knows as `serverId`.
    QString localIdOf(const QString &serverId)
    {
        const QList<OrderEntity> rows = waitOrThrow(
                sync.db.orders().select(Query{sync.db.orders().col("server_id").eq(serverId)}));
        EXPECT_EQ(rows.size(), 1);
        return rows.isEmpty() ? QString() : rows.first().id();
    }
    qsizetype paymentsOf(const QString &orderId)
    {
        return waitOrThrow(sync.db.payments().select(
                                   Query{sync.db.payments().col("order_id").eq(orderId)}))
                .size();
    }
    bool onTheBoard(const QString &orderId)
    {
        return waitOrThrow(sync.db.orders().count(
                       sync.db.orders().col("id").eq(orderId)
                       && sync.db.orders().col("status").isIn(OpenOrdersFeed::openStatuses())))
                == 1;
    }

    DemoSync sync;
    QuietTones tones;
    std::unique_ptr<PrintingOrderService> orders;
};

class RefundDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        manager = demo.signIn(QStringLiteral("2222"));
        ASSERT_FALSE(manager.isEmpty());
        a = std::make_unique<RefundTerminal>(demo, manager, m_dir.filePath("a.sqlite"));
        b = std::make_unique<RefundTerminal>(demo, manager, m_dir.filePath("b.sqlite"));
    }

    QJsonObject get(const QString &path)
    {
        const DemoBackendProcess::Reply reply = demo.request("GET", path, {}, manager);
        EXPECT_EQ(reply.status, 200) << path.toStdString();
        return reply.body.toObject();
    }
    // The day's figures as the reports, the Z-report and the day report give them.
    QJsonObject figures()
    {
        const QString day = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
        const QJsonObject z =
                get(QStringLiteral("/reports/z-report/") + day).value("data").toObject();
        const QJsonObject summary = z.value("summary").toObject();
        const QJsonArray top =
                get(QStringLiteral("/reports/top-products?from=%1T00:00:00&to=%1T23:59:59")
                            .arg(day))
                        .value("data")
                        .toArray();
        const QJsonObject metrics = get(QStringLiteral("/manager/dashboard/overview?period=today"))
                                            .value("data")
                                            .toObject()
                                            .value("metrics")
                                            .toObject();
        return QJsonObject{{"paidOrders", summary.value("paidOrders")},
                           {"openOrders", summary.value("openOrders")},
                           {"revenue", summary.value("totalRevenue")},
                           {"paymentMethods", z.value("paymentBreakdown").toArray().size()},
                           {"bestSellers", top.size()},
                           {"sales", metrics.value("sales")},
                           {"refunds", metrics.value("refundsTotal")}};
    }

    // The day of the back end's reports is UTC's, as is the test's.
    DemoBackendProcess demo{{{QStringLiteral("TZ"), QStringLiteral("UTC")},
                             {QStringLiteral("VELMORA_DEMO_TZ"), QStringLiteral("UTC")}}};
    QString manager;
    QTemporaryDir m_dir;
    std::unique_ptr<RefundTerminal> a;
    std::unique_ptr<RefundTerminal> b;
};

TEST_F(RefundDemo, ARefundedTakeAwayIsOpenEverywhereOutOfTheSalesAndRefundedOnce)
{
    // A take-away sold on A; B learns of it while it is open and then as paid.
    CartItem plov;
    plov.product = CartProduct{.id = QStringLiteral("prd_plov"),
                               .tenantId = kRefundTenant,
                               .categoryId = QStringLiteral("cat_hot"),
                               .name = QStringLiteral("Şah plov"),
                               .price = 18.5};
    plov.quantity = 2;
    CartState cart;
    cart.items = {plov};
    cart.orderType = QStringLiteral("TAKEAWAY");
    const Result<OrderEntity> made =
            waitOrThrow(a->orders->createOrder(cart, "usr", kRefundTenant, "usr", "Murad", 0));
    ASSERT_TRUE(made);
    const QString orderId = made.value().id();
    ASSERT_EQ(waitOrThrow(a->sync.service->pushPending()), 1);
    waitOrThrow(b->sync.service->pullOpenOrders());
    const QString paymentId = newUuid();
    const double total = a->order(orderId).totalAmount();
    ASSERT_TRUE(waitOrThrow(a->orders->addPayment(paymentId, "CASH", orderId, {}, total)));
    ASSERT_EQ(waitOrThrow(a->sync.service->pushPending()), 2) << "the payment and \"PAID\"";
    const QString serverId = *a->order(orderId).serverId();
    const QString onB = b->localIdOf(serverId);
    waitOrThrow(b->sync.service->pullOpenOrders());
    ASSERT_EQ(b->order(onB).status(), QStringLiteral("PAID"));
    EXPECT_EQ(figures(),
              (QJsonObject{{"paidOrders", 1},
                           {"openOrders", 0},
                           {"revenue", total},
                           {"paymentMethods", 1},
                           {"bestSellers", 1},
                           {"sales", total},
                           {"refunds", 0}}));

    // Refunded on A: open again with nothing paid, on the board.
    const Result<OrderEntity> refunded = waitOrThrow(a->orders->refundOrderPayments(
            orderId, {paymentId}, QStringLiteral("Səhv sifariş"), newUuid()));
    ASSERT_TRUE(refunded) << refunded.failure().message.toStdString();
    const auto expectReopened = [&](RefundTerminal &terminal, const QString &id,
                                    const char *where) {
        SCOPED_TRACE(where);
        const OrderEntity order = terminal.order(id);
        EXPECT_EQ(order.status(), QStringLiteral("SERVED"));
        EXPECT_DOUBLE_EQ(order.paidAmount(), 0.0);
        EXPECT_FALSE(order.paidAt().has_value());
        EXPECT_EQ(terminal.paymentsOf(id), 0);
        EXPECT_TRUE(terminal.onTheBoard(id));
    };
    expectReopened(*a, orderId, "A, after its refund");

    // The server holds it open as well, for every terminal's board.
    const QJsonObject stored = get(QStringLiteral("/orders/") + serverId).value("data").toObject();
    EXPECT_EQ(stored.value("status").toString(), QStringLiteral("SERVED"));
    EXPECT_DOUBLE_EQ(stored.value("paidAmount").toDouble(), 0.0);
    EXPECT_FALSE(
            stored.value("payments").toArray().first().toObject().value("refundedAt").isNull());
    QStringList open;
    for (const QJsonValue &order : get(QStringLiteral("/orders/open")).value("data").toArray())
        open << order.toObject().value("id").toString();
    EXPECT_EQ(open, QStringList{serverId});

    // A sends its note and pulls; B pulls: both keep it open, nobody closes it again.
    EXPECT_EQ(waitOrThrow(a->sync.service->pushPending()), 1) << "the refund's note";
    waitOrThrow(a->sync.service->pullOpenOrders());
    expectReopened(*a, orderId, "A, after its pull");
    waitOrThrow(b->sync.service->pullOpenOrders());
    expectReopened(*b, onB, "B, after its pull");
    EXPECT_EQ(waitOrThrow(a->sync.service->pushPending()), 0);
    EXPECT_EQ(waitOrThrow(b->sync.service->pushPending()), 0) << "B queues no \"PAID\" again";
    EXPECT_EQ(get(QStringLiteral("/orders/") + serverId).value("data").toObject().value("status"),
              QStringLiteral("SERVED"));

    // No longer a sale anywhere: the reports, the Z-report, the day report, the history.
    EXPECT_EQ(figures(),
              (QJsonObject{{"paidOrders", 0},
                           {"openOrders", 1},
                           {"revenue", 0},
                           {"paymentMethods", 0},
                           {"bestSellers", 0},
                           {"sales", 0},
                           {"refunds", total}}));
    for (RefundTerminal *terminal : {a.get(), b.get()}) {
        const Result<HistorySummary> history = waitOrThrow(
                readHistorySummary(terminal->sync.db, QDate::currentDate(), HistoryFilter::all));
        ASSERT_TRUE(history);
        EXPECT_EQ(history.value().orders, 1);
        EXPECT_EQ(history.value().paid, 0);
        EXPECT_DOUBLE_EQ(history.value().revenue, 0.0);
    }

    // The same payment once more (a detail still showing it): refused, nothing changes.
    const Result<OrderEntity> again = waitOrThrow(a->orders->refundOrderPayments(
            orderId, {paymentId}, QStringLiteral("Yenə"), newUuid()));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.failure().kind, FailureKind::refused);
    EXPECT_EQ(again.failure().message, t(tr::ordersRefundedAlready));
    expectReopened(*a, orderId, "A, after the second refund");
    EXPECT_FALSE(a->order(orderId).notes().value_or(QString()).contains(QStringLiteral("Yenə")));
    EXPECT_EQ(figures().value("refunds"), total);
}

} // namespace
