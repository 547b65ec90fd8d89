// Two terminals of the demo restaurant upload their printer set-ups through the
// real client; the second learns that both print waiter orders on one printer,
// until a waiter-printer terminal is chosen on the server.
#include "WaiterDeviceSupport.h"

#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/orderprinting/waiter/PrintConfigSync.h"
#include "core/orderprinting/waiter/WaiterPrinterDeviceService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/storage/SecureStoreKeys.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Each test gets its own fixture object and with it its own demo backend process. Requests made
// through the shared client carry the access token held in the program's secure storage, so
// writing another token there changes who the server sees.
class PrintConfigDemoTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The process is started while the fixture's members are constructed, so it has to be
        // checked before the sign-in below. Its output is printed to show why it did not come up.
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        useInMemorySecureStore();
        // The manager: only the managing roles change the shared print set-up.
        QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken,
                                                    demo.signIn(QStringLiteral("2222"))));
    }
    // Takes the sign-in out of the program-wide storage before the base class cleans up, so it is
    // not left for a later test.
    void TearDown() override
    {
        QCoro::waitFor(programSecureStorage().remove(SecureStoreKeys::kAccessToken));
        TempHomeTest::TearDown();
    }

    // The storage is passed in because it stands for one terminal: the chosen device is remembered
    // there. The client and the server behind it are shared by every service made here.
    std::unique_ptr<WaiterPrinterDeviceService> deviceService(AppSecureStorage &storage)
    {
        return std::make_unique<WaiterPrinterDeviceService>(
                api, storage, lan, signedOut,
                WaiterPrinterDeviceService::Options{std::make_unique<ManualTicker>()});
    }

    static PrintConfigUpload setUp(const QString &name, const QString &kitchen)
    {
        // The kitchen target comes first in the upload although the name is the first parameter.
        // The Bar printer is the same for all terminals, so any two of them have at least that one
        // in common, and all have waiter printing on.
        return {kitchen, {{QStringLiteral("Bar"), QStringLiteral("network:10.0.0.8")}}, name, true};
    }

    StandaloneLanSync lan;
    SignedOutSession signedOut;
    // Must stay above the client, whose base address is read from it during construction.
    DemoBackendProcess demo;
    ApiClient api{demo.baseUrl(), programSecureStorage()};
};

