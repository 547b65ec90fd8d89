// The print routing: stations of a category, the waiter-order choice, and how
// the stored text is read and written.
#include "RecordingStoreBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "core/hardware/config/PrintRoutingService.h"
#include "platform/storage/JsonMembers.h"
#include "platform/storage/SecureStoreKeys.h"
#include "fixtures/ProgramServices.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Builds the two-station set, "bar" and "grill", that most tests here share, so only the category
// mapping varies. An empty mapping still gives a configured result, because the stations alone are
// enough for isConfigured().
PrintRoutingConfig barAndGrill(QMap<QString, QString> mapping)
{
    PrintRoutingConfig config;
    config.stations = {{"bar", "Bar"}, {"grill", "Grill"}};
    config.categoryStation = std::move(mapping);
    return config;
}

TEST(PrintRoutingConfigTest, StationsOfACategory)
{
    // Each value is a list of targets separated by "|". In "grill|MAIN|grill" the second "grill"
    // is dropped and MAIN becomes an empty string, so the result is {"grill", ""} in first-seen
    // order.
    const PrintRoutingConfig config = barAndGrill({
            {"steaks", "grill|MAIN|grill"},
            {"drinks", "MAIN|bar"},
            {"ghost", "pizza"},
            {"pipe", " | "},
            {"counter", "CASHIER_ONLY"},
            {"counter-blank", " CASHIER_ONLY "},
            {"blank", "   "},
            {"spaced", " bar | grill "},
            {"twice-main", "MAIN|MAIN|bar"},
            {"case", "Bar|main"},
    });
    struct Case
    {
        std::optional<QString> category;
        // An empty string stands for the main target. It is also the fallback when no part of the
        // mapping names a known station, so none of these lookups returns an empty list.
        QStringList expected;
    };
    // Blanks around a part are trimmed, so " bar | grill " finds both stations. Matching is
    // case-sensitive, so "Bar|main" finds none and falls back to {""}. An unmapped category and a
    // missing one end the same way.
    const Case cases[] = {
            {"steaks", {"grill", ""}},
            {"drinks", {"", "bar"}},
            {"ghost", {""}},
            {"pipe", {""}},
            {"counter", {"CASHIER_ONLY"}},
            // Only the exact word keeps a category off the kitchen; with blanks
            // it is a station id that names no station.
            {"counter-blank", {""}},
            {"blank", {""}},
            {"spaced", {"bar", "grill"}},
            {"twice-main", {"", "bar"}},
            {"case", {""}},
            {"unmapped", {""}},
            {std::nullopt, {""}},
    };
    for (const Case &c : cases) {
        // The category may be nullopt, so the trace needs a substitute text to name that row.
        SCOPED_TRACE(c.category.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(config.stationsForCategory(c.category), c.expected);
    }
}

TEST(PrintRoutingConfigTest, IsConfiguredByStationsOrMapping)
{
    PrintRoutingConfig config;
    EXPECT_FALSE(config.isConfigured());
    // Waiter stations and a history printer are set here to show that they do not count: only
    // stations or a category mapping make a config configured.
    config.waiterStations = {"*"};
    config.historyKotPrinter = "system:A";
    EXPECT_FALSE(config.isConfigured());
    EXPECT_TRUE(barAndGrill({}).isConfigured());
    PrintRoutingConfig mappingOnly;
    // A mapping is enough even with an empty station list and a target of MAIN.
    mappingOnly.categoryStation = {{"drinks", "MAIN"}};
    EXPECT_TRUE(mappingOnly.isConfigured());
}

TEST(PrintRoutingConfigTest, WaiterOrderChoice)
{
    struct Case
    {
        const char *older;
        // A false copy switch together with an empty station list means that no explicit choice
        // was made, and only then does the older text decide. Printing nothing therefore also
        // needs an older text of "off" or an unknown word.
        bool cashierCopy;
        QStringList stations;
        bool expectedCopy;
        QStringList expectedStations;
        bool expectedAny;
    };
    // The older text is replaced as a whole, not merged. With "both" and stations {"bar"} the
    // cashier copy stays false, and with "kitchen" and the copy switched on the station list stays
    // empty instead of becoming {"*"}.
    const Case cases[] = {
            {"off", false, {}, false, {}, false},
            {"cashier", false, {}, true, {}, true},
            {"kitchen", false, {}, false, {"*"}, true},
            {"both", false, {}, true, {"*"}, true},
            {"unknown", false, {}, false, {}, false},
            // An explicit choice wins over the older text.
            {"both", false, {"bar"}, false, {"bar"}, true},
            {"kitchen", true, {}, true, {}, true},
            {"off", true, {"bar", "grill"}, true, {"bar", "grill"}, true},
    };
    for (const Case &c : cases) {
        // Older texts repeat across the rows, so the trace carries all three inputs to tell them
        // apart.
        SCOPED_TRACE(std::string(c.older) + (c.cashierCopy ? " copy " : " ")
                     + c.stations.join(u',').toStdString());
        PrintRoutingConfig config;
        config.waiterOrderPrint = c.older;
        config.waiterCashierCopy = c.cashierCopy;
        config.waiterStations = c.stations;
        EXPECT_EQ(config.effectiveCashierCopy(), c.expectedCopy);
        EXPECT_EQ(config.effectiveWaiterStations(), c.expectedStations);
        EXPECT_EQ(config.waiterAnyEnabled(), c.expectedAny);
    }
}

TEST(PrintRoutingConfigTest, StoredTextReadsBackWithItsMembersInOrder)
{
    // All seven members get values that differ from the defaults, so a member lost in writing or
    // reading makes the final comparison fail.
    PrintRoutingConfig config = barAndGrill({{"steaks", "grill|MAIN"}, {"cola", "CASHIER_ONLY"}});
    config.waiterOrderPrint = "both";
    config.waiterCashierCopy = true;
    config.waiterStations = {"bar"};
    config.historyReceiptPrinter = "system:Front";
    config.historyKotPrinter = "network:10.0.0.5:9100";

    const QByteArray text = config.toJsonText();
    // The order is taken from the text itself, since QJsonObject sorts its keys and would hide the
    // order in which they were written.
    const auto members = jsonObjectMembersInOrder(text);
    ASSERT_TRUE(members);
    QStringList names;
    for (const auto &member : *members)
        names << member.first;
    EXPECT_EQ(names,
              QStringList({"stations", "categoryStation", "waiterOrderPrint", "waiterCashierCopy",
                           "waiterStations", "historyReceiptPrinter", "historyKotPrinter"}));
    EXPECT_EQ(PrintRoutingService::fromStoredText(QString::fromUtf8(text)), config);
}

TEST(PrintRoutingConfigTest, ReadingStoredTexts)
{
    // What the "lenient members" row must give: numbers and booleans turn into their text, so 7
    // reads as "7" and true as "true". A station without an id is kept under the id "null".
    PrintRoutingConfig lenient;
    lenient.stations = {{"null", "5"}};
    lenient.categoryStation = {{"drinks", "7"}, {"food", "true"}};
    lenient.waiterStations = {"3", "bar"};

    struct Case
    {
        const char *name;
        const char *text;
        // nullopt means the whole text was refused. A default config means it was readable but set
        // nothing, as "{}" does.
        std::optional<PrintRoutingConfig> expected;
    };
    // A null member counts as absent. A wrong type refuses the whole text for the station list,
    // the copy switch, the older choice and the history printer, while a wrong container for the
    // mapping or the waiter stations only leaves that member at its default.
    const Case cases[] = {
            {"empty", "", std::nullopt},
            {"not JSON", "{\"stations\":", std::nullopt},
            {"not an object", "[]", std::nullopt},
            {"an empty object", "{}", PrintRoutingConfig{}},
            {"nulls everywhere",
             R"({"stations":null,"categoryStation":null,"waiterOrderPrint":null,)"
             R"("waiterCashierCopy":null,"waiterStations":null,"historyReceiptPrinter":null,)"
             R"("historyKotPrinter":null})",
             PrintRoutingConfig{}},
            {"the copy switch as a text", R"({"waiterCashierCopy":"true"})", std::nullopt},
            {"the older choice as a number", R"({"waiterOrderPrint":1})", std::nullopt},
            {"a history printer as a list", R"({"historyKotPrinter":["a"]})", std::nullopt},
            {"a station that is no object", R"({"stations":["bar"]})", std::nullopt},
            {"stations that are no list", R"({"stations":"bar"})", std::nullopt},
            {"lenient members",
             R"({"stations":[{"name":5}],"categoryStation":{"drinks":7,"food":true},)"
             R"("waiterStations":[3,"bar"]})",
             lenient},
            {"mapping and waiter stations of other types are ignored",
             R"({"categoryStation":["a"],"waiterStations":{"a":1}})", PrintRoutingConfig{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrintRoutingService::fromStoredText(QString::fromUtf8(c.text)), c.expected);
    }
}

// Runs the service on a real AppSecureStorage over a recording backend, so tests can seed stored
// values, make reads or writes fail and look at what was written.
class PrintRoutingServiceTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        auto backend = std::make_unique<RecordingStoreBackend>();
        // The raw pointer must be taken before the move below, which leaves the local unique_ptr
        // empty.
        store = backend.get();
        storage = std::make_unique<AppSecureStorage>(AppSecureStorage::kTerminalServiceName,
                                                     std::move(backend), &programBackup());
    }
    // Creates a new service on the same storage and waits until it is ready, so state() already
    // reflects the stored text. Seed values or set read failures before calling it; a second call
    // in a test acts as the next start.
    std::unique_ptr<PrintRoutingService> loaded()
    {
        auto service = std::make_unique<PrintRoutingService>(*storage);
        QCoro::waitFor(service->ready());
        return service;
    }

    // Not owned: it points into the backend held by storage and is valid only as long as storage
    // lives.
    RecordingStoreBackend *store = nullptr;
    std::unique_ptr<AppSecureStorage> storage;
};

