/*
 * Table-driven checks of plain functions: each test loops over a list of cases with EXPECT_EQ, so
 * a failing row is reported with its input and the rows after it still run. Nothing here needs a
 * widget, a store or an event loop, and no state passes between tests. Rows that match two words
 * or sit on a limit pin down the order and the bounds of a rule, so a changed rule shows up there
 * first.
 */
#include "features/pos/catalog/CategoryCardStyle.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

// The pure rules of the category cards: the icon a name suggests, colour
// texts, the columns for a width and where a dropped card lands.
namespace {

using namespace CategoryCardStyle;

TEST(CategoryCardStyle, TheFirstWordFoundInRowOrderPicksTheIcon)
{
    struct Case
    {
        QString name;
        QString icon;
    };
    // Words match inside a name and in either case: "Juice" gets its icon through "ice",
    // "COCKTAILS" through its capitals. When two rows match, the earlier row wins, wherever its
    // word stands in the name. A name without a match, the empty one included, gets
    // restaurant_menu.
    const QList<Case> cases{
            {"Şorbalar", "soup_kitchen"},
            {"Supreme pizza", "soup_kitchen"}, // "sup" inside, row 1 before row 3
            {"Pizza", "local_pizza"},
            {"Yaşıl salatlar", "eco"},
            {"Burgerlər", "lunch_dining"},
            {"Sendviçlər", "lunch_dining"},
            {"Sərin içkilər", "local_bar"},
            {"Соки и вода: сухие", "local_bar"}, // Cyrillic "су"
            {"Su", "restaurant_menu"},           // the Latin "su" is not a word here
            {"COCKTAILS", "local_bar"},
            {"Çay və qəhvə", "local_cafe"},
            {"Coffee", "local_cafe"},
            {"Desertlər", "cake"},
            {"Tortlar", "cake"},
            {"Kabablar", "outdoor_grill"},
            {"Ət yeməkləri", "outdoor_grill"}, // row 8 before row 13
            {"Balıq", "set_meal"},
            {"Dəniz məhsulları", "set_meal"},
            {"Makaron", "ramen_dining"},
            {"Plov", "rice_bowl"},
            {"Rice", "rice_bowl"}, // row 11 before "ice" of row 14
            {"Breakfast", "breakfast_dining"},
            {"Səhər yeməyi", "breakfast_dining"},
            {"Əsas yeməklər", "restaurant"},
            {"Main", "restaurant"},
            {"Juice", "icecream"}, // holds "ice"
            {"Dondurma", "icecream"},
            {"Kombo", "fastfood"},
            {"Menyu", "fastfood"},
            {"Xüsusi", "restaurant_menu"},
            {"", "restaurant_menu"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(smartIconName(c.name), c.icon) << c.name.toStdString();
}

TEST(CategoryCardStyle, AColourTextIsReadWithOrWithoutItsMarkAndFallsBackWhenItIsNoColour)
{
    // No valid row expects this colour, so getting it back means the text was refused.
    const QColor fallback(1, 2, 3);
    struct Case
    {
        QString text;
        QColor expected;
    };
    // Eight digits are read alpha first: "#803C6EF5" is 3C6EF5 with alpha 0x80. Six digits give an
    // opaque colour. "red" is refused although QColor itself knows the name.
    const QList<Case> cases{
            {"#3C6EF5", QColor(0x3C, 0x6E, 0xF5)},
            {"3C6EF5", QColor(0x3C, 0x6E, 0xF5)},
            {"#3c6ef5", QColor(0x3C, 0x6E, 0xF5)},
            {"##3C6EF5", QColor(0x3C, 0x6E, 0xF5)},
            {"#803C6EF5", QColor(0x3C, 0x6E, 0xF5, 0x80)}, // its own alpha
            {"#00FFFFFF", QColor(0xFF, 0xFF, 0xFF, 0)},
            {"red", fallback},
            {"#12345G", fallback},
            {"#3C 6EF5", fallback},
    };
    for (const Case &c : cases) {
        const QColor got = parseHex(c.text, fallback);
        EXPECT_EQ(got.rgba(), c.expected.rgba()) << c.text.toStdString();
    }
}

TEST(CategoryCardStyle, ColumnsFollowTheWidthTheGridHas)
{
    // Both sides of each step are listed: 539 gives 2 and 540 gives 3. Width 0 still gives 2
    // columns, and from 1000 on the count stays at 5.
    const QList<std::pair<int, int>> cases{{0, 2},   {539, 2},  {540, 3},  {759, 3},  {760, 4},
                                           {999, 4}, {1000, 5}, {1099, 5}, {1100, 5}, {2400, 5}};
    for (const auto &[width, columns] : cases)
        EXPECT_EQ(categoryColumns(width), columns) << width;
}

TEST(CategoryCardStyle, ADroppedItemTakesThePlaceOfTheCellItWasDroppedOn)
{
    const QStringList list{"A", "B", "C", "D", "E"};
    struct Case
    {
        qsizetype from;
        qsizetype to;
        QStringList expected;
    };
    // The target is the index in the finished list. Moving A from 0 to 3 first leaves B C D E,
    // then inserts A at 3: B C D A E. Index 5, the size, is out of range and does not mean
    // "append".
    const QList<Case> cases{
            {0, 3, {"B", "C", "D", "A", "E"}},
            {3, 0, {"D", "A", "B", "C", "E"}},
            {0, 4, {"B", "C", "D", "E", "A"}},
            {4, 0, {"E", "A", "B", "C", "D"}},
            {1, 2, {"A", "C", "B", "D", "E"}},
            {2, 2, list},  // its own place
            {-1, 2, list}, // out of range either way
            {2, -1, list},
            {5, 0, list},
            {0, 5, list},
    };
    for (const Case &c : cases)
        EXPECT_EQ(moveItem(list, c.from, c.to), c.expected) << c.from << " -> " << c.to;
    // In an empty list even index 0 is out of range.
    EXPECT_TRUE(moveItem(QStringList{}, 0, 0).isEmpty());
}

} // namespace
