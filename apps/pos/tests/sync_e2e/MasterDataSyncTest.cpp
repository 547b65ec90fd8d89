/*
 * Pulls master data from a demo back end into an empty store and compares the store with what the
 * server itself reports. Each test starts its own back end and terminal, so products added to one
 * server do not affect the counts of another test. The expected numbers come partly from a second,
 * direct request to the pull endpoint and partly from fixed facts about the demo menu. The last
 * test goes the other way as well: a combo and a pending write are stored locally first, and the
 * same pull has to deliver them.
 */
#include "fixtures/DemoSync.h"

#include "core/sync/PendingServerWrites.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::pos;

// The master-data pull against the demo back end: the demo restaurant's menu
// and floor plan arrive in a fresh store, a product the terminal cannot read
// stays out while the rest arrives, and a combo made here reaches the server.
namespace {

// Keeps the pending-writes file in the test's own folder, so writes left by one test are not
// picked up by another.
SyncService::Options options(const QTemporaryDir &dir)
{
    SyncService::Options own;
    own.pendingWritesFile = dir.filePath("pending-writes.json");
    return own;
}

// The server's own view, fetched without the terminal. Missing or malformed data gives an empty
// object, whose arrays then count as 0.
QJsonObject serverData(DemoBackendProcess &demo, const QString &token)
{
    return demo.request("GET", "/sync/pull", {}, token).body.toObject().value("data").toObject();
}

TEST(MasterDataSync, AFreshStorePullsTheCatalogAndTables)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString token = demo.signIn();
    QTemporaryDir dir;
    DemoSync terminal(demo.baseUrl(), token, dir.filePath("velmora.sqlite"), options(dir));
    waitOrThrow(terminal.service->pullMasterData());

    const QJsonObject data = serverData(demo, token);
    int plain = 0;
    int combos = 0;
    for (const QJsonValue &product : data.value("products").toArray())
        ++(product.toObject().value("isCombo").toBool() ? combos : plain);
    AppDatabase &db = terminal.db;
    EXPECT_EQ(waitOrThrow(db.categories().count()), data.value("categories").toArray().size());
    EXPECT_EQ(waitOrThrow(db.products().count()), plain);
    EXPECT_EQ(waitOrThrow(db.combos().count()), combos);
    EXPECT_EQ(waitOrThrow(db.restaurantTables().count()), data.value("tables").toArray().size());
    // Guards the comparisons above, which would also hold if both sides were empty.
    EXPECT_GE(plain, 40);
    EXPECT_EQ(combos, 2);
    EXPECT_TRUE(terminal.diagnostics.entries().isEmpty());

    const auto pizza = waitOrThrow(
            db.products().getSingleOrNull(db.products().col("id").eq("prd_margherita")));
    ASSERT_TRUE(pizza && pizza->modifiersJson());
    const QJsonArray groups = QJsonDocument::fromJson(pizza->modifiersJson()->toUtf8()).array();
    ASSERT_EQ(groups.size(), 2);
    const QJsonObject sizes = groups.at(0).toObject();
    EXPECT_EQ(sizes.value("groupId"), "ölçü");
    EXPECT_TRUE(sizes.value("required").toBool());
    QStringList options;
    // The star marks an option that carries the "isDefault" key at all, whatever its value, so a
    // key written for every option would fail the comparison.
    for (const QJsonValue &option : sizes.value("options").toArray())
        options << option.toObject().value("id").toString()
                        + (option.toObject().contains("isDefault") ? "*" : "");
    EXPECT_EQ(options, QStringList({"mod_size_small", "mod_size_medium*", "mod_size_large"}));
    EXPECT_EQ(groups.at(1).toObject().value("options").toArray().size(), 1); // no inactive one

