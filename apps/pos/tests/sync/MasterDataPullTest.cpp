/*
 * Runs the service's master-data pull against a fake server and compares the ids left in five
 * local tables. A pull first posts combos still waiting to be sent, then fetches one answer,
 * writes its elements and removes rows that the answer no longer lists. All local changes of a
 * pull stand or fall together. Rows are spared when the server's word cannot be relied on for
 * them: an element that could not be read, a combo not yet confirmed, or a table with an open
 * local order. answer() sets the reply, seedLocal() the rows from before, and state() sums up the
 * result.
 */
#include "fixtures/SyncFixture.h"

#include "core/sync/PendingServerWrites.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// The master-data pull against a fake server: what reaches the local store,
// what the stale passes remove and spare, and how a bad element or a failure
// leaves the store.
namespace {

const QString kMasterDataPull = QStringLiteral("/api/v1/sync/pull");

// Text that is not valid JSON gives an empty object here, without an error, so a slip in a test's
// literal shows up as missing lists.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

class MasterDataPullTest : public SyncFixture
{
protected:
    // Wraps the lists in "data", as the server does. A later call replaces the answer for the
    // path, which the tests that pull several times rely on. The delay keeps a pull in flight long
    // enough for others to overlap it.
    void answer(const char *data, int delayMs = 0)
    {
        backend.onJson("GET", kMasterDataPull, 200, QJsonObject{{"data", json(data)}}, delayMs);
    }
    void pull() { waitOrThrow(service->pullMasterData()); }

    // The ids of a table's rows, sorted, joined by blanks.
    template<class Table>
    QString ids(const Table &table)
    {
        QStringList out;
        for (const auto &row : waitOrThrow(table.select()))
            out << row.id();
        out.sort();
        return out.join(QLatin1Char(' '));
    }
    // An empty table shows as empty brackets, so one comparison also catches rows that should have
    // gone and rows that went by mistake in a table the case is not about.
    QString state()
    {
        return QStringLiteral("cat[%1] prd[%2] cmb[%3] cmbcat[%4] tbl[%5]")
                .arg(ids(db->categories()), ids(db->products()), ids(db->combos()),
                     ids(db->comboCategories()), ids(db->restaurantTables()));
    }

    // One local row of each kind: category c-old, product p-old, combo k-old in
    // the default combo category of tenant t1, table tb-old.
    void seedLocal()
    {
        // The id of the default combo category is made of the tenant and "-default-combo". The
        // pull builds the same id, so it finds this row again, and removes it once the last combo
        // has gone.
        waitOrThrow(db->transaction([this](Session &s) {
            db->categories().insert(s, CategoriesCompanion::insert("c-old", "t1", "Köhnə"));
            db->products().insert(s, ProductsCompanion::insert("p-old", "t1", "Köhnə", 1.0));
            db->comboCategories().insert(
                    s, ComboCategoriesCompanion::insert("t1-default-combo", "t1", "Kombolar"));
            db->combos().insert(s,
                                CombosCompanion::insert("k-old", "t1", "Köhnə", 5.0, "[]",
                                                        {.categoryId = "t1-default-combo"}));
            db->restaurantTables().insert(s,
                                          RestaurantTablesCompanion::insert("tb-old", "t1", "9"));
        }));
    }

    // Writing the same order id again updates the row, so a test can take one order from SERVED to
    // OPEN to PAID without leaving a second order on the table.
    void openOrderOn(const QString &orderId, const QString &tableId, const QString &status)
    {
        waitOrThrow(db->orders().insertOnConflictUpdate(OrdersCompanion::insert(
                orderId, "t1", "DINE_IN", {.status = status, .tableId = tableId})));
    }
};

TEST_F(MasterDataPullTest, AFreshStoreTakesTheWholeAnswer)
{
    // Numbers come both as text ("12.50") and as numbers (17). k1 stands among the products, but
    // isCombo sends it to the combos table. The answer names no combo category, so the pull has to
    // create the default one for tenant t1.
    answer(R"({
      "categories":[{"id":"c1","tenantId":"t1","name":"Salatlar","color":null,"iconEmoji":"🥗",
                     "vatRate":"18","kitchenId":"kitchen","sortOrder":2,"deletedAt":null}],
      "products":[{"id":"p1","tenantId":"t1","categoryId":"c1","name":"Çoban","price":"12.50",
                   "cost":null,"trackStock":true,"stockQuantity":"4","isCombo":false,
                   "modifiers":[{"modifier":{"id":"m1","name":"Sous","price":"0.50",
                                             "groupName":"Sous","sortOrder":1},"isDefault":true}]},
                  {"id":"k1","tenantId":"t1","name":"Nahar","price":17,"isCombo":true,
                   "comboComponents":[{"productId":"p1","quantity":2}]}],
      "tables":[{"id":"tb1","tenantId":"t1","number":"1A","seats":6,"status":null,"qrKey":"q1"},
                {"id":"tb2","tenantId":"t1","number":"T1","floor":"Teras"}]})");
    pull();

