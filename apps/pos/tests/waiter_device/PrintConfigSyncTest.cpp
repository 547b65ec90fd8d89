// The printer set-up upload and the check for printers another terminal also
// prints waiter orders on.
#include "WaiterDeviceSupport.h"

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "core/update/TerminalVersion.h"
#include "platform/api/ApiClient.h"
#include "core/orderprinting/waiter/PrintConfigSync.h"
#include "core/orderprinting/waiter/WaiterPrinterDeviceService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/InMemorySecureStore.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// The fake backend matches full paths, so these contain the "/api/v1" that the fixture also puts
// into the client's base address. The upload goes to the first, the list of all terminals comes
// from the second, and the third takes the chosen terminal.
const QString kMine = QStringLiteral("/api/v1/print-configs/mine");
const QString kAll = QStringLiteral("/api/v1/print-configs");
const QString kDevice = QStringLiteral("/api/v1/tenants/me/waiter-printer-device");

// Gives the complete text, so the tests compare whole warnings. Both values go into one arg()
// call, which fills the places together: a "%2" inside a terminal name would stay as it is.
QString warningFor(const QString &name, const QString &printers)
{
    return QStringLiteral("«%1» terminalında da eyni printer(lər) (%2) ofisiant avto-çapı ilə "
                          "aktivdir və Dashboard-dan konkret çap POS-u SEÇİLMƏYİB — ofisiant "
                          "sifarişi eyni printerdə 2 dəfə çıxa bilər. Həll: Dashboard → "
                          "Tənzimləmələr → Ofisiant çap cihazı seçin.")
            .arg(name, printers);
}

// The values are plain JSON values so that a test can pass wrong types. An undefined name leaves
// the member out, while a null name is written as null; both cases occur below.
QJsonObject record(const QJsonValue &deviceId, const QJsonValue &deviceName,
                   const QJsonValue &config)
{
    QJsonObject r{{"deviceId", deviceId}, {"config", config}};
    if (!deviceName.isUndefined())
        r.insert("deviceName", deviceName);
    return r;
}

// Kitchen and autoprint accept any JSON value, which lets a case send "true" as text or the number
// 1 where the server would send a boolean.
QJsonObject config(const QJsonValue &kitchen, const QJsonValue &autoprint,
                   const QJsonObject &stations = {})
{
    return {{"stations", stations}, {"kitchen", kitchen}, {"waiterAutoprintEnabled", autoprint}};
}

class PrintConfigSyncTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        // The upload succeeds unless a test registers another answer for it. The list has no
        // default, so each test sets its own.
        backend.onJson("PUT", kMine, 200, QJsonObject{{"data", QJsonObject{}}});
    }

    // This terminal's set-up: a kitchen printer and one Bar station printer. These two are what
    // the warnings below are measured against.
    PrintConfigUpload ours(bool autoprint = true) const
    {
        return {QStringLiteral("system:xp-80"),
                {{QStringLiteral("Bar"), QStringLiteral("network:10.0.0.8")}},
                QStringLiteral("Kassa 1"),
                autoprint};
    }

    // Makes the choice through the service itself, with the server's answer prepared first. An
    // empty value takes an earlier choice back.
    void choose(const std::optional<QString> &deviceId)
    {
        backend.onJson("PATCH", kDevice, 200, QJsonObject{});
        ASSERT_TRUE(QCoro::waitFor(device.setSelected(deviceId)));
    }

    // Each run uses a new PrintConfigSync, but the device service and the id source belong to the
    // fixture. That is how choose() and the failing id take effect here.
    QStringList run(const PrintConfigUpload &upload)
    {
        PrintConfigSync sync(api, deviceIds, device);
        return QCoro::waitFor(sync.pushAndCheckConflicts(upload));
    }

    FakeBackend backend;
    ApiClient api{backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage()};
    AppSecureStorage storage{terminalStoreOver(std::make_unique<InMemorySecureStore>())};
    StandaloneLanSync lan;
    SignedOutSession signedOut;
    // Built from the four members above it, so the order of declaration matters: members are
    // constructed from top to bottom.
    WaiterPrinterDeviceService device{
            api, storage, lan, signedOut,
            WaiterPrinterDeviceService::Options{std::make_unique<ManualTicker>()}};
    // The id under which this terminal uploads. A record with the same id in the list is its own
    // and must not cause a warning.
    FixedDeviceId deviceIds{QStringLiteral("pos-1")};
};

