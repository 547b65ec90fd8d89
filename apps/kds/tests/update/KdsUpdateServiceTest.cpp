/*
 * Runs the display's self-update against a fake back end and checks what it offers, refuses and
 * hands over. A test sets the manifest, installer and signature answers, then calls latest() for
 * the check or install() for the download, both run to their end on the test's thread. The results
 * are read from three places: the value returned, the requests the back end recorded, and the
 * launches and exits the spy caught in place of a real process. A service goes by the update
 * addresses in force when it was made, so a test that changes them calls restart() before asking
 * again.
 */
#include "UpdateFixture.h"

#include "common/AppVersion.h"
#include "platform/update/UpdateHandOver.h"
#include "core/update/KdsVersion.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace velmora::common;
using namespace velmora::kds;
using namespace velmora::platform;

namespace {

class KdsUpdateServiceTest : public UpdateSourceTest
{
public:
    // The base set-up comes first because it puts the back end's addresses in the environment,
    // where the service made by restart() has to find them.
    void SetUp() override
    {
        UpdateSourceTest::SetUp();
        restart();
    }
    void TearDown() override
    {
        // Answers still held are let go first, so that a download waiting on one can finish within
        // the ten seconds allowed below. The service goes only after that wait, and before the
        // base class takes its surroundings away.
        backend.releaseHeld();
        (void)QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 10000);
        service.reset();
        UpdateSourceTest::TearDown();
    }

    // A new run of the display: the same preferences, a new service.
    void restart()
    {
        service = std::make_unique<velmora::kds::KdsUpdateService>();
        spy.attach(*service);
    }
    std::optional<QString> latest() { return waitOrThrow(service->checkLatest()); }
    bool install(const QString &version)
    {
        return waitOrThrow(service->downloadAndInstall(version));
    }

    // Declared before the service so that it is destroyed after it: the service's installer holds
    // callbacks that point at this spy.
    LaunchSpy spy;
    std::unique_ptr<velmora::kds::KdsUpdateService> service;
};

// The smallest size still accepted; the limit is inclusive.
const qint64 kSmallest = velmora::kds::KdsUpdateService::kMinInstallerBytes;

} // namespace

TEST(KdsAppVersion, ComparesWithTheDisplaysOwnVersion)
{
    // The `newer` column below is worked out against this version, so a new display version means
    // going through the cases again.
    EXPECT_EQ(kdsVersion(), QStringLiteral("1.5.83"));
    const struct
    {
        const char *text;
        // Major times 1,000,000, plus minor times 1,000, plus patch: 1.5.83 gives 1,000,000 +
        // 5,000 + 83 = 1005083. Absent parts and parts that are not numbers count as 0, so 1.x.90
        // gives 1000090, and a fourth part is dropped.
        qint64 number;
        bool newer;
    } cases[] = {
            {"1.5.83", 1005083, false},
            {"1.5.84", 1005084, true},
            {"1.6", 1006000, true},
            {"2", 2000000, true},
            {"1.5.83.9", 1005083, false},
            {"1.5.82.999", 1005082, false},
            {"abc", 0, false},
            {"", 0, false},
            {"1.x.90", 1000090, false},
            {" 1 . 6 . 0 ", 1006000, true},
            {"0.999.999", 999999, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AppVersion::toInt(QString::fromUtf8(c.text)), c.number);
        EXPECT_EQ(AppVersion::isNewer(QString::fromUtf8(c.text), kdsVersion()), c.newer);
    }
}

