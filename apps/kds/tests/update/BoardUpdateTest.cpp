/*
 * Runs the board screen and the update scheduler over one fake server and checks that a found
 * update is neither downloaded nor launched while an order is left, even if the current view is
 * empty. Time is the fixture's own: later() moves it, beats the board once and waits for the
 * background work. The server offers version 1.6.0 with a signed installer, and LaunchSpy records
 * launches and exit codes for the test to count.
 */
#include "UpdateFixture.h"

#include "boardscreen/ScreenFixture.h"
#include "core/update/KdsUpdateScheduler.h"
#include "uikit/AppDialog.h"

#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

using namespace velmora::platform;

namespace {

// The board screen driving the display's own self-update, whose addresses
// are on the board's fake server.
class BoardUpdateTest : public ScreenTest
{
public:
    void SetUp() override
    {
        // The addresses are set before the base set-up builds the services; the spy is attached at
        // the end because it needs the service made there.
        pointUpdatesAt(backend);
        ScreenTest::SetUp();
        backend.onJson("GET", "/api/v1/menu/kitchens", 200,
                       QJsonObject{{"data",
                                    QJsonArray{QJsonObject{{"id", "kitchen"}},
                                               QJsonObject{{"id", "grill"}}}}});
        announceLatest(backend, QStringLiteral("1.6.0"));
        // The smallest size the update service accepts, so the download stays short. The signature
        // is made over the same bytes that are served.
        const QByteArray installer =
                installerOfSize(velmora::kds::KdsUpdateService::kMinInstallerBytes);
        serveInstaller(backend, installer, key.sign(installer));
        spy.attach(updates().service());
    }
    void TearDown() override
    {
        ScreenTest::TearDown();
        forgetUpdateAddresses();
    }

    velmora::kds::KdsUpdateScheduler &updates() { return services->updates(); }

    void makeUpdatingScreen()
    {
        window = std::make_unique<QWidget>();
        window->resize(1366, 800);
        screen = new velmora::kds::KdsScreen(
                velmora::kds::KdsScreen::Deps{.controller = board(),
                                              .auth = services->auth(),
                                              .clock = [this] { return now; },
                                              .updates = &updates()},
                window.get());
        screen->resize(1366, 800);
        window->show();
    }
    // `seconds` later, one beat of the board; returns once its work has ended.
    void later(qint64 seconds)
    {
        // The clock moves before the beat, since the beat is what acts on the new time.
        now = now.addSecs(seconds);
        tick();
        ASSERT_TRUE(QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 20000));
        settle();
    }
    qsizetype downloads() const { return backend.countOf("GET", kInstallerPath); }

    TestSigningKey key;
    LaunchSpy spy;
};

// Takes the card off the board as a cook would, through its footer button and the confirmation. An
// ASSERT that fails here ends this helper but not the calling test.
void removeThroughTheDialog(velmora::kds::KdsScreen &screen, const QString &id)
{
    velmora::kds::OrderCard *card = screen.grid()->cardFor(id);
    ASSERT_TRUE(card);
    QTest::mouseClick(card->footer()->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.removalDialog(); }));
    QTest::mouseClick(screen.removalDialog()->findChild<QPushButton *>("removalYes"),
                      Qt::LeftButton);
}

} // namespace

TEST_F(BoardUpdateTest, AFoundUpdateWaitsForTheLastOrderWhateverTabOrKitchenShows)
{
    // How the last order leaves the board.
    const struct
    {
        const char *name;
        bool byRemoval; // else the server's list no longer has it
    } leaves[] = {{"Lövhədən çıxar", true}, {"served elsewhere", false}};
    for (const auto &leave : leaves) {
        SCOPED_TRACE(leave.name);
        server.clear();
        serverHas(order("0123456789", "OPEN", 2));
        makeUpdatingScreen();
        signIn();
        // Neither an empty tab nor an empty kitchen counts as an empty board.
        screen->selectTab(velmora::kds::KdsFilter::ready);
        board().setKitchenFilter(QStringLiteral("grill"));
        later(velmora::kds::KdsUpdateScheduler::kFirstCheck.count());
        EXPECT_EQ(updates().pending(), QStringLiteral("1.6.0"));
        // The order is still open but hidden by the tab and the kitchen. If the visible list
        // decided, the next beat would start the download.
        EXPECT_EQ(screen->body(), screen->emptyState());
        later(30);
        EXPECT_EQ(downloads(), 0);

        // Both filters are lifted so that the order's card is in the grid for the removal round.
        screen->selectTab(velmora::kds::KdsFilter::all);
        board().setKitchenFilter(std::nullopt);
        if (leave.byRemoval) {
            removeThroughTheDialog(*screen, QStringLiteral("0123456789"));
        } else {
            server.clear();
            reload();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.launches.size() == 1; }, 20000));
        EXPECT_EQ(downloads(), 1);
        // Later redraws of the empty board start nothing more.
        later(1);
        later(1);
        EXPECT_EQ(downloads(), 1);
        EXPECT_EQ(spy.launches.size(), 1);
        EXPECT_EQ(spy.exits, QList<int>{0});

        // The next round: a new run of the display over the same server.
        window.reset();
        // Download counts run from the last clearing, so without this the second round would begin
        // at 1.
        backend.clearRequests();
        for (const LaunchSpy::Launch &launch : spy.launches)
            removeHandOverFolder(launch.arguments);
        spy.launches.clear();
        spy.exits.clear();
        (void)QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 10000);
        services.reset();
        // Settings outlive the services object; left in place, they would carry the first round's
        // state into the second.
        QSettings().clear();
        makeServices();
        // makeServices() built a new update service, which the spy has not been attached to yet.
        spy.attach(updates().service());
    }
}
