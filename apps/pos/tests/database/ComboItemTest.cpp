/*
 * Pins down the JSON text of a combo's items, compact and with productId first, and how its parser
 * answers bad input with a list instead of an error.
 */
#include "core/catalog/ComboItem.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

TEST(ComboItemTest, EncodesInOrderAndParsesBack)
{
    const QList<ComboItem> items{{"p1", 2}, {"p2", 1}};
    EXPECT_EQ(encodeComboItems(items),
              R"([{"productId":"p1","quantity":2},{"productId":"p2","quantity":1}])");
    EXPECT_EQ(parseComboItems(encodeComboItems(items)), items);
}

TEST(ComboItemTest, ParsingNeverFails)
{
    // Two kinds of bad entry differ. One that is not an object is skipped and the rest kept, but
    // an object with a bad productId or quantity empties the whole list: "p1" followed by
    // productId 7 gives nothing, not "p1". A missing or null quantity counts as 1.
    const struct
    {
        const char *text;
        QList<ComboItem> expected;
    } cases[] = {
            {"", {}},
            {"not json", {}},
            {R"({"productId":"p1"})", {}},                                 // not an array
            {R"([{"productId":"p1"}])", {{"p1", 1}}},                      // quantity missing
            {R"([{"productId":"p1","quantity":null}])", {{"p1", 1}}},      // quantity null
            {R"([{"productId":"p1","quantity":2.9}])", {{"p1", 2}}},       // cut to whole
            {R"([1, "x", {"productId":"p1","quantity":3}])", {{"p1", 3}}}, // non-objects skipped
            {R"([{"productId":"p1"},{"productId":7}])", {}},               // productId not text
            {R"([{"quantity":1}])", {}},                                   // productId missing
            {R"([{"productId":"p1","quantity":"2"}])", {}},                // quantity not a number
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseComboItems(QString::fromUtf8(c.text)), c.expected) << c.text;
}
