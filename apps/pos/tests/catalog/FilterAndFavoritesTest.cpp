/*
 * Pins down two pieces of selling state. The product filter is a value that its notifier replaces
 * on each operation, announcing every change with a signal. The favourites are an ordered list of
 * ids, held by a notifier and written to the preference store as text joined by commas. The
 * favourites tests run in a temporary home and build further notifiers to see what a later start
 * would read back.
 */
#include "core/catalog/FavoritesNotifier.h"
#include "core/catalog/ProductFilter.h"
#include "platform/storage/PreferenceStore.h"

#include "TempHome.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

TEST(ProductFilterTest, OperationsReplaceTheFilterAndResetReturnsToTheStart)
{
    ProductFilterNotifier notifier;
    const ProductFilter start = notifier.state();
    EXPECT_EQ(start.minPrice, 0);
    EXPECT_FALSE(start.maxPrice.has_value());
    EXPECT_FALSE(start.inStockOnly);
    EXPECT_TRUE(start.activeOnly);
    EXPECT_TRUE(start.admitsPrice(1e9));

    // Counts signals from here on: three setters give 3, then the second setRange and the reset
    // bring it to 5.
    QSignalSpy changed(&notifier, &Observable::changed);
    // The filter sheet applies range, in-stock switch, active switch in turn.
    notifier.setRange(5, 40);
    notifier.setInStockOnly(true);
    notifier.setActiveOnly(false);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(notifier.state(),
              (ProductFilter{
                      .minPrice = 5, .maxPrice = 40, .inStockOnly = true, .activeOnly = false}));

    // An absent maximum removes the earlier bound of 40; it does not mean that the bound is kept.
    notifier.setRange(5, std::nullopt);
    EXPECT_FALSE(notifier.state().maxPrice.has_value());
    notifier.reset();
    EXPECT_EQ(notifier.state(), start);
    EXPECT_EQ(changed.count(), 5);
}

TEST(ProductFilterTest, CopyWithKeepsWhatIsNotGiven)
{
    const ProductFilter base{
            .minPrice = 2, .maxPrice = 50, .inStockOnly = true, .activeOnly = true};
    struct Case
    {
        const char *name;
        ProductFilterChanges changes;
        ProductFilter expected;
    };
    // In a set of changes an absent maximum means "keep", so removing the bound needs its own
    // flag. From 2 to 50, {.minPrice = 0} gives 0 to 50, while {.clearMaxPrice = true} gives 2
    // with no upper bound.
    const Case cases[] = {
            {"nothing given", {}, base},
            {"minimum only", {.minPrice = 0}, {0, 50, true, true}},
            {"maximum only", {.maxPrice = 80}, {2, 80, true, true}},
            {"the bound cleared", {.clearMaxPrice = true}, {2, std::nullopt, true, true}},
            {"clearing wins over a maximum given with it",
             {.maxPrice = 80, .clearMaxPrice = true},
             {2, std::nullopt, true, true}},
            {"switches", {.inStockOnly = false, .activeOnly = false}, {2, 50, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base.copyWith(c.changes), c.expected);
    }
}

TEST(ProductFilterTest, PriceBoundsAreIncluded)
{
    const ProductFilter filter{.minPrice = 1, .maxPrice = 100};
    const std::pair<double, bool> cases[] = {
            {0.99, false}, {1, true}, {50, true}, {100, true}, {100.01, false}};
    for (const auto &[price, admitted] : cases) {
        SCOPED_TRACE(price);
        EXPECT_EQ(filter.admitsPrice(price), admitted);
    }
}

using FavoritesTest = TempHomeTest;

TEST_F(FavoritesTest, StoredTextReadsAsTheIdsBetweenTheCommas)
{
    struct Case
    {
        const char *stored;
        QStringList ids;
    };
    // Empty pieces between commas are dropped, and a repeated id counts once, at its first place.
    // Stored order is kept, so "p2,p1" is not sorted.
    const Case cases[] = {
            {"", {}},
            {",", {}},
            {",p1,,p2,", {"p1", "p2"}},
            {"p2,p1", {"p2", "p1"}},
            {"p1,p1,p2", {"p1", "p2"}},
            {" p1,p2 ", {" p1", "p2 "}}, // not trimmed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(FavoritesNotifier::parse(QString::fromUtf8(c.stored)), c.ids);
        ASSERT_TRUE(PreferenceStore::write(PreferenceKeys::kFavoriteProducts,
                                           QString::fromUtf8(c.stored)));
        EXPECT_EQ(FavoritesNotifier().state(), c.ids);
    }
}

TEST_F(FavoritesTest, ToggleChangesTheSetAtOnceAndStoresItInOrder)
{
    EXPECT_TRUE(FavoritesNotifier().state().isEmpty()); // nothing stored yet

    FavoritesNotifier favourites;
    QSignalSpy changed(&favourites, &Observable::changed);
    struct Step
    {
        const char *toggled;
        QStringList set;
        const char *stored;
    };
    // Each step builds on the one before. An id that is removed and added again goes to the end:
    // p1 leaves "p3,p1,p2" and comes back as "p3,p2,p1". Removing the last id stores empty text,
    // which reads back as no favourites.
    const Step steps[] = {
            {"p3", {"p3"}, "p3"},
            {"p1", {"p3", "p1"}, "p3,p1"},
            {"p2", {"p3", "p1", "p2"}, "p3,p1,p2"},
            {"p1", {"p3", "p2"}, "p3,p2"},
            {"p1", {"p3", "p2", "p1"}, "p3,p2,p1"},
            {"p3", {"p2", "p1"}, "p2,p1"},
            {"p2", {"p1"}, "p1"},
            {"p1", {}, ""},
    };
    int expectedSignals = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.toggled);
        favourites.toggle(QString::fromUtf8(step.toggled));
        // One signal for each toggle, whether it adds or removes.
        EXPECT_EQ(changed.count(), ++expectedSignals);
        EXPECT_EQ(favourites.state(), step.set);
        EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kFavoriteProducts),
                  QString::fromUtf8(step.stored));
        // A later run starts with what was stored.
        EXPECT_EQ(FavoritesNotifier().state(), step.set);
    }
}
