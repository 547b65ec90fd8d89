/*
 * Checks that the sign-in stage decides which page the display's window shows. It starts with the
 * bare redirect rule, goes on to single moves of the router and ends with whole sessions that are
 * restored, ended and begun again. The fixture's open() builds a window from the services and
 * records each location the router reports, while a test that needs the window's own bootstrap
 * must also call show(). The last test stands apart and checks the log written for interface
 * errors.
 */
#include "FrameFixture.h"

#include "core/app/KdsCrashLog.h"
#include "core/board/BoardRun.h"
#include "core/board/KdsController.h"
#include "ui/app/KdsApp.h"
#include "ui/app/KdsRouter.h"
#include "ui/app/PlaceholderPage.h"
#include "ui/login/LoginScreen.h"
#include "uikit/GuardedApplication.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

using namespace velmora::platform;
using namespace velmora::uikit;

namespace {

using velmora::kds::AuthStage;
using velmora::kds::KdsApp;
using velmora::kds::KdsRouter;
namespace routes = velmora::kds::routes;

// Covers three stages by four locations. When redirect() gives no value the asked location stands,
// so each row names where the user ends up: at the e-mail stage the board lands on the login page,
// while at ready the settings stay the settings.
TEST(KdsRedirect, StageByLocation)
{
    struct Case
    {
        AuthStage stage;
        QString location;
        QString lands;
    };
    const Case cases[] = {
            {AuthStage::brand, routes::kLogin, routes::kLogin},
            {AuthStage::brand, routes::kBoard, routes::kLogin},
            {AuthStage::brand, routes::kSettings, routes::kLogin},
            {AuthStage::brand, routes::kStopList, routes::kLogin},
            {AuthStage::email, routes::kLogin, routes::kLogin},
            {AuthStage::email, routes::kBoard, routes::kLogin},
            {AuthStage::email, routes::kSettings, routes::kLogin},
            {AuthStage::email, routes::kStopList, routes::kLogin},
            {AuthStage::ready, routes::kLogin, routes::kBoard},
            {AuthStage::ready, routes::kBoard, routes::kBoard},
            {AuthStage::ready, routes::kSettings, routes::kSettings},
            {AuthStage::ready, routes::kStopList, routes::kStopList},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
                QStringLiteral("%1 at stage %2").arg(c.location).arg(int(c.stage)).toStdString());
        EXPECT_EQ(KdsRouter::redirect(c.stage, c.location).value_or(c.location), c.lands);
    }
}

class KdsAppTest : public FrameTest
{
protected:
    void TearDown() override
    {
        // The window works on the fixture's services, so it goes before the base class tears down.
        app.reset();
        FrameTest::TearDown();
    }

    // Replaces the window with a new one but does not show it. The location it starts at is noted
    // by hand, because the router settled on it before the connection below was made.
    KdsApp &open(velmora::kds::KdsAppDeps deps)
    {
        app = std::make_unique<KdsApp>(std::move(deps));
        app->resize(velmora::kds::AppTheme::kReferenceWidth,
                    velmora::kds::AppTheme::kReferenceHeight);
        seen.clear();
        seen << app->router().location();
        // The window is the context object, so the connection ends with it and a later open() does
        // not record twice.
        QObject::connect(&app->router(), &KdsRouter::changed, app.get(),
                         [this] { seen << app->router().location(); });
        return *app;
    }
    // The same wiring as the program's, except that the brand check waits on a timer fired by
    // hand.
    velmora::kds::KdsAppDeps deps()
    {
        velmora::kds::KdsAppDeps d = velmora::kds::kdsAppDeps(*services);
        d.brandCheckTimer = manualTimers();
        return d;
    }
    // Empty when the current page is not a placeholder, so a wrong page fails the title comparison
    // instead of crashing.
    QString shownTitle() const
    {
        auto *page = qobject_cast<velmora::kds::PlaceholderPage *>(app->currentPage());
        return page ? page->title() : QString();
    }

    std::unique_ptr<KdsApp> app;
    QStringList seen;
};

TEST_F(KdsAppTest, NavigationRunsTheRedirectAtTheStageOfTheMoment)
{
    struct Case
    {
        bool signedIn;
        QString start;
        QString to;
        bool push;
        QStringList stack;
    };
    // The signed-out rows must come first: the loop signs in once and never out again. Signed out,
    // a move to the settings leaves the login page alone on the stack. Signed in, a push to the
    // settings adds them above the board, and going to the login page ends with just the board.
    const Case cases[] = {
            {false, "/", routes::kSettings, false, {routes::kLogin}},
            {false, routes::kSettings, routes::kStopList, true, {routes::kLogin}},
            {true, routes::kBoard, routes::kSettings, true, {routes::kBoard, routes::kSettings}},
            {true, routes::kBoard, routes::kStopList, true, {routes::kBoard, routes::kStopList}},
            {true, routes::kBoard, routes::kLogin, false, {routes::kBoard}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.start + " then " + c.to).toStdString());
        // Runs for the first signed-in row only; the later ones find the stage at ready.
        if (c.signedIn && auth().state().stage != AuthStage::ready) {
            storeSession();
            waitOrThrow(auth().bootstrap());
        }
        velmora::kds::KdsAppDeps d = deps();
        d.startLocation = c.start;
        // The window gets no bootstrap of its own, so the stage stays the one set above.
        d.bootstrap = {};
        KdsApp &frame = open(std::move(d));
        if (c.push)
            frame.router().push(c.to);
        else
            frame.router().go(c.to);
        EXPECT_EQ(frame.router().stack(), c.stack);
    }
}

