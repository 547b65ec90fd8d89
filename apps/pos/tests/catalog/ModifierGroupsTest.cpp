/*
 * Follows modifier groups from stored JSON to a priced choice. parseModifierGroups turns the text
 * into groups, and buildModifiersGrouped produces that text from server rows, so the two must
 * agree on the format. A ModifierChoice is built from the groups, starts with an opening choice,
 * changes by toggles, and yields the selections, the extra price and whether the required groups
 * are filled. A last test checks when a product filter counts as set.
 */
#include "core/catalog/ModifierGroups.h"
#include "core/catalog/ProductFilter.h"
#include "core/sync/ModifiersGrouped.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// The defaults, price 0 and not a default, are also what the parser gives an option that leaves
// these values out.
ModifierOption option(const char *id, const char *name, double price = 0, bool isDefault = false)
{
    return ModifierOption{QString::fromUtf8(id), QString::fromUtf8(name), price, isDefault};
}

// The id doubles as the group's name, as the choice tests look groups up by id.
ModifierGroup group(const char *id, bool required, bool multiSelect, QList<ModifierOption> options)
{
    return ModifierGroup{QString::fromUtf8(id), QString::fromUtf8(id), required, multiSelect,
                         std::move(options)};
}

struct ParseCase
{
    const char *name;
    const char *json;
    QList<ModifierGroup> expected;
};

} // namespace

TEST(ModifierGroups, TheStoredTextIsReadStrictly)
{
    // Malformed text gives the same empty list as empty text, so the result alone does not tell
    // the two apart.
    const QList<ModifierGroup> none;
    // Reading is all or nothing: a good group "a" followed by a group "b" whose required is "yes"
    // gives no groups at all. Null counts as absent and takes the default, and unknown keys such
    // as "extra" are ignored. isDefault is the lenient one: the text "true" or the number 1 just
    // reads as false and spoils nothing.
    const ParseCase cases[] = {
            {"empty text", "", none},
            {"empty list", "[]", none},
            {"not JSON", "[{\"groupId\":", none},
            {"top level an object", R"({"groupId":"a","options":[]})", none},
            {"a group that is not an object", R"([{"groupId":"a"}, 3])", none},
            {"an option that is not an object", R"([{"groupId":"a","options":["x"]}])", none},
            {"options not a list", R"([{"groupId":"a","options":{}}])", none},
            {"price written as text", R"([{"groupId":"a","options":[{"id":"o","price":"1.5"}]}])",
             none},
            {"required written as text", R"([{"groupId":"a","required":"true"}])", none},
            {"multiSelect written as a number", R"([{"groupId":"a","multiSelect":1}])", none},
            {"option id written as a number", R"([{"groupId":"a","options":[{"id":7}]}])", none},
            {"group name written as a number", R"([{"groupId":"a","groupName":5}])", none},
            {"one bad group spoils the good ones",
             R"([{"groupId":"a","options":[]},{"groupId":"b","required":"yes"}])", none},
            {"ids and names fall back to id and name",
             R"([{"id":"g","name":"Sous","options":[{"id":"o","name":"Ketçup","price":1}]}])",
             {ModifierGroup{"g", "Sous", false, false, {option("o", "Ketçup", 1.0)}}}},
            {"null group id and name fall back too",
             R"([{"groupId":null,"id":"g","groupName":null,"name":"Sous"}])",
             {ModifierGroup{"g", "Sous", false, false, {}}}},
            {"groupId wins over id",
             R"([{"groupId":"a","id":"b","groupName":"A","name":"B"}])",
             {ModifierGroup{"a", "A", false, false, {}}}},
            {"absent and null values take their defaults",
             R"([{"required":null,"multiSelect":null,"options":null},)"
             R"( {"options":[{"price":null},{}]}])",
             {ModifierGroup{},
              ModifierGroup{"", "", false, false, {option("", ""), option("", "")}}}},
            {"only the JSON value true marks a default",
             R"([{"groupId":"a","required":true,"multiSelect":true,"options":[)"
             R"({"id":"x","isDefault":"true"},{"id":"y","isDefault":1},{"id":"z","isDefault":true,"extra":[1]}]}])",
             {ModifierGroup{"a",
                            "",
                            true,
                            true,
                            {option("x", ""), option("y", ""), option("z", "", 0, true)}}}},
            {"a whole-number price and a negative one",
             R"([{"groupId":"a","options":[{"id":"x","price":2},{"id":"y","price":-0.5}]}])",
             {ModifierGroup{"a", "", false, false, {option("x", "", 2.0), option("y", "", -0.5)}}}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseModifierGroups(QString::fromUtf8(c.json)), c.expected);
    }
}

