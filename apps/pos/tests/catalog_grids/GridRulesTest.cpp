/*
 * Pins down the pure rules behind the catalog grids: column count, stock badge, fallback icon,
 * combo labels and price text. Each test calls the functions directly with plain values, with no
 * widgets, database or fixture, so the tests share no state and can run in any order. Most use a
 * table of cases chosen around the points where a result changes, and the failing input is usually
 * printed with the mismatch.
 */
#include "features/catalog/CatalogGridRules.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

using namespace CatalogGridRules;

namespace {

// Builds a product in which only the stock fields vary. Tracking is on by default; passing false
// for track gives a product whose quantity must be ignored.
ProductEntity stocked(double quantity, std::optional<QString> unit = std::nullopt,
                      double reorderPoint = 0.0, bool track = true)
{
    return ProductEntity(ProductEntity::Data{.id = QStringLiteral("p"),
                                             .tenantId = QStringLiteral("t"),
                                             .name = QStringLiteral("Ayran"),
                                             .price = 2.0,
                                             .unit = std::move(unit),
                                             .trackStock = track,
                                             .stockQuantity = quantity,
                                             .reorderPoint = reorderPoint});
}

} // namespace

TEST(CatalogGridRules, ColumnsSwitchAtTheirWidths)
{
    // The pairs 539/540, 759/760 and 1099/1100 sit on either side of a switch, so a threshold
    // moved by one pixel fails. 999 and 1000 both give four: there is no switch there. Even a
    // width of 0 gives two columns, so the result is never zero.
    const struct
    {
        int width;
        int columns;
    } cases[] = {{0, 2},   {320, 2},  {539, 2},  {540, 3},  {759, 3},  {760, 4},
                 {999, 4}, {1000, 4}, {1099, 4}, {1100, 5}, {1366, 5}, {4000, 5}};
    for (const auto &c : cases)
        EXPECT_EQ(columnsForWidth(c.width), c.columns) << "width " << c.width;
}

TEST(CatalogGridRules, StockBadgeTextAndColour)
{
    // Zero or less is out, and a quantity at or below the reorder point is low: with a reorder
    // point of 5, both 3 and 5 are low while 6 is ok. A reorder point of 0 leaves 1 at ok. The
    // text keeps at most one decimal, so 1.26 becomes 1.3 and 12.0 becomes 12, and negative zero
    // must not print a minus sign.
    const struct
    {
        double quantity;
        std::optional<QString> unit;
        double reorderPoint;
        const char *text;
        StockLevel level;
    } cases[] = {
            {12.0, std::nullopt, 0, "12", StockLevel::ok},
            {2.5, QStringLiteral("kg"), 0, "2.5 kg", StockLevel::ok},
            {0.0, std::nullopt, 0, "0", StockLevel::out},
            {-0.0, std::nullopt, 0, "0", StockLevel::out},
            {-2.0, std::nullopt, 0, "-2", StockLevel::out},
            {3.0, std::nullopt, 5, "3", StockLevel::low},
            {5.0, QStringLiteral("ədəd"), 5, "5 ədəd", StockLevel::low},
            {6.0, std::nullopt, 5, "6", StockLevel::ok},
            {1.0, std::nullopt, 0, "1", StockLevel::ok},
            {1.26, QString(), 0, "1.3", StockLevel::ok},
            {0.4, std::nullopt, 0.5, "0.4", StockLevel::low},
    };
    for (const auto &c : cases) {
        const ProductEntity product = stocked(c.quantity, c.unit, c.reorderPoint);
        EXPECT_EQ(stockBadgeText(product), QString::fromUtf8(c.text)) << c.quantity;
        EXPECT_EQ(stockLevel(product), c.level) << c.quantity;
    }
    // ProductGridTest compares painted badge pixels with these same three colours, so changing one
    // means changing both tests.
    EXPECT_EQ(stockColor(StockLevel::out), QColor(0xE9, 0x4D, 0x6A));
    EXPECT_EQ(stockColor(StockLevel::low), QColor(0xF5, 0x9E, 0x0B));
    EXPECT_EQ(stockColor(StockLevel::ok), QColor(0x10, 0xB9, 0x81));
    // Untracked stock has no badge and is never out, whatever the number says.
    EXPECT_EQ(stockLevel(stocked(0.0, std::nullopt, 0, false)), StockLevel::none);
    EXPECT_EQ(stockLevel(stocked(-4.0, std::nullopt, 5, false)), StockLevel::none);
}