TEST_F(PrintConfigSyncTest, TheUploadKeepsItsMembersInTheServersOrder)
{
    backend.onJson("GET", kAll, 200, QJsonArray{});
    PrintConfigUpload upload = ours();
    upload.kitchenTarget = QStringLiteral("system:XP-80");
    // The stations are deliberately not in alphabetical order. A JSON object that sorts its keys
    // would put "Bar" first, and the comparison with the expected text would fail.
    upload.stations = {{QStringLiteral("Mətbəx 2"), QStringLiteral("usb:\"Kitchen\"")},
                       {QStringLiteral("Bar"), QStringLiteral("network:10.0.0.8")}};

    EXPECT_TRUE(run(upload).isEmpty());

    const QList<RecordedRequest> puts = backend.requestsTo(kMine);
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts[0].method, "PUT");
    // The body is compared as text, not as parsed JSON, since parsing would lose the order of the
    // members. The quotes inside the printer name must arrive escaped.
    const QString expected =
            QStringLiteral(R"({"deviceId":"pos-1","deviceName":"Kassa 1","config":{"stations":)"
                           R"({"Mətbəx 2":"usb:\"Kitchen\"","Bar":"network:10.0.0.8"},)"
                           R"("kitchen":"system:XP-80","waiterAutoprintEnabled":true,)"
                           R"("appVersion":"%1"}})")
                    .arg(terminalVersion());
    EXPECT_EQ(QString::fromUtf8(puts[0].body), expected);
    // Pins the version itself, because the body check above takes it from the same function and
    // would pass with any value.
    EXPECT_EQ(terminalVersion(), QStringLiteral("2.8.0"));
    // The set-up is uploaded before the list is read.
    const QList<RecordedRequest> all = backend.requests();
    // Exactly two requests, the upload and the list: the check asks the server for nothing else.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].method, "GET");
    EXPECT_EQ(all[1].path, kAll);
}

