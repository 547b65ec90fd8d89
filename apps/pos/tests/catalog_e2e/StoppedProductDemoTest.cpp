#include "fixtures/DemoSync.h"

#include "core/catalog/CatalogFeeds.h"

#include <QJsonObject>

#include <algorithm>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::pos;

// A dish the kitchen stops (a limit of 0 on its stop list) comes to the
// terminal's pull as not on sale: the store keeps it inactive and the selling
// screen's product list leaves it out, so it cannot be sold; lifting the stop
// brings it back. A positive limit leaves it on sale.
namespace {

TEST(StoppedProductDemo, AStoppedDishLeavesTheSellingListUntilTheStopIsLifted)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    QTemporaryDir dir;
    SyncService::Options options;
    options.pendingWritesFile = dir.filePath("pending-writes.json");
    DemoSync terminal(demo.baseUrl(), demo.signIn(QStringLiteral("3333")),
                      dir.filePath("velmora.sqlite"), std::move(options));
    const QString kitchen = demo.signIn(QStringLiteral("5555"));
    ProductsFeed selling(terminal.db);
    AppDatabase &db = terminal.db;

    auto onSale = [&] {
        const auto &state = selling.state();
        return std::any_of(state.value.begin(), state.value.end(),
                           [](const ProductEntity &p) { return p.id() == "prd_plov"; });
    };
    const std::pair<QJsonValue, bool> limits[] = {
            {0, false}, {3, true}, {0, false}, {QJsonValue::Null, true}};
    for (const auto &[limit, sellable] : limits) {
        SCOPED_TRACE(limit.toVariant().toString().toStdString());
        const auto stopped = demo.request("PATCH", "/menu/products/prd_plov",
                                          QJsonObject{{"stopLimit", limit}}, kitchen);
        ASSERT_EQ(stopped.status, 200);
        waitOrThrow(terminal.service->pullMasterData());
        const std::optional<ProductEntity> row =
                waitOrThrow(db.products().getSingleOrNull(db.products().col("id").eq("prd_plov")));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->isActive(), sellable);
        EXPECT_TRUE(QTest::qWaitFor(
                [&] { return selling.state().hasData() && onSale() == sellable; }, 5000));
    }
}

} // namespace
