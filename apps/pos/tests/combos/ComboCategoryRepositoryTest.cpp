/*
 * Checks the combo group repository against a database: how typed text becomes a row, when a
 * delete is refused and who may write, and then how the category and combo feeds order and filter
 * their lists. Tests write groups through the repository and combos straight into their table,
 * then read the stored rows directly, so the repository's own answers aren't the only evidence.
 * The feeds follow the store through the event loop, so the last test waits for their contents
 * before comparing names.
 */
#include "fixtures/SyncFixture.h"

#include "core/catalog/ComboCategoriesFeed.h"
#include "core/catalog/ComboCategoryRepository.h"
#include "core/catalog/CombosFeed.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// The combo groups kept on this terminal, and the watched lists of both
// combo tables.
namespace {

class ComboCategoryRepositoryTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // Needs the db that the base SetUp provides. Both lambdas read their member at each call,
        // so a test can withdraw the right or move the time on between two steps without building
        // a new repository.
        categories = std::make_unique<ComboCategoryRepository>(
                *db,
                ComboCategoryRepository::Neighbours{.mayEditCatalog = [this] { return editor; },
                                                    .clock = [this] { return clock; }});
    }
    void TearDown() override
    {
        // Goes before the base TearDown because it was built over db.
        categories.reset();
        SyncFixture::TearDown();
    }

    static ComboCategoryForm form(const QString &name, qint64 sortOrder = 0, bool active = true)
    {
        return ComboCategoryForm{.name = name,
                                 .description = {},
                                 .color = QStringLiteral("#EC4899"),
                                 .imageUrl = std::nullopt,
                                 .isActive = active,
                                 .sortOrder = sortOrder};
    }
    // A failed create is recorded and gives an empty id instead of reading a value that isn't
    // there; the test then carries on with that id.
    QString create(const ComboCategoryForm &f)
    {
        const Result<QString> made = waitOrThrow(categories->create(f, QStringLiteral("t1")));
        EXPECT_TRUE(made.ok());
        return made.ok() ? made.value() : QString();
    }
    // Dereferences the result without a check, so use it only for an id whose row must exist. The
    // delete test queries the table itself for the row that should be gone.
    ComboCategoryEntity row(const QString &id)
    {
        return *waitOrThrow(
                db->comboCategories().getSingleOrNull(db->comboCategories().col("id").eq(id)));
    }
    // Inserts the combo directly, and the group needn't exist: the list test uses g-a and g-b
    // without creating either.
    void comboIn(const QString &comboId, const QString &categoryId, const QString &name = "K",
                 qint64 sortOrder = 0)
    {
        waitOrThrow(db->combos().insert(
                CombosCompanion::insert(comboId, "t1", name, 5.0, "[]",
                                        {.categoryId = categoryId, .sortOrder = sortOrder})));
    }
    // Works for both kinds of feed, since each offers state().value with rows that have a name().
    // It keeps the feed's order, which is what the list test compares.
    template<class Feed>
    static QStringList names(const Feed &feed)
    {
        QStringList out;
        for (const auto &row : feed.state().value)
            out << row.name();
        return out;
    }

    bool editor = true;
    std::unique_ptr<ComboCategoryRepository> categories;
};

// Blank text is stored differently by the two writes: a description of two spaces becomes null on
// create but an empty text on update. Real text is trimmed by both, so " Set " gives "Set" either
// way.
TEST_F(ComboCategoryRepositoryTest, TheRowFollowsWhatWasTyped)
{
    // created and createdImage are the values expected after the create, updated and updatedImage
    // those after the update of the same row.
    struct Case
    {
        const char *name;
        QString description;
        std::optional<QString> image;
        std::optional<QString> created;
        std::optional<QString> createdImage;
        QString updated;
        QString updatedImage;
    };
    const QString url = QStringLiteral("https://cdn.test/g.png");
    for (const Case &c :
         {Case{"empty", "", std::nullopt, std::nullopt, std::nullopt, "", ""},
          Case{"spaces, empty picture", "  ", QString(), std::nullopt, std::nullopt, "", ""},
          Case{"text, picture", " Set ", url, QStringLiteral("Set"), url, "Set", url}}) {
        SCOPED_TRACE(c.name);
        // The name is stored trimmed, and the negative sort order has to come back unchanged.
        ComboCategoryForm f = form(QStringLiteral("  Gündüz "), -3);
        f.description = c.description;
        f.imageUrl = c.image;
        f.color = QStringLiteral("F97316"); // kept as given
        const QString id = create(f);
        ComboCategoryEntity stored = row(id);
        EXPECT_EQ(stored.name(), QStringLiteral("Gündüz"));
        EXPECT_EQ(stored.description(), c.created);
        EXPECT_EQ(stored.imageUrl(), c.createdImage);
        EXPECT_EQ(stored.color(), QStringLiteral("F97316"));
        EXPECT_EQ(stored.sortOrder(), -3);
        EXPECT_EQ(stored.createdAt(), clock);

        // Moves the time on so the two stamps differ: updatedAt must take the new time while
        // createdAt stays 30 s behind. The clock isn't set back, so each case starts 30 s after
        // the one before.
        clock = clock.addSecs(30);
        // The update gets an empty text where the case has no picture, so what nullopt does in an
        // update isn't covered here.
        f.imageUrl = c.image.value_or(QString());
        ASSERT_TRUE(waitOrThrow(categories->update(id, f)).ok());
        stored = row(id);
        EXPECT_EQ(stored.description(), std::optional(c.updated));
        EXPECT_EQ(stored.imageUrl(), std::optional(c.updatedImage));
        EXPECT_EQ(stored.updatedAt(), clock);
        EXPECT_EQ(stored.createdAt(), clock.addSecs(-30));
    }
}