    EXPECT_EQ(state(), "cat[c1] prd[p1] cmb[k1] cmbcat[t1-default-combo] tbl[tb1 tb2]");
    const CategoryEntity category = waitOrThrow(db->categories().select()).first();
    // The server sent null for the color, so the default is stored.
    EXPECT_EQ(category.color(), "#3C6EF5");
    EXPECT_EQ(category.vatRate(), 18);
    EXPECT_EQ(category.sortOrder(), 2);
    // first() is the only product: k1 went to the combos.
    const ProductEntity product = waitOrThrow(db->products().select()).first();
    EXPECT_EQ(product.price(), 12.5);
    EXPECT_EQ(product.cost(), std::nullopt);
    EXPECT_EQ(product.stockQuantity(), 4);
    EXPECT_TRUE(product.trackStock());
    // The server's flat list of modifier links is stored grouped by groupName. The price "0.50"
    // has become the number 0.5, and isDefault has moved from the link into the option.
    EXPECT_EQ(product.modifiersJson(),
              QStringLiteral(R"([{"groupId":"sous","groupName":"Sous","required":false,)"
                             R"("multiSelect":true,"options":[{"id":"m1","name":"Sous",)"
                             R"("price":0.5,"isDefault":true}]}])"));
    const ComboEntity combo = waitOrThrow(db->combos().select()).first();
    EXPECT_EQ(combo.categoryId(), "t1-default-combo");
    EXPECT_EQ(combo.itemsJson(), R"([{"productId":"p1","quantity":2}])");
    const ComboCategoryEntity comboCategory = waitOrThrow(db->comboCategories().select()).first();
    EXPECT_EQ(comboCategory.name(), "Kombolar");
    EXPECT_EQ(comboCategory.description(), "Sinxronlaşdırılmış kombolar");
    EXPECT_EQ(comboCategory.color(), "#EC4899");
    // Sorted by id, so that index 0 is tb1 and index 1 is tb2.
    const QList<RestaurantTableEntity> tables = waitOrThrow(db->restaurantTables().select(
            Query{.orderBy = {db->restaurantTables().col("id").asc()}}));
    // tb1 sends no capacity, so its 6 seats are taken. tb2 sends neither and gets 4 below.
    EXPECT_EQ(tables.at(0).capacity(), 6);
    EXPECT_EQ(tables.at(0).floor(), "Salon");
    EXPECT_EQ(tables.at(0).status(), "FREE");
    EXPECT_EQ(tables.at(1).capacity(), 4);
    EXPECT_EQ(tables.at(1).floor(), "Teras");
}

struct StaleCase
{
    const char *name;
    const char *data;
    const char *after;
};