TEST_F(PrintConfigSyncTest, WarnsOfAPrinterAnotherAutoprintingTerminalShares)
{
    // Uses our kitchen printer with autoprint on, so it would give a warning if the terminal
    // compared itself with its own record.
    const QJsonObject own = record("pos-1", "Kassa 1", config("system:xp-80", true));
    const QJsonObject sharedKitchen = record("pos-2", "Bar POS", config("system:XP-80 ", true));
    struct Case
    {
        const char *name;
        // Any JSON value, because the cases cover an object with "data", a bare array and an
        // answer that is neither.
        QJsonValue answer;
        bool autoprintHere;
        std::optional<QString> chosen;
        QStringList warnings;
    };
    const QList<Case> cases = {
            {"no other terminal", QJsonObject{{"data", QJsonArray{own}}}, true, {}, {}},
            {"a kitchen printer compared trimmed and in lower case",
             QJsonObject{{"data", QJsonArray{own, sharedKitchen}}},
             true,
             {},
             {warningFor("Bar POS", "system:xp-80")}},
            {"the list as a bare array",
             QJsonArray{sharedKitchen},
             true,
             {},
             {warningFor("Bar POS", "system:xp-80")}},
            {"a waiter-printer terminal is chosen",
             QJsonArray{sharedKitchen},
             true,
             QStringLiteral("pos-2"),
             {}},
            {"this terminal does not print waiter orders",
             QJsonArray{sharedKitchen},
             false,
             {},
             {}},
            {"the other does not print waiter orders",
             QJsonArray{record("pos-2", "Bar POS", config("system:xp-80", false))},
             true,
             {},
             {}},
            {"only exactly true counts as printing them",
             QJsonArray{record("pos-2", "Bar POS", config("system:xp-80", "true")),
                        record("pos-3", "Zal", config("system:xp-80", 1))},
             true,
             {},
             {}},
            {"no printer in common",
             QJsonArray{record("pos-2", "Bar POS", config("system:xp-58", true))},
             true,
             {},
             {}},
            {"station printers count, named in our order, the id standing in for a missing name",
             QJsonArray{record("pos-4", QJsonValue::Undefined,
                               config(QJsonValue::Null, true,
                                      {{"Isti", " SYSTEM:XP-80"}, {"Soyuq", "Network:10.0.0.8"}})),
                        record(7, QJsonValue::Null, config("network:10.0.0.8", true))},
             true,
             {},
             {warningFor("pos-4", "network:10.0.0.8, system:xp-80"),
              warningFor("7", "network:10.0.0.8")}},
            {"elements that are not records, or records without a config object, are skipped",
             QJsonArray{1, "pos-2", QJsonValue::Null, record("pos-5", "Zal", "system:xp-80"),
                        sharedKitchen},
             true,
             {},
             {warningFor("Bar POS", "system:xp-80")}},
            {"one printer written with and without its port, or among several targets",
             QJsonArray{
                     record("pos-6", "Zal", config("Network:10.0.0.8:9100 | printer:XP-80", true))},
             true,
             {},
             {warningFor("Zal", "network:10.0.0.8, system:xp-80")}},
            {"another port is another printer",
             QJsonArray{record("pos-6", "Zal", config("network:10.0.0.8:9101", true))},
             true,
             {},
             {}},
            {"\"data\" not an array",
             QJsonObject{{"data", QJsonObject{{"0", sharedKitchen}}}},
             true,
             {},
             {}},
            {"an answer that is no list at all", QStringLiteral("ok"), true, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Called for every case, also without a choice, so that the terminal chosen in one case
        // does not silence the warnings of the next.
        choose(c.chosen);
        backend.onJson("GET", kAll, 200, c.answer);
        // Comparing the lists checks the order as well: warnings follow the order of the records
        // in the answer.
        EXPECT_EQ(run(ours(c.autoprintHere)), c.warnings);
    }
}

TEST_F(PrintConfigSyncTest, AnyFailureEndsWithoutWarnings)
{
    const QJsonArray shared{record("pos-2", "Bar POS", config("system:xp-80", true))};
    backend.onJson("GET", kAll, 200, shared);
    // Shows first that this set-up does give a warning. Without that, the empty results below
    // would say nothing about the failures.
    ASSERT_EQ(run(ours()).size(), 1);
    backend.clearRequests();

    // A refused upload reads nothing more.
    backend.onJson("PUT", kMine, 500, QJsonObject{});
    EXPECT_TRUE(run(ours()).isEmpty());
    EXPECT_EQ(backend.countOf("GET", kAll), 0);

    // The upload works again here, so the refused list is the only failure in this step.
    backend.onJson("PUT", kMine, 200, QJsonObject{});
    backend.onJson("GET", kAll, 403, QJsonObject{});
    EXPECT_TRUE(run(ours()).isEmpty());

    // Without its device id the terminal sends nothing.
    backend.clearRequests();
    // Both server answers are good again, which leaves the missing id as the only cause.
    backend.onJson("GET", kAll, 200, shared);
    deviceIds.fails = true;
    EXPECT_TRUE(run(ours()).isEmpty());
    // Covers every request, not just the list: the id is needed for the upload itself, so the run
    // must stop before its first call.
    EXPECT_TRUE(backend.requests().isEmpty());
}

} // namespace
