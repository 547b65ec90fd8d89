/*
 * Runs category reordering against a local database and a fake server. A test seeds rows, saves an
 * order and then looks at the three places where the result shows: the stored sort orders, the
 * request bodies the server received and the list of waiting writes. For an order that has to
 * wait, the server first refuses the request. The test then changes the server's answer and sets
 * off a pull, a sync or a category edit to see when the order is sent again.
 */
#include "fixtures/SyncFixture.h"

#include "platform/i18n/LanguageCase.h"
#include "core/catalog/CatalogRepository.h"
#include "core/sync/CategoryOrderSaver.h"
#include "core/sync/PendingServerWrites.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// The order of the menu categories saved here and sent to the server, an
// order the server did not take waiting for the next sync, and the
// master-data pull leaving the local order alone until it has gone out.
namespace {

const QString kReorder = QStringLiteral("/api/v1/menu/categories/reorder");
const QString kPull = QStringLiteral("/api/v1/sync/pull");

class CategoryOrderTest : public SyncFixture
{
protected:
    // Categories id -> sort order, all of tenant t1.
    void seed(const QList<std::pair<QString, qint64>> &rows, const QString &inactive = {})
    {
        // All rows go in within one transaction. With no inactive id given, the empty default
        // matches none of the seeded ids, so every row is active.
        waitOrThrow(db->transaction([this, rows, inactive](Session &s) {
            for (const auto &[id, order] : rows)
                db->categories().insert(s,
                                        CategoriesCompanion::insert(
                                                id, "t1", upperAscii(id),
                                                {.sortOrder = order, .isActive = id != inactive}));
        }));
    }