TEST(ModifierGroups, ReadsWhatTheMasterDataPullStores)
{
    // The server sends one row per modifier, each naming its group, so three rows must become two
    // groups. The price of m2 arrives as the text "0.70"; the parser rejects prices written as
    // text, so the builder has to store it as a number or the whole list would read back empty.
    const QJsonDocument server = QJsonDocument::fromJson(R"([
        {"modifier":{"id":"m1","name":"Ketçup","price":0.5,"groupName":"Sous","sortOrder":1},
         "isRequired":true,"isDefault":true},
        {"modifier":{"id":"m2","name":"Mayonez","price":"0.70","groupName":"Sous","sortOrder":2}},
        {"modifier":{"id":"m3","name":"Pendir","price":1,"groupName":"Əlavələr","sortOrder":1}}
    ])");
    const std::optional<QString> stored = buildModifiersGrouped(server.array());
    // Must stop here on failure, as the value is dereferenced next; the size check below guards
    // the indexing in the same way.
    ASSERT_TRUE(stored);
    const QList<ModifierGroup> groups = parseModifierGroups(*stored);
    ASSERT_EQ(groups.size(), 2);
    // The rows carry no group id, so it is derived from the group's name.
    EXPECT_EQ(groups[0].id, modifierGroupId(QStringLiteral("Sous")));
    EXPECT_EQ(groups[0].name, QStringLiteral("Sous"));
    // Only m1 carries isRequired, and that is enough to make the group required.
    EXPECT_TRUE(groups[0].required);
    // No row says anything about multiple choice; groups built from server rows allow it.
    EXPECT_TRUE(groups[0].multiSelect);
    EXPECT_EQ(groups[0].options,
              (QList<ModifierOption>{option("m1", "Ketçup", 0.5, true),
                                     option("m2", "Mayonez", 0.7)}));
    EXPECT_EQ(groups[1].name, QStringLiteral("Əlavələr"));
    EXPECT_EQ(groups[1].options, QList<ModifierOption>{option("m3", "Pendir", 1.0)});
}