// One service answers all the cases in turn, so a refused answer that follows an accepted one also
// shows that the earlier offer is not kept. An accepted version comes back as the manifest wrote
// it: "1.6" stays "1.6".
TEST_F(KdsUpdateServiceTest, OnlyANewerLatestIsAnUpdate)
{
    const struct
    {
        const char *name;
        FakeResponse answer;
        std::optional<QString> expected;
    } cases[] = {
            {"no latest", FakeResponse::json(200, QJsonObject{{"mandatory", true}}), {}},
            {"empty latest", FakeResponse::json(200, QJsonObject{{"latest", ""}}), {}},
            {"equal", FakeResponse::json(200, QJsonObject{{"latest", "1.5.83"}}), {}},
            {"newer patch", FakeResponse::json(200, QJsonObject{{"latest", "1.5.84"}}), "1.5.84"},
            {"newer, fewer parts", FakeResponse::json(200, QJsonObject{{"latest", "1.6"}}), "1.6"},
            {"newer major alone", FakeResponse::json(200, QJsonObject{{"latest", "2"}}), "2"},
            {"a fourth part", FakeResponse::json(200, QJsonObject{{"latest", "1.5.83.1"}}), {}},
            {"no digits", FakeResponse::json(200, QJsonObject{{"latest", "latest"}}), {}},
            {"not JSON", FakeResponse{200, "<html>1.9.0</html>", "text/html"}, {}},
            {"a list", FakeResponse::json(200, QJsonArray{QJsonObject{{"latest", "9.0.0"}}}), {}},
            {"404", FakeResponse::json(404, QJsonObject{{"latest", "9.0.0"}}), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        backend.on("GET", kManifestPath, c.answer);
        // Forgets the previous case's request, so that the count below is this case's alone.
        backend.clearRequests();
        EXPECT_EQ(latest(), c.expected);
        const QList<RecordedRequest> asked = backend.requestsTo(kManifestPath);
        // One request for each check, also after a 404 or an unreadable body: a failed check is
        // not repeated by itself. The assertion also guards the asked[0] that follows.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].header("Cache-Control"), QByteArray("no-cache"));
    }
    backend.on("GET", kManifestPath, FakeResponse{0, {}, {}, 0, true}); // hangs up
    EXPECT_EQ(latest(), std::nullopt);
}

TEST_F(KdsUpdateServiceTest, NoAddressMeansNoCheckAndOnlyHttpsOrThisMachineIsAsked)
{
    // The back end does offer a newer version, so an empty result below can only come from the
    // addresses.
    announceLatest(backend, QStringLiteral("1.6.0"));
    const QString here = backend.baseUrl().toString();
    const struct
    {
        const char *name;
        QString manifest;
        QString installer;
    } cases[] = {
            {"no manifest", QString(), here + kInstallerPath},
            {"no installer", here + kManifestPath, QString()},
            {"plain http elsewhere", QStringLiteral("http://192.0.2.10:8080/kds/version.json"),
             here + kInstallerPath},
            {"not http at all", QStringLiteral("ftp://127.0.0.1/kds/version.json"),
             here + kInstallerPath},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("VELMORA_KDS_UPDATE_MANIFEST_URL", c.manifest.toUtf8());
        qputenv("VELMORA_KDS_UPDATE_INSTALLER_URL", c.installer.toUtf8());
        restart();
        backend.clearRequests();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(latest(), std::nullopt);
        EXPECT_LT(clock.elapsed(), 2000) << "nothing was sent, so nothing was waited for";
        EXPECT_TRUE(backend.requests().isEmpty());
    }

    // An installer elsewhere over plain http is never fetched.
    serve(installerOfSize(kSmallest));
    // The manifest is back on this machine, so the check succeeds and the refusal that follows is
    // about the installer's address alone.
    qputenv("VELMORA_KDS_UPDATE_MANIFEST_URL", (here + kManifestPath).toUtf8());
    qputenv("VELMORA_KDS_UPDATE_INSTALLER_URL", "http://192.0.2.10/kds/setup.bin");
    restart();
    EXPECT_EQ(latest(), QStringLiteral("1.6.0"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(install(QStringLiteral("1.6.0")));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(spy.launches.isEmpty());
    EXPECT_FALSE(service->busy());
}

TEST_F(KdsUpdateServiceTest, InstallersUnderFiveMebibytesAreRefusedAndOversizedOnesStopped)
{
    const struct
    {
        qint64 size;
        // Whether the installer is launched, which is also whether the service stays busy: after a
        // hand-over it takes no further work, as the program is about to exit.
        bool handedOver;
    } cases[] = {{kSmallest - 1, false}, {kSmallest, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const qsizetype before = spy.launches.size();
        serve(installerOfSize(c.size));
        EXPECT_EQ(install(QStringLiteral("1.6.0")), c.handedOver);
        EXPECT_EQ(spy.launches.size() - before, c.handedOver ? 1 : 0);
        EXPECT_EQ(service->busy(), c.handedOver);
        // The accepted case leaves its service busy, so what follows needs a new one.
        restart();
    }

    // A server that announces more than 512 MiB: the download stops at once.
    QTcpServer huge;
    ASSERT_TRUE(huge.listen(QHostAddress::LocalHost));
    QObject::connect(&huge, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = huge.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            // The header promises one byte more than the maximum, but only 64 KiB follow and the
            // connection stays open. A client that counted received bytes instead of reading the
            // announced length would wait here past the five seconds.
            socket->write(
                    QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                               "Content-Length: ")
                    + QByteArray::number(velmora::kds::KdsUpdateService::kMaxInstallerBytes + 1)
                    + "\r\n\r\n" + QByteArray(64 * 1024, 'x'));
        });
    });
    qputenv("VELMORA_KDS_UPDATE_INSTALLER_URL",
            QStringLiteral("http://127.0.0.1:%1/setup.bin").arg(huge.serverPort()).toUtf8());
    restart();
    const qsizetype before = spy.launches.size();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(install(QStringLiteral("1.6.0")));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(spy.launches.size(), before);
    EXPECT_FALSE(service->busy());
}