    QList<CategoryEntity> activeInOrder()
    {
        const CategoriesTable &t = db->categories();
        return waitOrThrow(t.select(Query{t.col(QStringLiteral("is_active")).eq(true),
                                          {t.col(QStringLiteral("sort_order")).asc()},
                                          std::nullopt,
                                          0}));
    }
    // Returns the categories in the order of the ids, not in table order, because save() turns
    // list positions into sort orders. An id that is not in the store is left out without an
    // error.
    QList<CategoryEntity> inOrder(const QStringList &ids)
    {
        QList<CategoryEntity> all = waitOrThrow(db->categories().select());
        QList<CategoryEntity> out;
        for (const QString &id : ids)
            for (const CategoryEntity &c : all)
                if (c.id() == id)
                    out << c;
        return out;
    }
    // "a:0 b:1 …" of every category, by id.
    QString orders()
    {
        QStringList out;
        for (const CategoryEntity &c : waitOrThrow(db->categories().select(
                     Query{{}, {db->categories().col(QStringLiteral("id")).asc()}, {}, 0})))
            out << QStringLiteral("%1:%2").arg(c.id()).arg(c.sortOrder());
        return out.join(QLatin1Char(' '));
    }
    // Reads the ids from a body such as {"orderedIds":["b","a"]}. A body without that field gives
    // an empty list.
    static QStringList orderedIds(const QByteArray &body)
    {
        QStringList ids;
        for (const QJsonValue &id :
             QJsonDocument::fromJson(body).object().value(QStringLiteral("orderedIds")).toArray())
            ids << id.toString();
        return ids;
    }
    // One list for each reorder request that arrived, oldest first. Requests the server refused
    // are in it too, so its length counts attempts, not successes.
    QList<QStringList> sentOrders() const
    {
        QList<QStringList> out;
        for (const RecordedRequest &r : backend.requestsTo(kReorder))
            out << orderedIds(r.body);
        return out;
    }
    // Sets what the next pulls return. The names start with "Server ", unlike the seeded ones, so
    // a test can tell whether a pull updated the rest of a row while leaving its sort order alone.
    void answerPull(const QList<std::pair<QString, qint64>> &rows)
    {
        QJsonArray categories;
        for (const auto &[id, order] : rows)
            categories << QJsonObject{
                    {"id", id},           {"tenantId", "t1"}, {"name", "Server " + id},
                    {"sortOrder", order}, {"isActive", true}, {"deletedAt", QJsonValue()}};
        backend.onJson("GET", kPull, 200,
                       QJsonObject{{"data",
                                    QJsonObject{{"categories", categories},
                                                {"products", QJsonArray()},
                                                {"tables", QJsonArray()}}}});
    }
    CategoryOrderSaved save(const QStringList &ids)
    {
        return waitOrThrow(service->categoryOrder().save(inOrder(ids)));
    }
    QList<PendingServerWrite> pending() { return service->pendingWrites().entries(); }
};

TEST_F(CategoryOrderTest, APositionBecomesTheSortOrderAndTheServerGetsTheIdsInOrder)
{
    struct Case
    {
        const char *name;
        QList<std::pair<QString, qint64>> stored;
        QString expected;
    };
    // Saving b, c, a gives b 0, c 1 and a 2 whatever was stored before, so old gaps and ties
    // vanish. In the last case the stored numbers are already right, and the request is still
    // sent.
    const QList<Case> cases{
            {"all at 0", {{"a", 0}, {"b", 0}, {"c", 0}}, "a:2 b:0 c:1"},
            {"with gaps", {{"a", 1}, {"b", 5}, {"c", 9}}, "a:2 b:0 c:1"},
            {"already numbered", {{"a", 2}, {"b", 0}, {"c", 1}}, "a:2 b:0 c:1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case seeds the same ids and expects exactly one request, so it needs a fresh start.
        // The server's answer is set after the reset for the same reason.
        resetWorld();
        backend.onJson("POST", kReorder, 200, QJsonObject{{"data", QJsonObject()}});
        seed(c.stored);
        EXPECT_EQ(save({"b", "c", "a"}), CategoryOrderSaved::sent);
        EXPECT_EQ(orders(), c.expected);
        EXPECT_EQ(sentOrders(), QList<QStringList>({{"b", "c", "a"}}));
        EXPECT_TRUE(pending().isEmpty());
    }
}

TEST_F(CategoryOrderTest, OnlyTheSortOrderIsWrittenAndAnInactiveCategoryKeepsItsOwn)
{
    backend.onJson("POST", kReorder, 200, QJsonObject());
    // x is inactive and not part of the saved list, so its 7 must survive although the others are
    // numbered from 0.
    seed({{"a", 0}, {"b", 1}, {"x", 7}}, "x");
    const CategoryEntity before = inOrder({"a"}).first();
    EXPECT_EQ(save({"b", "a"}), CategoryOrderSaved::sent);
    const CategoryEntity after = inOrder({"a"}).first();
    EXPECT_EQ(after.sortOrder(), 1);
    // The row's own time stamp stays as it was, although its sort order went from 0 to 1.
    EXPECT_EQ(after.updatedAt(), before.updatedAt());
    EXPECT_EQ(after.name(), before.name());
    EXPECT_EQ(orders(), "a:1 b:0 x:7");
}

TEST_F(CategoryOrderTest, AnOrderTheServerDidNotTakeWaitsAndTheNewestReplacesIt)
{
    backend.onJson("POST", kReorder, 503, QJsonObject{{"message", "down"}});
    seed({{"a", 0}, {"b", 1}, {"c", 2}});
    EXPECT_EQ(save({"c", "a", "b"}), CategoryOrderSaved::keptLocally);
    EXPECT_EQ(save({"b", "c", "a"}), CategoryOrderSaved::keptLocally);
    // Stored here all the same.
    EXPECT_EQ(orders(), "a:2 b:0 c:1");
    // Two saves were refused but one entry waits: both use the same key, so the newer order
    // replaces the older one. The stored path lacks the "/api/v1" that the server sees in front of
    // it.
    ASSERT_EQ(pending().size(), 1);
    EXPECT_EQ(pending().first().key, CategoryOrderSaver::kPendingKey);
    EXPECT_EQ(pending().first().path, QStringLiteral("/menu/categories/reorder"));
    EXPECT_EQ(orderedIds(pending().first().body), QStringList({"b", "c", "a"}));

    // Kept across a restart.
    makeService();
    // The service has just been built anew, so the entry must come from what was stored and not
    // from the old object's memory.
    ASSERT_EQ(pending().size(), 1);
    EXPECT_EQ(orderedIds(pending().first().body), QStringList({"b", "c", "a"}));
}

TEST_F(CategoryOrderTest, QuickSavesReachTheServerInTheOrderTheyWereMade)
{
    // The first answer is slow: the second save must still go out after it.
    int answered = 0;
    // The first request is answered after 300 ms and later ones at once, which gives the second
    // save every chance to overtake the first.
    backend.on("POST", kReorder, [&answered](const RecordedRequest &) {
        return FakeResponse::json(200, QJsonObject(), answered++ == 0 ? 300 : 0);
    });
    seed({{"a", 0}, {"b", 1}, {"c", 2}});
    // Both saves are started before either is waited for. They must go out one after the other,
    // since the order that arrives last is the one the server ends up with.
    auto first = service->categoryOrder().save(inOrder({"b", "a", "c"}));
    auto second = service->categoryOrder().save(inOrder({"c", "b", "a"}));
    EXPECT_EQ(waitOrThrow(std::move(first)), CategoryOrderSaved::sent);
    EXPECT_EQ(waitOrThrow(std::move(second)), CategoryOrderSaved::sent);
    EXPECT_EQ(sentOrders(), QList<QStringList>({{"b", "a", "c"}, {"c", "b", "a"}}));
    EXPECT_EQ(orders(), "a:2 b:1 c:0");
}

TEST_F(CategoryOrderTest, ThePullKeepsTheLocalOrderUntilTheWaitingOrderHasGoneOut)
{
    backend.onJson("POST", kReorder, 503, QJsonObject());
    seed({{"a", 0}, {"b", 1}, {"c", 2}});
    // Stored here now: c 0, b 1, a 2, the reverse of what the server will answer.
    ASSERT_EQ(save({"c", "b", "a"}), CategoryOrderSaved::keptLocally);

    // The server still has its old order and a new category; it cannot take
    // the waiting order yet.
    answerPull({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}});
    waitOrThrow(service->pullMasterData());
    // The pull tries the waiting order first and is refused again, so a, b and c keep their local
    // positions. The new d has no local position to protect and takes the server's 3.
    EXPECT_EQ(orders(), "a:2 b:1 c:0 d:3");
    EXPECT_EQ(inOrder({"a"}).first().name(), QStringLiteral("Server a")); // the rest is taken
    EXPECT_EQ(pending().size(), 1);

    // Reachable again: the waiting order goes out first, as the store holds it
    // now, and the server's answer from then on is the order.
    backend.onJson("POST", kReorder, 200, QJsonObject());
    answerPull({{"a", 2}, {"b", 1}, {"c", 0}, {"d", 3}});
    waitOrThrow(service->pullMasterData());
    // The refused save had three ids, yet four go out, because the list is built again from the
    // store, where d arrived with the last pull.
    EXPECT_EQ(sentOrders().last(), QStringList({"c", "b", "a", "d"}));
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_EQ(orders(), "a:2 b:1 c:0 d:3");

    // Nothing waits any more, so the server's order replaces the local one.
    answerPull({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}});
    waitOrThrow(service->pullMasterData());
    EXPECT_EQ(orders(), "a:0 b:1 c:2 d:3");
}