TEST_F(KdsAppTest, SettingsAndStopListShowOverTheBoardWhichStaysBelow)
{
    storeSession();
    waitOrThrow(auth().bootstrap());
    KdsApp &frame = open(deps());
    frame.show();
    ASSERT_EQ(frame.router().location(), routes::kBoard);
    // Kept to compare addresses after each return: the same pointer means that the board survived
    // below the other page.
    QWidget *board = frame.currentPage();
    for (const QString &route : {routes::kSettings, routes::kStopList}) {
        SCOPED_TRACE(route.toStdString());
        frame.router().push(route);
        EXPECT_EQ(shownTitle(), route == routes::kSettings ? "Tənzimləmələr" : "Stop siyahısı");
        auto *back = frame.currentPage()->findChild<QPushButton *>("placeholderBack");
        ASSERT_TRUE(back);
        QTest::mouseClick(back, Qt::LeftButton);
        EXPECT_EQ(frame.router().location(), routes::kBoard);
        EXPECT_EQ(frame.currentPage(), board) << "the board is the one below, not a new one";
    }
}

TEST_F(KdsAppTest, AStoredSignInShowsTheSignInFirstThenTheBoardLoadedOnce)
{
    storeSession();
    backend.onJson("GET", path("/orders"), 200,
                   QJsonObject{{"data", QJsonObject{{"items", QJsonArray{}}}}}, 150);
    velmora::kds::KdsController &controller = services->controller();
    KdsApp &frame = open(deps());
    // The board screen starts the controller as well when it opens.
    int boardPages = 0;
    // Stands in for the real board page and counts how often the router builds one. Its start
    // comes on top of the one that the sign-in causes, and the two together must still load the
    // orders once.
    frame.setPage(routes::kBoard, [&](KdsRouter &) {
        ++boardPages;
        startDetached(controller.start(), "board page start");
        return new QWidget;
    });
    EXPECT_EQ(frame.router().location(), routes::kLogin);
    EXPECT_TRUE(qobject_cast<velmora::kds::LoginScreen *>(frame.currentPage()));
    EXPECT_EQ(backend.requests().size(), 0) << "nothing before the first frame";
    frame.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.router().location() == routes::kBoard; }));
    // Both conditions are needed, since a controller that has not started is not loading either.
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return controller.isStarted() && !controller.state().loading; }));
    // Leaves time for a second, unwanted load to reach the backend before the requests are
    // counted.
    QTest::qWait(100);
    EXPECT_EQ(seen, (QStringList{routes::kLogin, routes::kBoard}));
    EXPECT_EQ(boardPages, 1);
    EXPECT_EQ(backend.countOf("GET", path("/orders")), 1);
    EXPECT_EQ(backend.countOf("GET", path("/menu/kitchens")), 1);
}

TEST_F(KdsAppTest, SignOutThenSignInStopsOnceAndStartsOnce)
{
    int starts = 0, stops = 0;
    // Made before the window restores the session, so it sees the stage reach ready and counts
    // that as the first start.
    velmora::kds::BoardRun run(
            auth(), [&] { ++starts; }, [&] { ++stops; });
    storeSession();
    KdsApp &frame = open(deps());
    frame.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.router().location() == routes::kBoard; }));
    EXPECT_EQ(starts, 1) << "the restored session";
    EXPECT_EQ(stops, 0);

    waitOrThrow(auth().logout());
    EXPECT_EQ(frame.router().location(), routes::kLogin);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(starts, 1);

    // No brand check is repeated here: after a logout the e-mail and password are enough.
    ASSERT_TRUE(waitOrThrow(auth().login("kitchen@velmora-demo.test", "kitchen1234")));
    EXPECT_EQ(frame.router().location(), routes::kBoard);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(stops, 1);

    // A session the server ends: the stage leaves ready once more.
    auth().onSessionExpired();
    // Each session gives one start and one stop, so two sessions end at two of each.
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(frame.router().location(), routes::kLogin);
}

TEST_F(KdsAppTest, InterfaceErrorsAreLoggedUnderTheDisplaysName)
{
    // The program's name is shared by the whole process. It is put back right after the report and
    // before the first assertion, so a failure below cannot leave it changed for later tests.
    const CrashLog::Program before = CrashLog::program();
    CrashLog::setProgram(velmora::kds::kdsCrashLogProgram());
    GuardedApplication::reportInterfaceError("paint failed", "#0 paintEvent");
    CrashLog::setProgram(before);
    const QDir folder(CrashLog::crashFolder());
    const QStringList logs = folder.entryList({"kds-crash-*.log"}, QDir::Files);
    // Expects a crash folder without earlier logs of the display; an old one would make the count
    // two.
    ASSERT_EQ(logs.size(), 1);
    QFile log(folder.filePath(logs.first()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.startsWith("Velmora KDS — Crash Log\nSource: UI")) << text.toStdString();
    EXPECT_TRUE(text.contains("paint failed"));
}

} // namespace