TEST_F(KdsUpdateServiceTest, OnlyAnInstallerSignedByTheBuiltInKeyIsHandedOver)
{
    const QByteArray installer = installerOfSize(kSmallest);
    QByteArray tampered = installer;
    // One flipped bit leaves the size as it was, so the size limit still passes and only the
    // signature can give the change away.
    tampered[4096] = static_cast<char>(tampered[4096] ^ 1);
    QByteArray foreign;
    {
        TestSigningKey other;
        foreign = other.sign(installer);
    } // the other key's end restores no key: put ours back
    UpdateSignature::setPublicKeyForTests(key.publicKey);

    const struct
    {
        const char *name;
        QByteArray body;
        std::optional<QByteArray> signature; // none: no signature published
    } cases[] = {
            {"missing", installer, std::nullopt},
            {"another key's", installer, foreign},
            {"of other bytes", tampered, key.sign(installer)},
            {"not a signature", installer, QByteArray("signed, honestly")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        serveInstaller(backend, c.body, c.signature.value_or(QByteArray()));
        // Has to follow serveInstaller(), which has just published an empty signature at the same
        // path; this answer replaces it.
        if (!c.signature)
            backend.on("GET", kInstallerPath + QStringLiteral(".sig"),
                       FakeResponse{404, "", "text/plain"});
        EXPECT_FALSE(install(QStringLiteral("1.6.0")));
        EXPECT_FALSE(service->busy()) << "the next check may try again";
    }
    EXPECT_TRUE(spy.launches.isEmpty());
    EXPECT_TRUE(spy.exits.isEmpty());
    // A refused installer is not recorded as an attempt, so the same version can be offered again
    // once it is properly signed.
    EXPECT_EQ(velmora::kds::KdsUpdateService::lastAttempt(), QString());

    // A build without a key starts nothing, however the file is signed.
    UpdateSignature::setPublicKeyForTests({});
    // Checked only where clearing the test key really leaves no key.
    if (UpdateSignature::publicKey().isEmpty()) {
        serve(installer);
        EXPECT_FALSE(install(QStringLiteral("1.6.0")));
        EXPECT_TRUE(spy.launches.isEmpty());
    }
    UpdateSignature::setPublicKeyForTests(key.publicKey);
}

TEST_F(KdsUpdateServiceTest, ASecondCallWhileOneDownloadsDoesNothing)
{
    const QByteArray installer = installerOfSize(kSmallest);
    serveInstaller(backend, installer, key.sign(installer), true);
    // The task starts running at the call and stops at the held answer; it is kept so that its
    // result can be collected later.
    QCoro::Task<bool> first = service->downloadAndInstall(QStringLiteral("1.6.0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 1; }));
    EXPECT_TRUE(service->busy());

    EXPECT_FALSE(install(QStringLiteral("1.6.0")));
    // Another version is turned away as well: the guard is for the whole service, not for each
    // version.
    EXPECT_FALSE(install(QStringLiteral("1.7.0")));
    // Has to come before the wait for the first task, which cannot end while its answer is held.
    backend.releaseHeld();
    EXPECT_TRUE(waitOrThrow(std::move(first)));
    EXPECT_EQ(installerDownloads(), 1);
    EXPECT_EQ(spy.launches.size(), 1);
}

TEST_F(KdsUpdateServiceTest, TheVersionHandedOverIsNotTriedAgainAfterARestart)
{
    announceLatest(backend, QStringLiteral("1.6.0"));
    const QByteArray installer = installerOfSize(kSmallest);
    serve(installer);
    ASSERT_EQ(latest(), QStringLiteral("1.6.0"));
    ASSERT_TRUE(install(QStringLiteral("1.6.0")));

    // The hand-over: this program again, with an argument list, never a shell.
    ASSERT_EQ(spy.launches.size(), 1);
    const LaunchSpy::Launch &launch = spy.launches.first();
    EXPECT_EQ(launch.program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(launch.arguments.value(0), QString::fromLatin1(UpdateHandOver::kHelperSwitch));
    EXPECT_FALSE(launch.arguments.contains(QStringLiteral("-c")));
    // A missing switch fails here too: indexOf gives -1, so value(0) is the helper switch, which
    // is no process number. The installer path below relies on the same, as that switch is no
    // absolute path.
    EXPECT_EQ(launch.arguments.value(launch.arguments.indexOf(QStringLiteral("--wait-pid")) + 1),
              QString::number(QCoreApplication::applicationPid()));
    const QString copy =
            launch.arguments.value(launch.arguments.indexOf(QStringLiteral("--installer")) + 1);
    EXPECT_TRUE(QFileInfo(copy).isAbsolute());
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), installer);
    EXPECT_EQ(spy.exits, QList<int>{0});
    // Read without a service: the attempt is stored outside it, which is how it outlasts the
    // restart below.
    EXPECT_EQ(velmora::kds::KdsUpdateService::lastAttempt(), QStringLiteral("1.6.0"));

    // The installer left 1.5.83 in place: the restarted display skips 1.6.0 ...
    restart();
    EXPECT_EQ(latest(), std::nullopt);
    // Written differently but the same number, 1006000, so the skip goes by the number and not the
    // text.
    announceLatest(backend, QStringLiteral("1.6.0.0"));
    EXPECT_EQ(latest(), std::nullopt);
    // ... and tries another newer version.
    announceLatest(backend, QStringLiteral("1.6.1"));
    EXPECT_EQ(latest(), QStringLiteral("1.6.1"));
}
