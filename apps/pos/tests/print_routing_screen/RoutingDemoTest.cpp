// The routing screen against the demo back end: a second terminal printing
// waiter orders on the same printer is warned of after the save until this
// terminal is chosen with "Bu POS-u seç"; "Avtomatik" gives the choice back to
// the local network; a waiter's token changes nothing on the server.
#include "RoutingScreenFixture.h"

#include "DemoBackendProcess.h"

#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "uikit/DataLabel.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRadioButton>

using namespace velmora::platform;
using namespace velmora::uikit;

namespace {

// Two terminals meet on one demo server: the rig acts as pos-2002 through the real screen, while
// plain requests act as pos-1001 or read back what the server holds.
class RoutingDemoTest : public TempHomeTest, protected RoutingUi
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // A fatal failure here ends SetUp and skips the test body, so no sign-in is tried against
        // a server that did not start.
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        seedDemoCatalog();
        useInMemorySecureStore();
        signInAs(QStringLiteral("2222"));
    }
    void TearDown() override
    {
        QCoro::waitFor(programSecureStorage().remove(SecureStoreKeys::kAccessToken));
        TempHomeTest::TearDown();
    }
    // Writes the token into the same program-wide store that the rig's API client is given, so a
    // second call changes who the screen acts as.
    void signInAs(const QString &pin)
    {
        QCoro::waitFor(
                programSecureStorage().write(SecureStoreKeys::kAccessToken, demo.signIn(pin)));
    }
    // The other terminal's upload: its kitchen printer, waiter orders printed.
    void otherTerminalUses(const QString &kitchen)
    {
        const QJsonObject body{{"deviceId", "pos-1001"},
                               {"deviceName", "Kassa 1"},
                               {"config",
                                QJsonObject{{"stations", QJsonObject{}},
                                            {"kitchen", kitchen},
                                            {"waiterAutoprintEnabled", true}}}};
        // The request carries its own fresh token, so the terminal's stored one stays as it was.
        // ASSERT leaves only this helper, not the calling test.
        ASSERT_EQ(demo.request("PUT", QStringLiteral("/print-configs/mine"), body,
                               demo.signIn(QStringLiteral("2222")))
                          .status,
                  200);
    }
    // A missing deviceId would come back as undefined, for which isNull() is false, so the tests'
    // null checks need an explicit null from the server.
    QJsonValue chosenOnServer()
    {
        return demo
                .request("GET", QStringLiteral("/tenants/me/waiter-printer-device"), {},
                         demo.signIn())
                .body.toObject()
                .value("deviceId");
    }
    // An empty list means that no dialog came up within the three seconds inWindow waits; a dialog
    // that did is read and then closed with its OK button.
    QStringList conflictLines(QWidget *screen)
    {
        QStringList lines;
        if (!inWindow<QWidget>(screen, QStringLiteral("routeConflictDialog")))
            return lines;
        for (DataLabel *line : screen->window()->findChildren<DataLabel *>("routeConflictLine"))
            lines.append(line->text());
        inWindow<QPushButton>(screen, QStringLiteral("routeConflictOk"))->click();
        EXPECT_TRUE(dialogGone(screen, "routeConflictDialog"));
        return lines;
    }
    // Empty while the label does not exist, so the callers can poll it while the card changes.
    static QString waiterTitle(QWidget *screen)
    {
        auto *title = screen->findChild<DataLabel *>(QStringLiteral("routeWaiterTitle"));
        return title ? title->text() : QString();
    }

    // Declared before the rig, whose initializer asks it for the server's address.
    DemoBackendProcess demo;
    RoutingRig rig{demo.baseUrl(), QUrl(QStringLiteral("http://127.0.0.1:1")),
                   QStringLiteral("pos-2002")};
};

