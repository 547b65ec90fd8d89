#include "fixtures/KilledChild.h"
#include "fixtures/DemoSync.h"

#include "BuildFlavour.h"
#include "FakeBackend.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::pos;

// A terminal killed at any moment while the open-orders pull rewrites the
// lines of many orders leaves each order with all its old lines or all its
// new ones, never a mix or a part.
namespace {

const char *kOpenOrdersStoreVariable = "VELMORA_OPEN_ORDERS_CRASH_CHILD_STORE";
constexpr int kOrders = 300;
constexpr int kOpenOrderLines = 5;

const int kOpenOrdersRuns = sanitizedBuild() ? 3 : 8;

// The server's list in its `generation`: every order's lines carry it in their
// ids, so each answer replaces every line of every order.
QJsonArray openOrders(int generation)
{
    QJsonArray orders;
    for (int n = 0; n < kOrders; ++n) {
        const QString id = QStringLiteral("srv-%1").arg(n);
        QJsonArray items;
        for (int i = 0; i < kOpenOrderLines; ++i)
            items << QJsonObject{
                    {"id", QStringLiteral("%1-g%2-l%3").arg(id).arg(generation).arg(i)},
                    {"productId", "prd_tea"},
                    {"productName", "Çay"},
                    {"quantity", 1},
                    {"unitPrice", 1.5},
                    {"totalAmount", 1.5},
                    {"createdAt", "2025-03-07T10:00:00Z"}};
        orders << QJsonObject{{"id", id},
                              {"tenantId", "tnt_demo_0001"},
                              {"status", "OPEN"},
                              {"totalAmount", 1.5 * kOpenOrderLines},
                              {"openedAt", "2025-03-07T10:00:00Z"},
                              {"items", items}};
    }
    return orders;
}

// The generation part of a line id ("srv-3-g12-l4" gives "g12").
QString generationOf(const QString &lineId)
{
    return lineId.section(QLatin1Char('-'), 2, 2);
}

TEST(OpenOrdersCrash, KilledWhileMergingEachOrderKeepsItsOldOrItsNewLines)
{
    QTemporaryDir dir;
    const QString store = dir.filePath("velmora.sqlite");
    QSet<QString> seen; // generations found after the runs
    for (int run = 0; run < kOpenOrdersRuns; ++run) {
        SCOPED_TRACE(run);
        const KilledChildRun child =
                runChildUntilKilled(QStringLiteral("OpenOrdersCrashChild.*"),
                                    {{kOpenOrdersStoreVariable, store}}, 100, 1500);
        ASSERT_TRUE(child.started) << child.output.toStdString();

        AppDatabase db(store);
        const QList<OrderEntity> orders = waitOrThrow(db.orders().select());
        EXPECT_EQ(orders.size(), kOrders);
        QSet<QString> generations;
        for (const OrderEntity &order : orders) {
            const QList<OrderItemEntity> lines = waitOrThrow(db.getOrderItems(order.id()));
            QSet<QString> own;
            for (const OrderItemEntity &line : lines)
                own.insert(generationOf(line.id()));
            EXPECT_EQ(lines.size(), kOpenOrderLines) << order.id().toStdString();
            EXPECT_EQ(own.size(), 1) << order.id().toStdString();
            generations += own;
        }
        // The merge of one answer is one transaction.
        EXPECT_EQ(generations.size(), 1);
        seen += generations;
    }
    // The children got further than their first pull: lines were rewritten
    // while they were killed.
    EXPECT_GT(seen.size(), 1);
}

// The child: pulls the open orders once, so the store holds them, then again
// and again, each answer a new generation of lines, until it is killed.
TEST(OpenOrdersCrashChild, PullsUntilKilled)
{
    const QString store = qEnvironmentVariable(kOpenOrdersStoreVariable);
    if (store.isEmpty())
        GTEST_SKIP() << "runs only as the child of OpenOrdersCrash";
    FakeBackend backend;
    int generation = QRandomGenerator::global()->bounded(1000000);
    backend.on("GET", "/api/v1/orders/open", [&generation](const RecordedRequest &) {
        return FakeResponse::json(200, QJsonObject{{"data", openOrders(++generation)}});
    });
    DemoSync terminal(backend.baseUrl().toString() + "/api/v1", QStringLiteral("token"), store);
    terminal.network.kinds = {"none"};
    waitOrThrow(terminal.service->pullOpenOrders());
    printf("writing\n");
    fflush(stdout);
    for (;;)
        waitOrThrow(terminal.service->pullOpenOrders());
}

} // namespace