// Two ways of removal are at work. An element with deletedAt removes the row of its id. A row that
// is merely unlisted goes only when the answer lists at least one living element for that pass, so
// an empty list never clears a table. Products and combos share one list, so a living element of
// either kind lets both of their passes run.
TEST_F(MasterDataPullTest, StalePassesDeleteOnlyWhatTheServerNoLongerLists)
{
    const char *kCategory = R"({"id":"c1","tenantId":"t1","name":"A"})";
    // The tenant is t2 on purpose: the default combo category belongs to t1, and a pull that saw
    // only products of t2 must leave it alone.
    const char *kProduct = R"({"id":"p1","tenantId":"t2","name":"A","price":1})";
    const char *kCombo = R"({"id":"k1","tenantId":"t1","name":"K","price":1,"isCombo":true})";
    const char *kTable = R"({"id":"tb1","tenantId":"t1","number":"1"})";
    // Returns a std::string that owns its text, since answer() is later given a pointer into it.
    auto data = [](QString categories, QString products, QString tables) {
        return QStringLiteral(R"({"categories":[%1],"products":[%2],"tables":[%3]})")
                .arg(categories, products, tables)
                .toStdString();
    };
    const std::string empty = data("", "", "");
    // c1 and p1 are not stored here, and being deleted they do not count as listed. c-old and
    // p-old stay, although the answer does not name them.
    const std::string onlyDeleted = data(
            R"({"id":"c1","tenantId":"t1","name":"A","deletedAt":"2025-01-01"})",
            R"({"id":"p1","tenantId":"t1","name":"A","price":1,"deletedAt":"2025-01-01"})", "");
    const std::string deletedBesideListed =
            data(QStringLiteral(R"({"id":"c-old","tenantId":"t1","name":"A","deletedAt":"x"},%1)")
                         .arg(kCategory),
                 "", "");
    // k1 is the only living element of the shared list. That is enough to run the product pass
    // too, so p-old goes along with k-old.
    const std::string onlyCombos = data("", kCombo, "");
    const std::string onlyPlain = data("", kProduct, "");
    // Differs from onlyPlain in the tenant alone: with t1 the emptied default category goes as
    // well.
    const std::string plainOfTheComboTenant =
            data("", R"({"id":"p1","tenantId":"t1","name":"A","price":1})", "");
    const std::string everything = data(kCategory, QString(kProduct) + "," + kCombo, kTable);
    // The number 7 and a table without an id cannot be matched to a stored row. Any row missing
    // from the answer might be the one meant, so nothing of those kinds is deleted.
    const std::string unidentified = data("7", "", R"({"number":"2"})");
    // No list has a living element, so each row goes by its own deletedAt and not for being
    // unlisted. The default category follows because k-old was its last combo.
    const std::string storedOnesDeleted =
            data(R"({"id":"c-old","tenantId":"t1","name":"A","deletedAt":"x"})",
                 R"({"id":"p-old","tenantId":"t1","name":"A","price":1,"deletedAt":"x"},)"
                 R"({"id":"k-old","tenantId":"t1","name":"K","price":5,"isCombo":true,)"
                 R"("deletedAt":"x"})",
                 R"({"id":"tb-old","tenantId":"t1","number":"9","deletedAt":"x"})");
    // The element lacks isCombo and so reads as a plain product, yet its id is that of a stored
    // combo. A deletion is applied to both tables.
    const std::string comboDeletedAsAProduct =
            data("", R"({"id":"k-old","tenantId":"t1","name":"K","price":5,"deletedAt":"x"})", "");
    // The living entry wins over the deleted one of the same id, even though it comes second.
    const std::string deletedAndListed =
            data(R"({"id":"c-old","tenantId":"t1","name":"A","deletedAt":"x"},)"
                 R"({"id":"c-old","tenantId":"t1","name":"B"})",
                 "", "");

    const QList<std::pair<const char *, std::string>> cases{
            {"empty lists delete nothing", empty},
            {"only deleted elements not stored here delete nothing", onlyDeleted},
            {"a deleted category goes when another is listed", deletedBesideListed},
            {"only combos: every plain product goes", onlyCombos},
            {"only plain products: every combo goes; another tenant's category stays", onlyPlain},
            {"only plain products: every combo goes, then the empty default category",
             plainOfTheComboTenant},
            {"everything listed replaces everything", everything},
            {"elements without a readable id delete nothing of their kind", unidentified},
            {"deleted elements alone remove their rows, the last combo its default category",
             storedOnesDeleted},
            {"a deleted product removes a combo of its id too", comboDeletedAsAProduct},
            {"an id listed deleted and again without it stays", deletedAndListed},
    };
    // Matched to `cases` by position: a case added or moved there needs the same change here.
    const QStringList expected{
            "cat[c-old] prd[p-old] cmb[k-old] cmbcat[t1-default-combo] tbl[tb-old]",
            "cat[c-old] prd[p-old] cmb[k-old] cmbcat[t1-default-combo] tbl[tb-old]",
            "cat[c1] prd[p-old] cmb[k-old] cmbcat[t1-default-combo] tbl[tb-old]",
            "cat[c-old] prd[] cmb[k1] cmbcat[t1-default-combo] tbl[tb-old]",
            "cat[c-old] prd[p1] cmb[] cmbcat[t1-default-combo] tbl[tb-old]",
            "cat[c-old] prd[p1] cmb[] cmbcat[] tbl[tb-old]",
            "cat[c1] prd[p1] cmb[k1] cmbcat[t1-default-combo] tbl[tb1]",
            "cat[c-old] prd[p-old] cmb[k-old] cmbcat[t1-default-combo] tbl[tb-old]",
            "cat[] prd[] cmb[] cmbcat[] tbl[]",
            "cat[c-old] prd[p-old] cmb[] cmbcat[] tbl[tb-old]",
            "cat[c-old] prd[p-old] cmb[k-old] cmbcat[t1-default-combo] tbl[tb-old]",
    };
    // Stops the test before at(i) could run past the shorter list.
    ASSERT_EQ(cases.size(), expected.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases.at(i).first);
        // Each case starts from the same five rows, or the deletions of one would hide those of
        // the next.
        resetWorld();
        seedLocal();
        answer(cases.at(i).second.c_str());
        pull();
        EXPECT_EQ(state(), expected.at(i));
    }
}