TEST_F(PrintRoutingServiceTest, NoKeyGivesTheDefaults)
{
    const auto service = loaded();
    EXPECT_EQ(service->state(), PrintRoutingConfig{});
    EXPECT_FALSE(service->state().isConfigured());
    EXPECT_FALSE(service->state().waiterAnyEnabled());
    EXPECT_EQ(service->state().waiterOrderPrint, QStringLiteral("off"));
}

TEST_F(PrintRoutingServiceTest, StoredTextOfAWrongTypeGivesTheDefaults)
{
    // The station in this text is well formed, yet the copy switch given as a text refuses
    // everything, so the state is the plain default and not a config with "bar" in it.
    store->values.insert(SecureStoreKeys::kPrintRouting,
                         R"({"stations":[{"id":"bar","name":"Bar"}],"waiterCashierCopy":"true"})");
    EXPECT_EQ(loaded()->state(), PrintRoutingConfig{});
}

TEST_F(PrintRoutingServiceTest, UnreadableStoreGivesTheDefaults)
{
    store->values.insert(SecureStoreKeys::kPrintRouting, R"({"stations":[{"id":"bar"}]})");
    // The failure must be switched on before loaded(), because the read happens while the service
    // gets ready.
    store->failReads = true;
    EXPECT_EQ(loaded()->state(), PrintRoutingConfig{});
}