TEST_F(CategoryOrderTest, TheNextSyncCycleSendsTheWaitingOrder)
{
    backend.onJson("POST", kReorder, 500, QJsonObject());
    seed({{"a", 0}, {"b", 1}});
    ASSERT_EQ(save({"b", "a"}), CategoryOrderSaved::keptLocally);

    signIn();
    acceptAll();
    backend.onJson("POST", kReorder, 200, QJsonObject());
    waitOrThrow(service->syncNow());
    // The same list appears twice: the refused save and the one the sync cycle sent again.
    EXPECT_EQ(sentOrders(), QList<QStringList>({{"b", "a"}, {"b", "a"}}));
    EXPECT_TRUE(pending().isEmpty());
}

// A category an editor saves with a new sort order while an order made here
// waits: the waiting order goes out as the store stands, so the saved
// position must be in the store, or the replay would undo it on the server.
TEST_F(CategoryOrderTest, ACategorySavedWhileAnOrderWaitsKeepsItsPositionThroughTheReplay)
{
    // The repository is wired to the real service. Its position callback must store the new sort
    // order before the pull sends the waiting order, because that request is built from the store.
    CatalogRepository repository(
            *api,
            CatalogRepository::Neighbours{
                    .pullMasterData = [this] { return service->pullMasterData(); },
                    .mayEditCatalog = [] { return true; },
                    .savedCategoryPosition =
                            [this](QString id, qint64 sortOrder) {
                                return service->categoryOrder().keepSavedPosition(std::move(id),
                                                                                  sortOrder);
                            }});
    backend.onJson("PATCH", QStringLiteral("/api/v1/menu/categories/c"), 200,
                   QJsonObject{{"data", QJsonObject()}});
    seed({{"a", 0}, {"b", 1}, {"c", 2}});

    // Nothing waits: the store is left to the pull.
    answerPull({{"a", 0}, {"b", 1}, {"c", 2}});
    // The form asks for 9, but with no order waiting the callback leaves the store alone. The pull
    // then brings the server's 2, which is what remains.
    ASSERT_TRUE(
            waitOrThrow(repository.updateCategory("c", CategoryForm{.name = "C", .sortOrder = 9}))
                    .ok());
    EXPECT_EQ(orders(), "a:0 b:1 c:2");

    backend.onJson("POST", kReorder, 503, QJsonObject());
    ASSERT_EQ(save({"c", "b", "a"}), CategoryOrderSaved::keptLocally);
    // The server takes the category but not yet the waiting order.
    ASSERT_TRUE(
            waitOrThrow(repository.updateCategory("c", CategoryForm{.name = "C", .sortOrder = 5}))
                    .ok());
    // The refused save left c 0, b 1, a 2. The edit then puts c at 5, so sorting the store gives b
    // 1, a 2, c 5, and the repeated request carries b, a, c. The server refuses that one too, so
    // the order goes on waiting.
    EXPECT_EQ(orders(), "a:2 b:1 c:5");
    EXPECT_EQ(sentOrders().last(), QStringList({"b", "a", "c"}));
    ASSERT_EQ(pending().size(), 1);

    backend.onJson("POST", kReorder, 200, QJsonObject());
    // The server's numbers describe the same sequence b, a, c, counted from 0. Once the waiting
    // order is accepted they replace the local 1, 2 and 5.
    answerPull({{"a", 1}, {"b", 0}, {"c", 2}});
    ASSERT_TRUE(
            waitOrThrow(repository.updateCategory("c", CategoryForm{.name = "C", .sortOrder = 5}))
                    .ok());
    EXPECT_EQ(sentOrders().last(), QStringList({"b", "a", "c"}));
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_EQ(orders(), "a:1 b:0 c:2");
}

} // namespace