TEST_F(MasterDataPullTest, AStoredComboKeepsItsCategoryAndTheServerValuesOverwriteTheRest)
{
    seedLocal();
    // Moves the combo out of the default category. The pull leaves the category column out of what
    // it writes, so "lunch" must outlive the update.
    waitOrThrow(db->combos().update(CombosCompanion{.categoryId = QStringLiteral("lunch")},
                                    db->combos().col("id").eq("k-old")));
    answer(R"({"categories":[],"products":[
        {"id":"k-old","tenantId":"t1","name":"Yeni","description":null,"price":"9.90","isCombo":true,
         "isActive":false,"sortOrder":4}],"tables":[]})");
    pull();
    const ComboEntity combo = waitOrThrow(db->combos().select()).first();
    EXPECT_EQ(combo.categoryId(), "lunch");
    EXPECT_EQ(combo.name(), "Yeni");
    EXPECT_EQ(combo.price(), 9.9);
    // The answer has no comboComponents, which is stored as an empty list.
    EXPECT_EQ(combo.itemsJson(), "[]");
    EXPECT_FALSE(combo.isActive());
    EXPECT_EQ(combo.sortOrder(), 4);
}

TEST_F(MasterDataPullTest, AFreeTableStaysTakenWhileALocalOrderIsOpenOnIt)
{
    // The server says FREE, but an order open on this terminal means guests are still seated, so
    // the local OCCUPIED has to win.
    const char *freeTable = R"({"categories":[],"products":[],
        "tables":[{"id":"tb1","tenantId":"t1","number":"1","status":"FREE","capacity":8}]})";
    waitOrThrow(db->restaurantTables().insert(
            RestaurantTablesCompanion::insert("tb1", "t1", "1", {.status = "OCCUPIED"})));

    // The cases build on each other in one store. The table is OCCUPIED until the third case,
    // where the paid order lets the server's FREE through; the fourth starts from that FREE. The
    // last answer sends no capacity, so the table ends with the default of 4 and not with the 8 of
    // the answers before.
    const QList<std::tuple<const char *, const char *, const char *, const char *>> cases{
            // order status, what the server says, the table's status after
            {"a served order keeps it", "SERVED", freeTable, "OCCUPIED"},
            {"an open order keeps it", "OPEN", freeTable, "OCCUPIED"},
            {"a paid order frees it", "PAID", freeTable, "FREE"},
            {"reserved on the server over a local free", "PAID",
             R"({"categories":[],"products":[],
                 "tables":[{"id":"tb1","tenantId":"t1","number":"1","status":"RESERVED"}]})",
             "RESERVED"},
    };
    for (const auto &[name, orderStatus, data, status] : cases) {
        SCOPED_TRACE(name);
        openOrderOn("o1", "tb1", orderStatus);
        answer(data);
        pull();
        const RestaurantTableEntity table = waitOrThrow(db->restaurantTables().select()).first();
        EXPECT_EQ(table.status(), status);
    }
    // The other fields are written either way.
    EXPECT_EQ(waitOrThrow(db->restaurantTables().select()).first().capacity(), 4);
}

