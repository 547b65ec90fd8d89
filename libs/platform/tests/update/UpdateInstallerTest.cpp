/*
 * Drives the updater against local HTTP servers, from the download of an installer and its
 * signature to the start of the helper that installs it. A test first sets what the server
 * answers, then downloads, then hands the resulting path to the service and looks at what its
 * hooks recorded. Those hooks stand in for starting a process and for leaving the program, so the
 * test process survives a successful hand-over. The signature is judged at the hand-over and not
 * at the download, which is why the tests of bad signatures expect their downloads to succeed.
 */
#include "UpdateTestSupport.h"

#include "platform/update/UpdateError.h"
#include "platform/update/UpdateHandOver.h"
#include "platform/update/UpdateInstallerService.h"

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmora::platform;

namespace {

// The content follows from the index alone, so separate calls give equal data that can be compared
// byte by byte. 251 is prime and does not divide 31, so the pattern repeats after 251 bytes: index
// 0 gives 0, index 1 gives 31, index 9 gives 279 % 251 = 28.
QByteArray installerBytes()
{
    QByteArray data;
    for (int i = 0; i < 300000; ++i)
        data.append(static_cast<char>(i * 31 % 251));
    return data;
}

// A file that cannot be opened reads as empty, so a comparison with real content fails without a
// separate check that the file exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UpdateInstallerTest : public TempHomeTest
{
protected:
    // The base set-up runs first. Both hooks capture the fixture and write to its lists, so they
    // must not be called once those lists are gone.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        service.setLauncherForTests([this](const QString &program, const QStringList &arguments) {
            // Recorded before the result is returned, so a start that is made to fail still counts
            // as an attempt and its folder is still cleaned up.
            launches.append({program, arguments});
            return launchSucceeds;
        });
        service.setExitForTests([this](int code) { exitCodes.append(code); });
        service.setExitDelayForTests(10);
    }
    // A hand-over leaves its folder behind for the helper, which never runs here, so the folder
    // has to be found again from the recorded arguments. This comes before the base class tears
    // down.
    void TearDown() override
    {
        for (const Launch &launch : launches)
            removeHandOverFolder(launch.arguments);
        TempHomeTest::TearDown();
    }

    // Tests call this again to change the answers between attempts. The delay holds back the
    // installer and not the signature.
    void serve(const QByteArray &installer, const QByteArray &signature, int delayMs = 0)
    {
        backend.on("GET", QStringLiteral("/releases/velmora-setup.exe"),
                   FakeResponse{200, installer, "application/octet-stream", delayMs});
        backend.on("GET", QStringLiteral("/releases/velmora-setup.exe.sig"),
                   FakeResponse{200, signature, "application/octet-stream"});
    }

    QString url() const
    {
        return backend.baseUrl().toString() + QStringLiteral("/releases/velmora-setup.exe");
    }

    // The downloaded file, or the text of the failure.
    struct Outcome
    {
        QString path;
        QString failure;
    };

    // Waits for the download to finish and fills one of the two texts: the path on success, the
    // message on failure. Tests that expect a failure use this directly or through
    // downloadFailure.
    Outcome attempt(const QString &address, CancellationToken token = {},
                    UpdateInstallerService::Progress progress = {})
    {
        Outcome outcome;
        const Result<QString> result =
                waitOrThrow(service.download(address, token, std::move(progress)));
        if (result)
            outcome.path = result.value();
        else
            outcome.failure = result.failure().message;
        return outcome;
    }

    QString download(CancellationToken token = {}, UpdateInstallerService::Progress progress = {})
    {
        const Outcome outcome = attempt(url(), token, std::move(progress));
        // A non-fatal check: after an unexpected failure the test goes on with an empty path, so
        // later checks may fail as a consequence of this one.
        EXPECT_EQ(outcome.failure, QString());
        return outcome.path;
    }

    QString downloadFailure(CancellationToken token = {}) { return attempt(url(), token).failure; }

    // An empty text means that the hand-over succeeded. The exit hook has to have run by the time
    // the awaited task ends, since callers read exitCodes straight afterwards.
    QString handOverFailure(const QString &path)
    {
        const Result<> result = waitOrThrow(service.runSilentAndExit(path));
        return result ? QString() : result.failure().message;
    }

    struct Launch
    {
        QString program;
        QStringList arguments;
    };

    TestSigningKey key;
    FakeBackend backend;
    QList<Launch> launches;
    QList<int> exitCodes;
    // Read at the moment of a launch, so a test can change it any time before its hand-over.
    bool launchSucceeds = true;
    UpdateInstallerService service; // the test's own, ended before what its hooks fill
};

} // namespace