    const auto lunch = waitOrThrow(
            db.combos().getSingleOrNull(db.combos().col("id").eq("cmb_business_lunch")));
    ASSERT_TRUE(lunch);
    EXPECT_EQ(lunch->categoryId(), "tnt_demo_0001-default-combo");
    EXPECT_EQ(lunch->price(), 17);
    QSet<QString> floors;
    for (const RestaurantTableEntity &table : waitOrThrow(db.restaurantTables().select()))
        floors.insert(table.floor());
    EXPECT_EQ(floors, QSet<QString>({"Salon", "Teras"}));
}

TEST(MasterDataSync, AMalformedProductIsSkippedWhileTheOthersArrive)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString token = demo.signIn();
    // Added to the server before the terminal is created, so the bad product is already part of
    // the first pull.
    ASSERT_EQ(demo.request("POST", "/control/malformed-product", QJsonObject{{"id", "prd_bad"}})
                      .status,
              200);
    QTemporaryDir dir;
    DemoSync terminal(demo.baseUrl(), token, dir.filePath("velmora.sqlite"), options(dir));
    waitOrThrow(terminal.service->pullMasterData());

    AppDatabase &db = terminal.db;
    EXPECT_FALSE(waitOrThrow(db.products().getSingleOrNull(db.products().col("id").eq("prd_bad"))));
    // The bad product is left out without taking others with it, and the tables, which are not
    // products, still arrive.
    EXPECT_EQ(waitOrThrow(db.products().count()), 40);
    EXPECT_EQ(waitOrThrow(db.restaurantTables().count()), 7);
    // One skipped product gives one diagnostics entry, and its details name the id so that the
    // product can be found.
    ASSERT_EQ(terminal.diagnostics.entries().size(), 1);
    EXPECT_TRUE(terminal.diagnostics.entries().first().details->contains("prd_bad"));
}

TEST(MasterDataSync, AComboMadeHereReachesTheServerAndKeepsItsCategory)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString token = demo.signIn();
    QTemporaryDir dir;
    DemoSync terminal(demo.baseUrl(), token, dir.filePath("velmora.sqlite"), options(dir));
    AppDatabase &db = terminal.db;
    // The combo row and the pending write are stored separately. The row holds the name, price and
    // components, while the write names the combo in its key and carries just "{}".
    waitOrThrow(db.combos().insert(CombosCompanion::insert(
            "cmb_here", "tnt_demo_0001", "Səhər dəsti", 9.0,
            R"([{"productId":"prd_omelette","quantity":1},{"productId":"prd_tea","quantity":2}])",
            {.categoryId = "cmbcat_lunch"})));
    ASSERT_TRUE(terminal.service->pendingWrites().add(
            {"combo:cmb_here", "POST", "/menu/products", "{}", {}}));

    // No push is called: the pull itself has to send the pending write. If it replaced the local
    // combos without doing so, the new one would be lost.
    waitOrThrow(terminal.service->pullMasterData());

    EXPECT_TRUE(terminal.service->pendingWrites().isEmpty());
    // Stays empty when the server does not list the combo, and the checks on name and components
    // then fail.
    QJsonObject posted;
    for (const QJsonValue &product : serverData(demo, token).value("products").toArray()) {
        if (product.toObject().value("id") == "cmb_here")
            posted = product.toObject();
    }
    EXPECT_EQ(posted.value("name"), "Səhər dəsti");
    // Two components, the omelette and the tea. The tea's quantity of 2 does not make a third.
    EXPECT_EQ(posted.value("comboComponents").toArray().size(), 2);
    const auto here =
            waitOrThrow(db.combos().getSingleOrNull(db.combos().col("id").eq("cmb_here")));
    ASSERT_TRUE(here);
    // The category chosen here must survive the pull, unlike the business lunch in the first test,
    // which ends up in the default combo category.
    EXPECT_EQ(here->categoryId(), "cmbcat_lunch");
    // The demo menu's two combos plus this one. A fourth would mean the server's copy was stored
    // beside the local row instead of matched to it by id.
    EXPECT_EQ(waitOrThrow(db.combos().count()), 3);
}

} // namespace