// hardDelete answers with the number of combos in the way: 3 means nothing was deleted, 0 that the
// group is gone. A refusal for this reason is still a successful result, unlike a refusal for lack
// of rights.
TEST_F(ComboCategoryRepositoryTest, ADeleteIsRefusedWhileACombosNamesTheGroup)
{
    const QString full = create(form(QStringLiteral("Dolu")));
    const QString empty = create(form(QStringLiteral("Boş")));
    for (const QString &combo : {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")})
        comboIn(combo, full);
    EXPECT_EQ(waitOrThrow(categories->countCombosIn(full)).value(), 3);
    EXPECT_EQ(waitOrThrow(categories->countCombosIn(empty)).value(), 0);

    EXPECT_EQ(waitOrThrow(categories->hardDelete(full)).value(), 3);
    EXPECT_EQ(row(full).name(), QStringLiteral("Dolu"));
    EXPECT_EQ(waitOrThrow(categories->hardDelete(empty)).value(), 0);
    EXPECT_FALSE(waitOrThrow(
            db->comboCategories().getSingleOrNull(db->comboCategories().col("id").eq(empty))));
    // Neither call removed a combo along with a group.
    EXPECT_EQ(waitOrThrow(db->combos().count()), 3);
}

TEST_F(ComboCategoryRepositoryTest, OnlyCatalogEditorsWrite)
{
    // Made while editing is still allowed, so the update and the delete are then refused on a row
    // that exists.
    const QString id = create(form(QStringLiteral("Gündüz")));
    editor = false;
    EXPECT_EQ(waitOrThrow(categories->create(form("X"), "t1")).failure().kind,
              FailureKind::refused);
    EXPECT_EQ(waitOrThrow(categories->update(id, form("X"))).failure().kind, FailureKind::refused);
    EXPECT_EQ(waitOrThrow(categories->hardDelete(id)).failure().kind, FailureKind::refused);
    // The refusals must leave no trace: the old name shows that the update didn't write, and the
    // single row that nothing was added or deleted.
    EXPECT_EQ(row(id).name(), QStringLiteral("Gündüz"));
    EXPECT_EQ(waitOrThrow(db->comboCategories().count()), 1);
}

TEST_F(ComboCategoryRepositoryTest, TheWatchedListsOrderAndFilter)
{
    // The feeds are made before any row, so they can only fill by noticing the later writes.
    ComboCategoriesFeed all(*db, ComboCategoriesFeed::Which::all);
    ComboCategoriesFeed active(*db, ComboCategoriesFeed::Which::active);
    CombosFeed combos(*db);
    CombosFeed inGroup(*db, QStringLiteral("g-b"));
    // Bəy is created before Alma with the same sort order, so a list in order of creation would
    // fail the check below.
    create(form(QStringLiteral("Bəy"), 1));
    create(form(QStringLiteral("Alma"), 1));
    create(form(QStringLiteral("Sonuncu"), 5));
    create(form(QStringLiteral("Deaktiv"), 0, false));
    comboIn("k1", "g-a", "Zeytun", 1);
    comboIn("k2", "g-b", "Nar", 1);
    comboIn("k3", "g-b", "Limon", 1);
    comboIn("k4", "g-b", "Ərik", 0);

    // The feeds catch up separately, so all four must reach their full size before the names are
    // compared.
    ASSERT_TRUE(settle([&] {
        return all.state().value.size() == 4 && active.state().value.size() == 3
                && combos.state().value.size() == 4 && inGroup.state().value.size() == 3;
    }));
    // Sort order comes first and the name breaks ties: Deaktiv has 0, Alma and Bəy share 1, and
    // Sonuncu has 5. The combos follow the same rule, with Ərik at 0 ahead of three at 1.
    EXPECT_EQ(names(all), QStringList({"Deaktiv", "Alma", "Bəy", "Sonuncu"}));
    EXPECT_EQ(names(active), QStringList({"Alma", "Bəy", "Sonuncu"}));
    EXPECT_EQ(names(combos), QStringList({"Ərik", "Limon", "Nar", "Zeytun"}));
    EXPECT_EQ(names(inGroup), QStringList({"Ərik", "Limon", "Nar"}));
}

} // namespace