TEST_F(PrintConfigDemoTest, TwoTerminalsOnOnePrinterAreWarnedUntilOneIsChosen)
{
    AppSecureStorage storage = terminalStoreOver(std::make_unique<InMemorySecureStore>());
    const auto device = deviceService(storage);
    FixedDeviceId first(QStringLiteral("pos-1001"));
    FixedDeviceId second(QStringLiteral("pos-2002"));
    // Both uploads use the same device service, which has no terminal chosen yet. A choice made
    // later through that service therefore counts for both.
    PrintConfigSync firstSync(api, first, *device);
    PrintConfigSync secondSync(api, second, *device);

    // Alone on the server: nothing to share.
    EXPECT_TRUE(waitOrThrow(firstSync.pushAndCheckConflicts(setUp(QStringLiteral("Kassa 1"),
                                                                  QStringLiteral("system:XP-80"))))
                        .isEmpty());
    // The kitchen printer is written with a leading blank and in lower case, unlike the first
    // terminal's "system:XP-80". It still has to count as the same printer.
    const QStringList warnings = waitOrThrow(secondSync.pushAndCheckConflicts(
            setUp(QStringLiteral("Kassa 2"), QStringLiteral(" system:xp-80"))));
    // One warning per other terminal, not per printer: the two shared printers, Bar and kitchen,
    // are listed together in a single text.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(
            QStringLiteral("«Kassa 1» terminalında da eyni printer(lər) (network:10.0.0.8, "
                           "system:xp-80) ofisiant avto-çapı ilə aktivdir")))
            << warnings[0].toStdString();

    // The server keeps one record per terminal, both under the restaurant.
    const DemoBackendProcess::Reply listed =
            demo.request("GET", QStringLiteral("/print-configs"), {},
                         QCoro::waitFor(programSecureStorage().read(SecureStoreKeys::kAccessToken))
                                 .value_or(QString()));
    QStringList ids;
    for (const QJsonValue &r : listed.body.toObject().value("data").toArray())
        ids.append(r.toObject().value("deviceId").toString());
    EXPECT_EQ(ids, (QStringList{"pos-1001", "pos-2002"}));

    // Choosing the first terminal to print waiter orders settles it for everyone.
    ASSERT_TRUE(waitOrThrow(device->setSelected(QStringLiteral("pos-1001"))));
    // The set-up still shares both printers with the first terminal. Only the choice has changed,
    // so an empty result shows that it alone ends the warning.
    EXPECT_TRUE(waitOrThrow(secondSync.pushAndCheckConflicts(setUp(QStringLiteral("Kassa 2"),
                                                                   QStringLiteral("system:xp-80"))))
                        .isEmpty());

    // Another terminal starting up (signed in) reads that choice from the server
    // and remembers it.
    AppSecureStorage otherStore = terminalStoreOver(std::make_unique<InMemorySecureStore>());
    // The new terminal has a store of its own, which starts without a sign-in. The token is copied
    // into it because the service looks there to decide whether it may ask the server.
    waitOrThrow(
            otherStore.write(SecureStoreKeys::kAccessToken,
                             waitOrThrow(programSecureStorage().read(SecureStoreKeys::kAccessToken))
                                     .value_or(QString())));
    const auto other = deviceService(otherStore);
    waitOrThrow(other->start());
    EXPECT_EQ(other->deviceId(), QStringLiteral("pos-1001"));
    // The choice is also kept in the terminal's own store, so it is checked there as well as in
    // the service.
    EXPECT_EQ(waitOrThrow(otherStore.read(SecureStoreKeys::kWaiterPrinterDeviceCache)),
              QStringLiteral("pos-1001"));

    // Back to automatic.
    ASSERT_TRUE(waitOrThrow(device->setSelected(std::nullopt)));
    // Starting again reads the server once more, which replaces the remembered terminal with "no
    // choice".
    waitOrThrow(other->start());
    EXPECT_EQ(other->deviceId(), std::nullopt);
    // "No terminal chosen" is stored as a marker text, which keeps it apart from a store that
    // holds no entry at all.
    EXPECT_EQ(waitOrThrow(otherStore.read(SecureStoreKeys::kWaiterPrinterDeviceCache)),
              QStringLiteral("<null>"));
}

TEST_F(PrintConfigDemoTest, AWaitersTokenChangesNothing)
{
    // Replaces the manager's token written by SetUp, so the client's requests below are made as a
    // waiter.
    QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken,
                                                demo.signIn(QStringLiteral("4444"))));
    AppSecureStorage storage = terminalStoreOver(std::make_unique<InMemorySecureStore>());
    const auto device = deviceService(storage);
    FixedDeviceId me(QStringLiteral("pos-3003"));
    PrintConfigSync sync(api, me, *device);

    const Result<> chosen = waitOrThrow(device->setSelected(QStringLiteral("pos-3003")));
    EXPECT_FALSE(chosen.ok());
    // The service must not take over a choice the server has refused, or this terminal would act
    // on something the others do not know.
    EXPECT_EQ(device->deviceId(), std::nullopt);
    // The refused upload gives no warnings and stores nothing on the server.
    EXPECT_TRUE(waitOrThrow(sync.pushAndCheckConflicts(
                                    setUp(QStringLiteral("Kassa 3"), QStringLiteral("system:XP"))))
                        .isEmpty());
    // The server's state is read with a separate sign-in, so the result does not depend on what a
    // waiter may see.
    const DemoBackendProcess::Reply listed =
            demo.request("GET", QStringLiteral("/print-configs"), {}, demo.signIn());
    // A refused request would also come without a "data" list and look empty, so the status is
    // checked first.
    EXPECT_EQ(listed.status, 200);
    EXPECT_TRUE(listed.body.toObject().value("data").toArray().isEmpty());
    const DemoBackendProcess::Reply waiterDevice = demo.request(
            "GET", QStringLiteral("/tenants/me/waiter-printer-device"), {}, demo.signIn());
    // isNull() holds for a member that is present with the value null, not for a missing one, so
    // this also fails if the reply lacks the member.
    EXPECT_TRUE(waiterDevice.body.toObject().value("deviceId").isNull());
}

} // namespace