TEST(CatalogGridRules, IconFromTheProductName)
{
    // Matching ignores case, as KOFE shows, and accepts part of a word, which is why Sushi gets
    // the same icon as Su 0.5. A name that matches no row, such as Americano, falls back to
    // restaurant_menu.
    const struct
    {
        const char *name;
        const char *icon;
    } cases[] = {
            {"Çay (armudu stəkan)", "local_cafe"},
            {"Green Tea", "local_cafe"},
            {"Steak", "local_cafe"}, // "tea" inside a longer word
            {"Espresso", "coffee"},
            {"Türk qəhvəsi", "coffee"},
            {"KOFE", "coffee"},
            {"Su 0.5", "water_drop"},
            {"Sushi", "water_drop"},
            {"Mineral water", "water_drop"},
            {"Pizza Margherita", "local_pizza"},
            {"Hamburger", "lunch_dining"},
            {"Cheeseburger", "lunch_dining"},
            {"Çoban salatı", "eco"},
            {"Şirniyyat dəsti", "cake"},
            {"Cheesecake", "cake"},
            {"Sərin içki", "local_bar"},
            {"Cocktail", "local_bar"},
            {"Americano", "restaurant_menu"},
            {"Lülə kabab", "restaurant_menu"},
            {"", "restaurant_menu"},
            // Earlier rows win over later ones in the same name.
            {"Tea cake", "local_cafe"},
            {"Pizza with salad", "local_pizza"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(iconForName(QString::fromUtf8(c.name)), QString::fromUtf8(c.icon)) << c.name;
}

TEST(CatalogGridRules, ComboComponentLabels)
{
    // The ids gone and inactive are left out on purpose: a component without a name here is
    // dropped from the labels, with no placeholder.
    const QHash<QString, QString> names{{QStringLiteral("cola"), QStringLiteral("Cola")},
                                        {QStringLiteral("kebab"), QStringLiteral("Lülə kabab")}};
    // Labels follow the order of the items, and a quantity is written only above 1. In the third
    // case kebab ×1, gone ×1 and cola ×3 give two labels, and only Cola carries a count. When no
    // component has a name the list is empty.
    const struct
    {
        QList<ComboItem> items;
        QStringList labels;
    } cases[] = {
            {{{QStringLiteral("cola"), 1}}, {QStringLiteral("Cola")}},
            {{{QStringLiteral("cola"), 2}}, {QStringLiteral("Cola ×2")}},
            {{{QStringLiteral("kebab"), 1},
              {QStringLiteral("gone"), 1},
              {QStringLiteral("cola"), 3}},
             {QStringLiteral("Lülə kabab"), QStringLiteral("Cola ×3")}},
            {{{QStringLiteral("gone"), 1}, {QStringLiteral("inactive"), 2}}, {}},
            {{}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(comboComponentLabels(c.items, names), c.labels);
}

TEST(CatalogGridRules, PricesWithTwoDecimalsAndTheManatSign)
{
    EXPECT_EQ(priceText(18.5), QStringLiteral("18.50 ₼"));
    EXPECT_EQ(priceText(2), QStringLiteral("2.00 ₼"));
    // The double nearest to 2.675 lies slightly below it, so rounding the exact binary value would
    // give 2.67. Expecting 2.68 requires rounding the price as it is written in decimal.
    EXPECT_EQ(priceText(2.675), QStringLiteral("2.68 ₼"));
}
