/*
 * Tests the product list from the inside out. First filterProducts runs on handmade lists, where
 * the criteria alone decide which products stay and in what order. Then readsAllProducts is
 * checked, which tells whether the source must be the whole catalog or may be narrower. Last, the
 * live feed runs over the seeded database, where changes to the category, search, favourites and
 * filter controls, and then a write to the store, must show up in the list.
 */
#include "SellingDataFixture.h"
#include "Eventually.h"

#include "core/catalog/FilteredProducts.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {
// A product cut down to what filtering and searching look at. The defaults describe a product
// without stock tracking or codes, so most rows give only the first four or five values.
struct ProductRow
{
    const char *id;
    const char *name;
    const char *category;
    double price;
    bool trackStock = false;
    double stock = 0;
    const char *sku = nullptr;
    const char *barcode = nullptr;
};

// A null pointer becomes an absent value, not empty text, so a row without a sku or barcode really
// has none.
std::optional<QString> text(const char *value)
{
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

// Keeps the order of the rows, which the tests without a search rely on as the source's order.
QList<ProductEntity> products(std::initializer_list<ProductRow> rows)
{
    QList<ProductEntity> list;
    for (const ProductRow &row : rows)
        list.append(ProductEntity(ProductEntity::Data{.id = QString::fromUtf8(row.id),
                                                      .tenantId = QStringLiteral("tenant"),
                                                      .categoryId = text(row.category),
                                                      .sku = text(row.sku),
                                                      .barcode = text(row.barcode),
                                                      .name = QString::fromUtf8(row.name),
                                                      .price = row.price,
                                                      .trackStock = row.trackStock,
                                                      .stockQuantity = row.stock}));
    return list;
}

// Reduces a result to its ids, so one comparison checks both which products stayed and their
// order.
QStringList ids(const QList<ProductEntity> &list)
{
    QStringList out;
    for (const ProductEntity &p : list)
        out << p.id();
    return out;
}

// The source a test hands in stands for whichever list the criteria choose.
const QList<ProductEntity> kSource = products({
        {"cheap", "Ayran", "drinks", 0.5},
        {"hundred", "Böyük qazan", "hot", 100},
        {"above", "Bahalı set", "hot", 100.01},
        {"untracked", "Çay", "drinks", 1.5, false, 0},
        {"empty", "Kola", "drinks", 2.5, true, 0},
        {"stocked", "Su", "drinks", 1, true, 12},
        {"coded", "Limonad", "drinks", 3, false, 0, "LIM-1", "4760001"},
});

// Without a maximum the clear flag is set as well, because copyWith reads an absent maxPrice as
// "keep the present one".
ProductFilter range(double min, std::optional<double> max)
{
    return ProductFilter{}.copyWith({.minPrice = min, .maxPrice = max, .clearMaxPrice = !max});
}

// The expected ids are compared as a list, so their order matters.
struct Case
{
    const char *name;
    ProductListCriteria criteria;
    QStringList expected;
};
} // namespace

TEST(FilteredProductsTest, KeepsWhatTheCriteriaAdmitInTheSourcesOrderWithoutASearch)
{
    const ProductFilter inStock = ProductFilter{}.copyWith({.inStockOnly = true});
    // A set has no order of its own, so the favourites come out in the order of kSource.
    const QSet<QString> favourites = {"cheap", "above", "stocked"};
    // The range 1 to 3 keeps the prices 1.5, 2.5, 1 and 3 and drops 0.5, 100 and 100.01. In the
    // favourites search for "b", both "Böyük qazan" and "Bahalı set" match, but only the second is
    // a favourite; it stays although its category is "hot" and "drinks" is selected.
    const Case cases[] = {
            {"the starting filter has no upper price bound",
             {},
             {"cheap", "hundred", "above", "untracked", "empty", "stocked", "coded"}},
            {"both bounds are included: 100 stays, 100.01 does not",
             {.filter = range(0, 100)},
             {"cheap", "hundred", "untracked", "empty", "stocked", "coded"}},
            {"a minimum above the cheapest",
             {.filter = range(1, 3)},
             {"untracked", "empty", "stocked", "coded"}},
            {"in stock only hides a tracked product with nothing left, not an untracked one",
             {.filter = inStock},
             {"cheap", "hundred", "above", "untracked", "stocked", "coded"}},
            {"active only changes nothing",
             {.filter = ProductFilter{}.copyWith({.activeOnly = false})},
             {"cheap", "hundred", "above", "untracked", "empty", "stocked", "coded"}},
            {"a blank search is no search",
             {.searchQuery = QStringLiteral("   "), .filter = range(0, 2)},
             {"cheap", "untracked", "stocked"}},
            {"favourites only, no category",
             {.favoritesOnly = true, .favorites = favourites},
             {"cheap", "above", "stocked"}},
            {"favourites only keeps to the selected category without a search",
             {.favoritesOnly = true,
              .selectedCategory = QStringLiteral("drinks"),
              .favorites = favourites},
             {"cheap", "stocked"}},
            {"favourites only with a search looks through every category",
             {.searchQuery = QStringLiteral("b"),
              .favoritesOnly = true,
              .selectedCategory = QStringLiteral("drinks"),
              .favorites = favourites},
             {"above"}},
            {"no favourites, favourites only: nothing", {.favoritesOnly = true}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(filterProducts(kSource, c.criteria)), c.expected);
    }
}