TEST_F(UpdateInstallerTest, DownloadsInstallerAndSignatureWithProgress)
{
    const QByteArray installer = installerBytes();
    serve(installer, key.sign(installer));
    QList<std::pair<qint64, qint64>> progress;

    const QString path = download({}, [&](qint64 received, qint64 total) {
        progress.append({received, total});
    });

    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("velmora-update.exe"));
    EXPECT_EQ(readAll(path), installer);
    // Signs the same data a second time, which relies on the key giving the same signature for the
    // same input.
    EXPECT_EQ(readAll(path + QStringLiteral(".sig")), key.sign(installer));
    // Owner-only folder, not a fixed name in the shared temporary folder.
    EXPECT_NE(QFileInfo(path).absolutePath(), QDir::tempPath());
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions()
                      & (QFile::ReadOther | QFile::ReadGroup),
              QFileDevice::Permissions());
    ASSERT_FALSE(progress.isEmpty());
    // The last report is about the installer, 300000 of 300000 bytes. Reporting the small
    // signature file through the same callback afterwards would break this.
    EXPECT_EQ(progress.last(), std::make_pair(qint64(installer.size()), qint64(installer.size())));
    const auto request = backend.requestsTo(QStringLiteral("/releases/velmora-setup.exe"));
    ASSERT_EQ(request.size(), 1);
    EXPECT_EQ(request[0].header("Accept"), QByteArray("application/octet-stream"));
}

TEST_F(UpdateInstallerTest, CancelledDownloadLeavesNothingAndANewAttemptSucceeds)
{
    const QByteArray installer = installerBytes();
    serve(installer, key.sign(installer));
    const QString earlier = download(); // a file from an earlier attempt

    // The installer is now held back well beyond the cancellation below, so the token fires while
    // the download is still waiting.
    serve(installer, key.sign(installer), 3000);
    CancellationToken token;
    // The lambda cancels its own copy of the token. The test relies on copies sharing one state,
    // otherwise the running download would not notice.
    QTimer::singleShot(
            100, [token]() mutable { token.cancel(QStringLiteral("Cancelled by the user")); });
    EXPECT_EQ(downloadFailure(token), QStringLiteral("Cancelled by the user"));
    // The cancelled attempt must also remove the files of the earlier successful one, so no stale
    // installer stays at the path.
    EXPECT_FALSE(QFileInfo::exists(earlier));
    EXPECT_FALSE(QFileInfo::exists(earlier + QStringLiteral(".sig")));

    serve(installer, key.sign(installer));
    const QString path = download();
    // The service uses the same path for a later attempt, so a path kept from before points at the
    // new file.
    EXPECT_EQ(path, earlier);
    EXPECT_EQ(readAll(path), installer);
}

TEST_F(UpdateInstallerTest, FailedDownloadsLeaveNoFile)
{
    const QByteArray installer = installerBytes();
    serve(installer, key.sign(installer));
    const QString path = download();

    // The installer arrives but its signature does not.
    backend.on("GET", QStringLiteral("/releases/velmora-setup.exe.sig"),
               FakeResponse{404, "", "text/plain"});
    QString failure = downloadFailure();
    EXPECT_TRUE(failure.contains(QStringLiteral("404"))) << failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".sig")));

    // The signature still answers 404 here, so finding 503 in the message shows that the
    // installer's failure is the one reported.
    backend.on("GET", QStringLiteral("/releases/velmora-setup.exe"),
               FakeResponse{503, "busy", "text/plain"});
    failure = downloadFailure();
    EXPECT_TRUE(failure.contains(QStringLiteral("503"))) << failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));

    // Forgets the earlier requests, so the empty list below proves that an empty address is
    // refused before anything is sent.
    backend.clearRequests();
    EXPECT_FALSE(attempt(QString()).failure.isEmpty());
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(UpdateInstallerTest, ServerWithoutLengthReportsUnknownTotal)
{
    const QByteArray installer = installerBytes();
    // A hand-written server is used because the answer must lack a Content-Length header; the
    // closed connection marks the end of the body.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, installer] {
            const QByteArray request = socket->readAll();
            // The space after ".sig" matches the end of the path in the request line, as in "GET
            // /velmora-setup.exe.sig HTTP/1.1". The 64 filler bytes are no real signature, which
            // is enough because a download does not verify it.
            const QByteArray body = request.contains(".sig ") ? QByteArray(64, 'x') : installer;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: "
                          "application/octet-stream\r\nConnection: close\r\n\r\n");
            socket->write(body.left(body.size() / 2));
            // The pause splits the body, 150000 bytes before and 150000 after for the installer,
            // so data arrives while the end is still unknown. With the socket as context, the
            // timer does nothing if the socket is gone by then.
            QTimer::singleShot(100, socket, [socket, rest = body.mid(body.size() / 2)] {
                socket->write(rest);
                socket->disconnectFromHost();
            });
        });
    });
    QList<qint64> totals;
    const QString address =
            QStringLiteral("http://127.0.0.1:%1/velmora-setup.exe").arg(server.serverPort());
    const QString path =
            attempt(address, {}, [&](qint64, qint64 total) { totals.append(total); }).path;
    EXPECT_EQ(readAll(path), installer);
    ASSERT_FALSE(totals.isEmpty());
    EXPECT_EQ(totals.first(), -1);
}

