// The audit screen against the demo back end: the staff's sign-ins appear as
// operations and sessions of today, the action filter narrows them, a
// manager's screen shows the refusal, and the CSV saved is byte for byte the
// back end's answer to the same request with the token, holding no PIN.
#include "DemoBackendProcess.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/audit/AuditPeriod.h"
#include "core/audit/AuditService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "features/audit/AuditScreen.h"
#include "fixtures/ProgramServices.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Drives the real audit screen over HTTP against a demo back end process, signing in by PIN so
// that the back end writes its own audit rows. openAs() signs in, puts the token in the in-memory
// secure store, builds client, service and screen on top of one another and waits for the first
// load. rawGet() fetches the same export with the same token but without the client, giving the
// bytes the saved file is compared with. The test passes no clock to the screen, so the expected
// period start is worked out from the current time.
class AuditScreenDemo : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        useInMemorySecureStore();
    }
    void TearDown() override
    {
        // The screen is built on a reference to the service and the service on one to the client,
        // so they go in that order, users before what they use.
        screen.reset();
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    void openAs(const QString &pin)
    {
        // A second call must drop the old screen and service first, because assigning api below
        // destroys the client they were built on.
        screen.reset();
        service.reset();
        token = demo.signIn(pin);
        QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken, token));
        api = std::make_unique<ApiClient>(demo.baseUrl(), programSecureStorage());
        service = std::make_unique<AuditService>(*api);
        screen = std::make_unique<AuditScreen>(AuditScreenDeps{
                .service = *service,
                .folder = [this] { return dir.filePath(QStringLiteral("exports")); },
                .back = {}});
        screen->resize(1366, 768);
        screen->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->loading(); }, 20000));
    }

    // The back end's own bytes for a GET with the token.
    QByteArray rawGet(const QString &pathAndQuery) const
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(demo.baseUrl() + pathAndQuery));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        // The manager is the parent of the reply and, declared first, is destroyed last, so the
        // reply is deleted once, by this pointer.
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        (void)QTest::qWaitFor([&reply] { return reply->isFinished(); }, 20000);
        return reply->readAll();
    }

    DemoBackendProcess demo;
    QTemporaryDir dir;
    QString token;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AuditService> service;
    std::unique_ptr<AuditScreen> screen;
};

TEST_F(AuditScreenDemo, TodaysSignInsFilteredShownAndSavedAsTheServerGivesThem)
{
    // This sign-in is made for its audit row; the token it returns is not kept. The screen is then
    // opened by another account, so two people must appear.
    demo.signIn(QStringLiteral("3333"));
    openAs(QStringLiteral("1111"));

    QStringList signedIn;
    for (const AuditEntry &entry : screen->logs())
        if (entry.action == QLatin1String("LOGIN"))
            signedIn << entry.actorEmail.value_or(QString());
    EXPECT_TRUE(signedIn.contains("cashier@velmora-demo.test")) << signedIn.join(' ').toStdString();
    EXPECT_TRUE(signedIn.contains("owner@velmora-demo.test"));
    QStringList sessions;
    for (const StaffSessionEntry &session : screen->sessions())
        sessions << session.email.value_or(QString());
    EXPECT_TRUE(sessions.contains("cashier@velmora-demo.test"));
    EXPECT_TRUE(sessions.contains("owner@velmora-demo.test"));
    ASSERT_TRUE(screen->summary());
    EXPECT_GE(screen->summary()->total, 2);
    screen->findChild<QTabBar *>("auditTabs")->setCurrentIndex(1);
    EXPECT_TRUE(screen->findChild<QListView *>("auditSessionsList")->isVisibleTo(screen.get()));

    // Sign-outs only: none yet, so the empty text.
    screen->chooseAction(2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->loading(); }, 20000));
    EXPECT_TRUE(screen->logs().isEmpty());
    screen->findChild<QTabBar *>("auditTabs")->setCurrentIndex(0);
    EXPECT_TRUE(screen->findChild<QWidget *>("auditLogsEmpty")->isVisibleTo(screen.get()));

    screen->chooseAction(1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->loading(); }, 20000));
    ASSERT_FALSE(screen->logs().isEmpty());
    screen->exportCsv();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->exporting(); }, 20000));
    QFile saved(QGuiApplication::clipboard()->text());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
    const QByteArray bytes = saved.readAll();
    // The start of the day, not the moment of asking, goes into the request, so this later
    // computation gives the same value as the screen's own.
    const QString from =
            auditWireTime(auditPeriodStart(QStringLiteral("today"), QDateTime::currentDateTime()));
    // rawGet reuses the token: a new sign-in would add a LOGIN row and the two answers would
    // differ.
    EXPECT_EQ(bytes,
              rawGet(QStringLiteral("/audit/tenant/export.csv?from=") + from
                     + QStringLiteral("&action=LOGIN")));
    EXPECT_TRUE(bytes.contains("cashier@velmora-demo.test"));
    EXPECT_FALSE(bytes.contains("1111"));
    EXPECT_FALSE(bytes.contains("3333"));
    EXPECT_FALSE(bytes.contains(token.toUtf8()));
}

TEST_F(AuditScreenDemo, AManagersScreenShowsTheRefusalInEveryArea)
{
    openAs(QStringLiteral("2222"));
    EXPECT_TRUE(screen->logs().isEmpty());
    EXPECT_FALSE(screen->summary());
    EXPECT_TRUE(screen->findChild<QWidget *>("auditLogsFailure")->isVisibleTo(screen.get()));
    screen->findChild<QTabBar *>("auditTabs")->setCurrentIndex(1);
    EXPECT_TRUE(screen->findChild<QWidget *>("auditSessionsFailure")->isVisibleTo(screen.get()));
    screen->exportCsv();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->exporting(); }, 20000));
    // The listing is empty both when the folder was never made and when it holds no file; either
    // will do after a refused export.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("exports"))).entryList(QDir::Files).isEmpty());
}

} // namespace