TEST_F(MasterDataPullTest, AMalformedElementIsSkippedAndReportedWhileTheRestArrives)
{
    seedLocal();
    // p-old has a decimal comma in its price, and tb1 has a number where text is required. Both
    // are skipped, while p2 and tb2 from the same lists are written.
    answer(R"({"categories":[{"id":"c1","tenantId":"t1","name":"A"}],
        "products":[{"id":"p-old","tenantId":"t1","name":"Bad","price":"12,50"},
                    {"id":"p2","tenantId":"t1","name":"Good","price":"3.5"}],
        "tables":[{"id":"tb1","tenantId":"t1","number":1},{"id":"tb2","tenantId":"t1","number":"2"}]})");
    pull();

    // p-old stays although its element was unusable, because a skipped element still counts as
    // listed. k-old goes, since the list has living products but no combo, and its default
    // category goes with it. tb1 was not stored before and so does not appear.
    EXPECT_EQ(state(), "cat[c1] prd[p-old p2] cmb[] cmbcat[] tbl[tb2]");
    const auto old =
            waitOrThrow(db->products().getSingleOrNull(db->products().col("id").eq("p-old")));
    EXPECT_EQ(old->name(), "Köhnə"); // untouched, not half-written
    EXPECT_EQ(old->price(), 1.0);

    QStringList warnings;
    // A skipped element is reported as a warning, with its kind, id and reason in the details.
    for (const DiagEntry &entry : diagnostics->entries()) {
        EXPECT_EQ(entry.level, "warn");
        EXPECT_EQ(entry.category, "sync");
        warnings << entry.details.value_or(QString());
    }
    // Sorted, so that the order of the reports does not matter here.
    warnings.sort();
    EXPECT_EQ(warnings,
              QStringList({R"(product p-old: "price" is not a number)",
                           R"(table tb1: "number" is not text)"}));
    // The alert may reach the server after pull() has returned, so the test waits for it.
    ASSERT_TRUE(settle([this] { return backend.countOf("POST", "/api/v1/alerts/pos-event") > 0; }));
    const QJsonObject alert = backend.requestsTo("/api/v1/alerts/pos-event").first().json();
    EXPECT_EQ(alert.value("type"), "sync_error");
    EXPECT_TRUE(alert.value("details").toString().contains("p-old"));
}

TEST_F(MasterDataPullTest, AFailedPullWritesNothing)
{
    // The setups are functions because they must run after resetWorld() and seedLocal(): the
    // answer has to be set in the new world, and the trigger would refuse the table row that
    // seedLocal() inserts.
    const QList<std::pair<const char *, std::function<void()>>> cases{
            {"the server fails",
             [this] {
                 backend.onJson("GET", kMasterDataPull, 500, QJsonObject{{"message", "down"}});
             }},
            {"a list is missing",
             [this] {
                 // The category is well formed, but without "tables" the answer as a whole is
                 // refused, and c1 must not appear.
                 answer(R"({"categories":[{"id":"c1","tenantId":"t1","name":"A"}],
                                 "products":[]})");
             }},
            {"a write fails after the first kinds were written",
             [this] {
                 answer(R"({"categories":[{"id":"c1","tenantId":"t1","name":"A"}],"products":[],
                            "tables":[{"id":"tb1","tenantId":"t1","number":"1"}]})");
                 // The category is written before the tables. When the insert of tb1 aborts, c1
                 // has to go again and c-old has to be back.
                 waitOrThrow(db->customStatement(
                         "CREATE TRIGGER refuse_tables BEFORE INSERT ON restaurant_tables "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
             }},
    };
    for (const auto &[name, arrange] : cases) {
        SCOPED_TRACE(name);
        resetWorld();
        seedLocal();
        arrange();
        EXPECT_TRUE(waitForFailure(service->pullMasterData()));
        EXPECT_EQ(state(), "cat[c-old] prd[p-old] cmb[k-old] cmbcat[t1-default-combo] tbl[tb-old]");
    }
}

TEST_F(MasterDataPullTest, OverlappingPullsShareOneMoreRun)
{
    // The delay keeps the first pull waiting for its answer while the other two are started.
    answer(R"({"categories":[],"products":[],"tables":[]})", 300);
    std::vector<QCoro::Task<>> pulls;
    // A QCoro task starts running when it is created, so the second and third calls find the first
    // one already under way.
    for (int i = 0; i < 3; ++i)
        pulls.push_back(service->pullMasterData());
    for (QCoro::Task<> &task : pulls)
        waitOrThrow(std::move(task));
    // The first, and one more for the two that asked while it ran.
    EXPECT_EQ(backend.countOf("GET", kMasterDataPull), 2);
    // The run shared by the two later callers has to clear the busy state too.
    EXPECT_FALSE(service->isBusy());
}