TEST_F(UpdateInstallerTest, BadSignatureIsRefusedAndNothingStarts)
{
    const QByteArray installer = installerBytes();
    QByteArray tampered = installer;
    // Flips one bit and keeps the length: byte 1000 goes from 31000 % 251 = 127 to 126, so a check
    // of the size alone would miss it.
    tampered[1000] = static_cast<char>(tampered[1000] ^ 1);
    TestSigningKey otherKey; // replaces the trusted key; restore ours below
    const QByteArray foreignSignature = otherKey.sign(installer);
    UpdateSignature::setPublicKeyForTests(key.publicKey);

    // In order: a changed body under a genuine signature, a genuine body signed by a key that is
    // not trusted, and a signature that is not one at all.
    const struct
    {
        QByteArray body;
        QByteArray signature;
    } cases[] = {
            {tampered, key.sign(installer)},
            {installer, foreignSignature},
            {installer, QByteArray("not a signature")},
    };
    for (const auto &c : cases) {
        serve(c.body, c.signature);
        const QString path = download();
        const QString failure = handOverFailure(path);
        EXPECT_TRUE(failure.contains(QStringLiteral("signature"))) << failure.toStdString();
    }
    EXPECT_TRUE(launches.isEmpty());
    EXPECT_TRUE(exitCodes.isEmpty());

    // Takes the test key away. The check below runs only if no other key is then in force.
    UpdateSignature::setPublicKeyForTests({});
    serve(installer, key.sign(installer));
    // A build without a key trusts nothing (the test build has none).
    if (UpdateSignature::publicKey().isEmpty()) {
        EXPECT_FALSE(handOverFailure(download()).isEmpty());
    }
    // Puts the key back so that the fixture ends in the state it started with.
    UpdateSignature::setPublicKeyForTests(key.publicKey);
    EXPECT_TRUE(launches.isEmpty());
}

TEST_F(UpdateInstallerTest, VerifiedInstallerIsCopiedPrivatelyAndHandedOver)
{
    const QByteArray installer = installerBytes();
    serve(installer, key.sign(installer));
    const QString downloaded = download();

    EXPECT_EQ(handOverFailure(downloaded), QString());
    // Fatal on purpose, since first() below needs a non-empty list.
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(exitCodes, QList<int>{0});

    const Launch launch = launches.first();
    // The helper is this same program, started with a switch as its first argument.
    EXPECT_EQ(launch.program, QCoreApplication::applicationFilePath());
    const QStringList &args = launch.arguments;
    ASSERT_EQ(args.value(0), QString::fromLatin1(UpdateHandOver::kHelperSwitch));
    // The value follows its switch. If the switch were missing, indexOf would give -1 and this
    // would pick argument 0, the helper switch, whose content then fails the comparisons below.
    const QString copy = args.value(args.indexOf(QStringLiteral("--installer")) + 1);
    EXPECT_NE(copy, downloaded);
    EXPECT_EQ(readAll(copy), installer);
    EXPECT_EQ(readAll(copy + QStringLiteral(".sig")), key.sign(installer));
    const QFileInfo folder(QFileInfo(copy).absolutePath());
    EXPECT_EQ(
            folder.permissions()
                    & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFileDevice::Permissions());
    EXPECT_EQ(args.value(args.indexOf(QStringLiteral("--wait-pid")) + 1),
              QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(args.value(args.indexOf(QStringLiteral("--log")) + 1),
              documentsPath() + QStringLiteral("/velmora-install.log"));
    // The install folder is the parent of the program's own folder: a program at /opt/app/bin/prog
    // gives /opt/app.
    EXPECT_EQ(args.value(args.indexOf(QStringLiteral("--install-dir")) + 1),
              QFileInfo(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath())
                      .absolutePath());
}

TEST_F(UpdateInstallerTest, FailedStartKeepsTheProgramRunning)
{
    const QByteArray installer = installerBytes();
    serve(installer, key.sign(installer));
    launchSucceeds = false;
    EXPECT_FALSE(handOverFailure(download()).isEmpty());
    // One recorded launch shows that the start was tried and not repeated; without a started
    // helper the exit hook must stay untouched.
    EXPECT_EQ(launches.size(), 1);
    EXPECT_TRUE(exitCodes.isEmpty());
}
