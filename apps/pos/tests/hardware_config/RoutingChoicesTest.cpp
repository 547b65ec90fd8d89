// The routing screen's choices as stored values and back: a category's
// destinations, the station dialog's pick, deleting a station, and the
// waiter-order choice.
#include "core/hardware/config/RoutingChoices.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

using namespace RoutingChoices;

// The stations the category values are resolved against: an id that is not in this list, such as
// "gone", stands for a station that has been deleted.
const QList<PrintStation> kBarAndGrill{{"bar", "Bar"}, {"grill", "Grill"}};

TEST(RoutingChoices, DestinationsOfACategoryValue)
{
    struct Case
    {
        const char *what;
        QString value;
        // An empty string in the list means the main kitchen, while nullopt means that no kitchen
        // printer is a destination at all. The two must stay apart: CASHIER_ONLY gives nullopt, a
        // blank value gives {""}.
        std::optional<QStringList> expected;
    };
    // A value is split at "|" and each token trimmed: " | bar ||grill " gives blank, "bar", empty
    // and "grill", of which two remain. When no known token remains, as with "gone", the result
    // falls back to the main kitchen instead of an empty list.
    const Case cases[] = {
            {"no value: the main kitchen", "", QStringList{""}},
            {"blank", "   ", QStringList{""}},
            {"counter only", "CASHIER_ONLY", std::nullopt},
            {"one station", "bar", QStringList{"bar"}},
            {"main and a station", "MAIN|bar", QStringList{"", "bar"}},
            {"blank tokens skipped", " | bar ||grill ", QStringList{"bar", "grill"}},
            {"a deleted station is left out", "bar|gone", QStringList{"bar"}},
            {"only deleted stations: the main kitchen", "gone", QStringList{""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(destinations(c.value, kBarAndGrill), c.expected);
    }
}

TEST(RoutingChoices, StationDialogPicksBecomeValues)
{
    struct Case
    {
        const char *what;
        CategoryPick pick;
        // Here nullopt means the category gets no entry in the map, which reads back as the main
        // kitchen just as an empty value does.
        std::optional<QString> stored;
    };
    // MAIN moves to the front whatever the ticking order ("bar", "MAIN" gives "MAIN|bar"), while
    // stations keep theirs. The counter-only flag outweighs any ticked station.
    const Case cases[] = {
            {"nothing ticked: no entry", {false, {}}, std::nullopt},
            {"only the main kitchen: no entry", {false, {"MAIN"}}, std::nullopt},
            {"main and a station", {false, {"bar", "MAIN"}}, QString("MAIN|bar")},
            {"stations in ticking order", {false, {"grill", "bar"}}, QString("grill|bar")},
            {"counter only wins", {true, {"bar"}}, QString("CASHIER_ONLY")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(valueOf(c.pick), c.stored);
    }
    // Reading a stored value trims its tokens and drops repeats, so the second "bar" is gone.
    EXPECT_EQ(pickOf("MAIN| bar |bar"), (CategoryPick{false, {"MAIN", "bar"}}));
    EXPECT_EQ(pickOf("CASHIER_ONLY"), (CategoryPick{true, {}}));
    // Round trip of a stored value.
    EXPECT_EQ(valueOf(pickOf("MAIN|grill|bar")), QString("MAIN|grill|bar"));
}

TEST(RoutingChoices, DeletingAStationDropsOnlyTheEntriesItWasAlone)
{
    // "tea" goes because "bar" was its only destination. "dessert" keeps its text, deleted id
    // included: destinations() leaves out ids that are no longer in the station list, so it
    // resolves to the main kitchen.
    const QMap<QString, QString> map{{"tea", "bar"}, {"dessert", "MAIN|bar"}, {"kebab", "grill"}};
    EXPECT_EQ(withoutStation(map, "bar"),
              (QMap<QString, QString>{{"dessert", "MAIN|bar"}, {"kebab", "grill"}}));
}

TEST(RoutingChoices, WaiterChoicesAreStoredAsTheOlderAndTheExplicitForm)
{
    struct Case
    {
        const char *what;
        WaiterChoice choice;
        QString print;
        QStringList stations;
        // Kept apart from `choice` because two rows do not come back as they went in: custom with
        // no ticks returns as off, and ticks left beside "all" are lost.
        WaiterChoice readBack;
    };
    const Case cases[] = {
            {"off",
             {false, WaiterStationMode::off, {}},
             "off",
             {},
             {false, WaiterStationMode::off, {}}},
            {"copy only",
             {true, WaiterStationMode::off, {}},
             "cashier",
             {},
             {true, WaiterStationMode::off, {}}},
            {"all stations",
             {false, WaiterStationMode::all, {}},
             "kitchen",
             {"*"},
             {false, WaiterStationMode::all, {}}},
            {"custom",
             {false, WaiterStationMode::custom, {"bar", ""}},
             "kitchen",
             {"bar", ""},
             {false, WaiterStationMode::custom, {"bar", ""}}},
            {"both",
             {true, WaiterStationMode::all, {}},
             "both",
             {"*"},
             {true, WaiterStationMode::all, {}}},
            // Nothing ticked prints nowhere, and reads back so.
            {"custom with nothing ticked",
             {false, WaiterStationMode::custom, {}},
             "off",
             {},
             {false, WaiterStationMode::off, {}}},
            // Switching away from custom keeps nothing of it.
            {"all with old ticks",
             {false, WaiterStationMode::all, {"bar"}},
             "kitchen",
             {"*"},
             {false, WaiterStationMode::all, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new record for each row, so stations or a copy flag written by the row before cannot
        // satisfy this one.
        PrintRoutingConfig config;
        applyWaiterChoice(config, c.choice);
        EXPECT_EQ(config.waiterOrderPrint, c.print);
        EXPECT_EQ(config.waiterStations, c.stations);
        EXPECT_EQ(config.waiterCashierCopy, c.choice.cashierCopy);
        EXPECT_EQ(waiterChoiceOf(config), c.readBack);
    }
    // An older record with only the text.
    PrintRoutingConfig older;
    // The station list and the copy flag keep their defaults, so the choice has to come from the
    // text alone: "both" means the counter copy plus all stations.
    older.waiterOrderPrint = "both";
    EXPECT_EQ(waiterChoiceOf(older), (WaiterChoice{true, WaiterStationMode::all, {}}));
}

TEST(RoutingChoices, KitchenTheSameAsTheMainPrinter)
{
    // Spaces around the target do not count, but a second target after "|" makes the kitchen
    // differ from the main printer. An empty kitchen value matches nothing, not even a missing
    // main printer.
    const std::optional<QString> main = QString("network:10.0.0.5:9100");
    EXPECT_TRUE(kitchenIsMainPrinter(" network:10.0.0.5:9100 ", main));
    EXPECT_FALSE(kitchenIsMainPrinter("network:10.0.0.5:9100 | network:10.0.0.6", main));
    EXPECT_FALSE(kitchenIsMainPrinter("", main));
    EXPECT_FALSE(kitchenIsMainPrinter("", std::nullopt));
    EXPECT_FALSE(kitchenIsMainPrinter("network:10.0.0.5:9100", std::nullopt));
}

} // namespace