TEST_F(PrintRoutingServiceTest, UpdateIsStoredAndReadByTheNextService)
{
    const auto service = loaded();
    const PrintRoutingConfig config = barAndGrill({{"steaks", "grill"}});
    ASSERT_TRUE(waitOrThrow(service->update(config)).ok());
    EXPECT_EQ(service->state(), config);
    // The journal (the commit point), then the key.
    EXPECT_EQ(store->writes,
              (QList<QString>{SecureStoreKeys::kBatchJournal, SecureStoreKeys::kPrintRouting}));
    // The journal is removed once the key is written, so a finished save leaves only the key
    // behind.
    EXPECT_FALSE(store->values.contains(SecureStoreKeys::kBatchJournal));
    EXPECT_EQ(loaded()->state(), config);
}

TEST_F(PrintRoutingServiceTest, RefusedJournalReachesTheCallerAndKeepsTheOldState)
{
    const PrintRoutingConfig older = barAndGrill({{"tea", "bar"}});
    // The older record is put straight into the backend, so the only journal write in this test is
    // the one that gets refused.
    store->values.insert(SecureStoreKeys::kPrintRouting, QString::fromUtf8(older.toJsonText()));
    const auto service = loaded();
    store->failWriteOf = SecureStoreKeys::kBatchJournal;
    const Result<> updated = waitOrThrow(service->update(barAndGrill({})));
    EXPECT_FALSE(updated.ok());
    // A save that fails before its commit changes neither the state in memory nor the stored text,
    // which the newly loaded service confirms.
    EXPECT_EQ(service->state(), older);
    EXPECT_EQ(loaded()->state(), older);
}

TEST_F(PrintRoutingServiceTest, RefusedKeyAfterTheCommitLeavesTheSaveStanding)
{
    const auto service = loaded();
    store->failWriteOf = SecureStoreKeys::kPrintRouting;
    const PrintRoutingConfig config = barAndGrill({{"steaks", "grill"}});
    const Result<> updated = waitOrThrow(service->update(config));
    // The journal was accepted, so the save counts as done although writing the key fails
    // afterwards.
    EXPECT_TRUE(updated.ok());
    EXPECT_EQ(service->state(), config);
    EXPECT_FALSE(store->values.contains(SecureStoreKeys::kPrintRouting));
    // The next start (the store takes the key again) reads the new record.
    auto reopened = std::make_unique<RecordingStoreBackend>();
    // Only the values are carried over, not the write failure. The key is absent from them, so the
    // config read below can come only from the journal left behind.
    reopened->values = store->values;
    AppSecureStorage nextStorage = terminalStoreOver(std::move(reopened));
    PrintRoutingService next(nextStorage);
    QCoro::waitFor(next.ready());
    EXPECT_EQ(next.state(), config);
}

} // namespace