TEST_F(RoutingDemoTest, ASharedPrinterIsWarnedOfUntilThisTerminalIsChosen)
{
    otherTerminalUses(QStringLiteral("network:10.0.0.7:9100"));
    const auto screen = rig.open();
    // The other terminal uploaded the same address with :9100; the warning expected below shows
    // that a target without a port counts as that printer.
    field(screen.get(), QStringLiteral("KITCHEN"))->addTarget(QStringLiteral("network:10.0.0.7"));
    // Mode 1 is every station: a clash on waiter orders needs both terminals to print them.
    screen->findChild<QRadioButton *>(QStringLiteral("routeWaiterMode1"))->click();
    QTest::qWait(50);
    save(screen.get());
    const QStringList lines = conflictLines(screen.get());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(
            QStringLiteral("• «Kassa 1» terminalında da eyni printer(lər) (network:10.0.0.7)")))
            << lines.first().toStdString();

    // This terminal takes the waiter orders: the server knows, the card says so.
    screen->findChild<QPushButton *>(QStringLiteral("routeChooseThis"))->click();
    ASSERT_TRUE(toastSays(QStringLiteral("Bu POS ofisiant çapı üçün seçildi")))
            << toast().toStdString();
    EXPECT_EQ(chosenOnServer(), QJsonValue(QStringLiteral("pos-2002")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return waiterTitle(screen.get()) == "Ofisiant sifarişlərini BU POS çap edir"; },
            3000))
            << waiterTitle(screen.get()).toStdString();
    // Two uploads are expected: pos-1001 from the helper and pos-2002 from the save above.
    const int uploads = int(demo.request("GET", QStringLiteral("/print-configs"), {},
                                         demo.signIn(QStringLiteral("2222")))
                                    .body.toObject()
                                    .value("data")
                                    .toArray()
                                    .size());
    EXPECT_EQ(uploads, 2);
    save(screen.get());
    ASSERT_TRUE(toastSays(QStringLiteral("Çap marşrutu yadda saxlanıldı")));
    // The printers still overlap, but a terminal is chosen now, so the same save brings no
    // warning.
    EXPECT_TRUE(conflictLines(screen.get()).isEmpty());

    // Back to the local network's choice.
    inWindow<QPushButton>(screen.get(), QStringLiteral("routeAutomatic"))->click();
    ASSERT_TRUE(toastSays(QStringLiteral("Avtomatik seçimə keçildi"))) << toast().toStdString();
    EXPECT_TRUE(chosenOnServer().isNull());
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return waiterTitle(screen.get()).startsWith("Avtomatik seçim"); }, 3000));
    EXPECT_FALSE(screen->findChild<QPushButton *>(QStringLiteral("routeAutomatic")));
}

TEST_F(RoutingDemoTest, AWaitersTokenChangesNothingOnTheServer)
{
    // Replaces the 2222 token from SetUp before the screen opens, so its requests go out as the
    // waiter.
    signInAs(QStringLiteral("4444"));
    const auto screen = rig.open();
    screen->findChild<QPushButton *>(QStringLiteral("routeChooseThis"))->click();
    ASSERT_TRUE(toastSays(QStringLiteral("Xəta baş verdi"))) << toast().toStdString();
    EXPECT_TRUE(chosenOnServer().isNull());
    EXPECT_EQ(rig.waiterDevice.deviceId(), std::nullopt);

    // Stored here; the server refuses the upload and holds nothing.
    field(screen.get(), QStringLiteral("KITCHEN"))->addTarget(QStringLiteral("network:10.0.0.9"));
    save(screen.get());
    // Saving ends after the upload was tried.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The stored target is checked as well, since saving() could still read false just
                // after the click and end the wait too early.
                return rig.hardware.state().kitchenPrinterTarget == "network:10.0.0.9"
                        && !screen->saving();
            },
            5000));
    EXPECT_TRUE(demo.request("GET", QStringLiteral("/print-configs"), {},
                             demo.signIn(QStringLiteral("2222")))
                        .body.toObject()
                        .value("data")
                        .toArray()
                        .isEmpty());
}

} // namespace