TEST(FilteredProductsTest, ASearchRanksByScoreThenByNameInCharacterOrder)
{
    // The rows stand in a different order from the expected ranking, so a result left in source
    // order would fail. The numbers beside them are the scores for the query "sor".
    const QList<ProductEntity> source = products({
            {"contains", "Masoro", "hot", 5},                // 150: inside a word
            {"word", "Mərci şorba", "hot", 4},               // 300: a word starts with it
            {"lower", "şorba toyuqlu", "hot", 6},            // 500, lower case first letter
            {"upper", "Şorba", "hot", 3},                    // 500
            {"sku", "Qutab", "hot", 2, false, 0, "SOR"},     // 1000: the code is the query
            {"code", "Dolma", "hot", 7, false, 0, "X-SORB"}, // 100: a code contains it
            {"miss", "Plov", "hot", 9},
    });
    // The query is trimmed, and ş counts as s, so " sor " finds "Şorba". With prices from 0 to 5,
    // "lower" at 6 and "code" at 7 drop out, while "contains" at exactly 5 stays. Of the two names
    // scoring 500, "Şorba" comes first because Ş has a lower character code than ş.
    const Case cases[] = {
            {"a code equal to the query, then name prefix, word prefix, contained, code "
             "contained; equal scores by name, upper case before lower",
             {.searchQuery = QStringLiteral(" sor ")},
             {"sku", "upper", "lower", "word", "contains", "code"}},
            {"the price bounds still apply to a search",
             {.searchQuery = QStringLiteral("sor"), .filter = range(0, 5)},
             {"sku", "upper", "word", "contains"}},
            {"Azerbaijani letters and case are folded",
             {.searchQuery = QStringLiteral("ŞORBA")},
             {"upper", "lower", "word"}},
            {"nothing matches", {.searchQuery = QStringLiteral("zzz")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(filterProducts(source, c.criteria)), c.expected);
    }
}

TEST(FilteredProductsTest, ReadsAllProductsWhenSearchingOrForFavourites)
{
    struct SourceCase
    {
        const char *query;
        bool favoritesOnly;
        std::optional<QString> category;
        bool all;
    };
    // A search that is not blank, or favourites only, calls for all products; the category has no
    // say in it. With favourites only and a category but no search, filterProducts therefore has
    // to apply the category itself, as the "keeps to the selected category" case above expects.
    const SourceCase cases[] = {
            {"", false, std::nullopt, false},         {"", false, QStringLiteral("c"), false},
            {" ", false, QStringLiteral("c"), false}, {"x", false, QStringLiteral("c"), true},
            {"", true, QStringLiteral("c"), true},    {"x", true, std::nullopt, true},
    };
    for (const SourceCase &c : cases) {
        SCOPED_TRACE(std::string("query '") + c.query + "' favourites "
                     + (c.favoritesOnly ? "on" : "off"));
        const ProductListCriteria criteria{.searchQuery = QString::fromUtf8(c.query),
                                           .favoritesOnly = c.favoritesOnly,
                                           .selectedCategory = c.category};
        EXPECT_EQ(criteria.readsAllProducts(), c.all);
    }
}

TEST_F(SellingDataTest, TheCatalogListFollowsTheControlsAndTheStore)
{
    // One feed is watched through the whole test, so each step must update it in place.
    const FilteredProductsFeed &feed = data().filteredProducts();
    // Waits for the feed to have data before reading its value, then gives the list time to reach
    // the expected names, since a change to a control or the store need not show at once. The
    // outer comparison reports both lists when they still differ.
    auto shows = [&feed](const QStringList &expected) {
        EXPECT_TRUE(QTest::qWaitFor([&feed] { return feed.state().hasData(); }, 5000));
        EXPECT_EQ(eventually([&feed] { return names(feed.state().value); }, expected), expected);
    };
    // The names are in character order: Ç has a higher code than any ASCII letter, so the tea
    // comes after "Su 0.5".
    const QStringList drinks = {"Ayran", "Coca-Cola 0.33", "Su 0.5", "Çay (armudu stəkan)"};

    // Each step changes one control as the selling screen would.
    data().selectedCategory().set(QStringLiteral("cat_drinks"));
    shows(drinks);
    data().searchQuery().set(QStringLiteral("plov"));
    shows({"Şah plov"}); // found in another category
    data().searchQuery().set(QStringLiteral("  "));
    shows(drinks);
    // Both favourites are set while the category is still drinks, so only Ayran shows at first.
    // Clearing the category then brings in the plov as well.
    data().favorites().toggle(QStringLiteral("prd_ayran"));
    data().favorites().toggle(QStringLiteral("prd_plov"));
    data().favoritesOnly().set(true);
    shows({"Ayran"});
    data().selectedCategory().set(std::nullopt);
    shows({"Ayran", "Şah plov"});
    data().favoritesOnly().set(false);
    data().selectedCategory().set(QStringLiteral("cat_drinks"));
    // Takes out Coca-Cola 0.33 only. The range set next is added to this switch and also removes
    // "Su 0.5"; the reset lifts both at once.
    data().productFilter().setInStockOnly(true);
    shows({"Ayran", "Su 0.5", "Çay (armudu stəkan)"});
    data().productFilter().setRange(1.5, 2);
    shows({"Ayran", "Çay (armudu stəkan)"});
    data().productFilter().reset();
    shows(drinks);

    // A write to the store reaches the list without anyone asking.
    wait(db().products().update(
            ProductsCompanion{.isActive = false},
            db().products().col(QStringLiteral("id")).eq(QStringLiteral("prd_ayran"))));
    shows({"Coca-Cola 0.33", "Su 0.5", "Çay (armudu stəkan)"});
}