TEST(ModifierGroups, TheOpeningChoiceFollowsDefaultsThenRequiredSingleGroups)
{
    struct Case
    {
        const char *name;
        ModifierGroup group;
        QStringList chosen;
        bool valid;
    };
    // Options marked as default come first: a single group takes the first of them, a multi group
    // takes all. Without defaults only a required single group picks something, its first option.
    // The choice is valid when no required group is empty, so an optional group may stay empty,
    // while a required one without options can never be filled.
    const Case cases[] = {
            {"required single without defaults: its first option",
             group("g", true, false, {option("a", "A"), option("b", "B")}),
             {"a"},
             true},
            {"required multi without defaults: nothing, not valid",
             group("g", true, true, {option("a", "A"), option("b", "B")}),
             {},
             false},
            {"single with two defaults: only the first of them",
             group("g", false, false,
                   {option("a", "A"), option("b", "B", 0, true), option("c", "C", 0, true)}),
             {"b"},
             true},
            {"multi with two defaults: both",
             group("g", true, true,
                   {option("a", "A", 0, true), option("b", "B"), option("c", "C", 0, true)}),
             {"a", "c"},
             true},
            {"optional single without defaults: nothing, still valid",
             group("g", false, false, {option("a", "A")}),
             {},
             true},
            {"required single without options: nothing, not valid",
             group("g", true, false, {}),
             {},
             false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Building the choice already applies the opening rules; no toggle is needed.
        const ModifierChoice choice({c.group});
        EXPECT_EQ(choice.chosen(QStringLiteral("g")), c.chosen);
        EXPECT_EQ(choice.isValid(), c.valid);
    }
}

TEST(ModifierGroups, TapsChangeTheChoiceAndThePrice)
{
    // Size opens with "s", being required and single. Sauce is required but multi, so it opens
    // empty, and that alone makes the new choice invalid.
    const ModifierGroup size =
            group("size", true, false, {option("s", "Kiçik"), option("l", "Böyük", 2.0)});
    const ModifierGroup sauces =
            group("sauce", true, true, {option("k", "Ketçup", 0.5), option("m", "Mayonez", 0.7)});
    ModifierChoice choice({size, sauces});
    EXPECT_FALSE(choice.isValid());

    // Tapped in the opposite order to the group's options, to show that the order of tapping is
    // what is kept.
    choice.toggle(sauces, QStringLiteral("m"));
    choice.toggle(sauces, QStringLiteral("k"));
    EXPECT_TRUE(choice.isValid());
    EXPECT_EQ(choice.chosen(QStringLiteral("sauce")), (QStringList{"m", "k"})); // order chosen
    // In a single group a tap replaces the choice, so "l" takes the place of "s".
    choice.toggle(size, QStringLiteral("l"));
    choice.toggle(size, QStringLiteral("l")); // a single group keeps its choice
    EXPECT_EQ(choice.chosen(QStringLiteral("size")), QStringList{"l"});
    // 2.0 for the size plus 0.7 and 0.5 for the sauces. Compared with a tolerance, since these
    // sums are not exact in floating point.
    EXPECT_DOUBLE_EQ(choice.extraPrice(), 3.2);
    // Groups come in the order given to the constructor, so the size is first although it was
    // tapped last; within a group the order of tapping holds.
    EXPECT_EQ(choice.selections(),
              (QList<ModifierSelection>{
                      {"l", "Böyük", 2.0}, {"m", "Mayonez", 0.7}, {"k", "Ketçup", 0.5}}));

    // In a multi group a second tap removes the option, even when this empties a required group.
    choice.toggle(sauces, QStringLiteral("m"));
    choice.toggle(sauces, QStringLiteral("k"));
    EXPECT_FALSE(choice.isValid()); // the last sauce removed
}

TEST(ModifierGroups, RepeatedIdsTakeTheFirstOptionAndSharedGroupsOneChoice)
{
    // Both options share the id "x". A choice holds ids, so one tap gives one selection, and it
    // resolves to the first match: "Birinci" at 1.0, not the option at 5.0.
    const ModifierGroup twins =
            group("g", false, true, {option("x", "Birinci", 1.0), option("x", "İkinci", 5.0)});
    ModifierChoice choice({twins});
    choice.toggle(twins, QStringLiteral("x"));
    EXPECT_TRUE(choice.isChosen(QStringLiteral("g"), QStringLiteral("x")));
    EXPECT_EQ(choice.selections(), (QList<ModifierSelection>{{"x", "Birinci", 1.0}}));

    // The later group's opening choice replaces the earlier one's.
    const ModifierGroup first = group("same", true, false, {option("a", "A")});
    const ModifierGroup second = group("same", false, false, {option("b", "B")});
    // Choices are kept by group id. The first group opens with "a", then the second, optional and
    // without defaults, opens with nothing under the same id, so "same" ends up empty. The first
    // group is still required, which makes the whole choice invalid.
    const ModifierChoice shared({first, second});
    EXPECT_EQ(shared.chosen(QStringLiteral("same")), QStringList{});
    EXPECT_FALSE(shared.isValid());
}

TEST(ProductFilterMark, CountsAsSetOnlyWhenItListsLess)
{
    struct Case
    {
        const char *name;
        ProductFilter filter;
        bool set;
    };
    // Each case after the first departs from the starting filter in a single field, and each such
    // change is enough to count as set.
    const Case cases[] = {
            {"the starting filter", ProductFilter{}, false},
            {"a lowest price", ProductFilter{.minPrice = 5}, true},
            {"an upper bound, even a high one", ProductFilter{.maxPrice = 195.0}, true},
            {"in stock only", ProductFilter{.inStockOnly = true}, true},
            {"active only switched off", ProductFilter{.activeOnly = false}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.filter.isSet(), c.set);
    }
}