TEST_F(MasterDataPullTest, CombosWrittenHereFirstGoOutFirstAndSurviveUntilConfirmed)
{
    seedLocal();
    PendingServerWrites &pending = service->pendingWrites();
    // unconfirmedIds("combo") takes the id from the key, the part after "combo:". The body given
    // here lacks isActive, sortOrder and the components, so it can be told apart from the one that
    // is posted.
    ASSERT_TRUE(pending.add({"combo:k-old",
                             "POST",
                             "/menu/products",
                             R"({"id":"k-old","name":"Köhnə","price":5.0,"isCombo":true})",
                             {}}));
    // A failed post does not stop the pull: the write keeps waiting, and the fetch still goes
    // ahead.
    backend.onJson("POST", "/api/v1/menu/products", 503, QJsonObject{{"message", "busy"}});
    answer(R"({"categories":[],"products":[{"id":"p1","tenantId":"t1","name":"A","price":1}],
               "tables":[]})");
    pull();
    // Not confirmed: the server does not list it, but it stays here.
    EXPECT_EQ(state(), "cat[c-old] prd[p1] cmb[k-old] cmbcat[t1-default-combo] tbl[tb-old]");
    // This set is what the stale pass spares: the write was tried but is still unconfirmed.
    EXPECT_EQ(pending.unconfirmedIds("combo"), QSet<QString>({"k-old"}));

    // Forgets the requests of the first pull, so that the order checked below is that of the
    // second alone.
    backend.clearRequests();
    backend.onJson("POST", "/api/v1/menu/products", 201, QJsonObject{{"data", QJsonObject()}});
    pull();
    QStringList order;
    for (const RecordedRequest &request : backend.requests())
        order << request.method + QLatin1Char(' ') + request.path;
    // The post has to come before the fetch. The other way round, the answer could not yet contain
    // the combo, and the stale pass would take it for deleted.
    EXPECT_EQ(order, QStringList({"POST /api/v1/menu/products", "GET /api/v1/sync/pull"}));
    // The combo as stored now, not as it was when the write was listed.
    EXPECT_EQ(backend.requests().first().body.toStdString(),
              R"({"id":"k-old","name":"Köhnə","price":5.0,"isActive":true,"sortOrder":0,)"
              R"("isCombo":true,"comboComponents":[]})");
    // A 201 confirms the write, so it leaves the list and no longer protects the combo.
    EXPECT_TRUE(pending.isEmpty());
    // Confirmed and still not listed: now it is stale.
    EXPECT_EQ(state(), "cat[c-old] prd[p1] cmb[] cmbcat[] tbl[tb-old]");
}

TEST_F(MasterDataPullTest, AComboWhoseItemsCannotBeReadIsNotPostedAndStays)
{
    seedLocal();
    // The items can no longer be parsed, so no body can be built from the stored combo.
    waitOrThrow(db->combos().update(CombosCompanion{.itemsJson = QStringLiteral("{broken")},
                                    db->combos().col("id").eq("k-old")));
    // The write brings a body of its own, but the post is built from the stored combo, so this
    // body is not sent as a substitute.
    ASSERT_TRUE(service->pendingWrites().add(
            {"combo:k-old", "POST", "/menu/products", R"({"id":"k-old"})", {}}));
    answer(R"({"categories":[],"products":[{"id":"p1","tenantId":"t1","name":"A","price":1}],
               "tables":[]})");
    pull();
    // Without a post there is no confirmation, so the write stays listed and goes on sparing
    // k-old. The rest of the pull still happens: p1 replaces p-old.
    EXPECT_EQ(backend.countOf("POST", "/api/v1/menu/products"), 0);
    EXPECT_EQ(service->pendingWrites().unconfirmedIds("combo"), QSet<QString>({"k-old"}));
    EXPECT_EQ(state(), "cat[c-old] prd[p1] cmb[k-old] cmbcat[t1-default-combo] tbl[tb-old]");
}

} // namespace
