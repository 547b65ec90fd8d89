#include "core/auth/BackgroundPictures.h"
#include "printing/PrintBridgeClient.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/update/UpdateService.h"
#include "uikit/NetworkImage.h"

#include "EndlessServer.h"
#include "ResidentMemory.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "core/update/TerminalVersion.h"
#include "fixtures/ProgramServices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <QCoroTask>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;
using namespace velmora::uikit;

// What an answer without end costs the program's network accesses besides
// the API client (pictures, the sign-in background, update check, print
// bridge): each reads its reply
// within a limit of its own, so memory stays near that limit however much the
// server sends, and the access ends as a failure.
namespace {

// The access's log lines while it runs: they say why it failed.
class AccessLog
{
public:
    AccessLog()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                               const QString &line) { s_lines << line; });
    }
    ~AccessLog() { qInstallMessageHandler(m_previous); }
    QString text() const { return s_lines.join(QLatin1Char('\n')); }

private:
    inline static QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// A key and certificate for 127.0.0.1 alone, made for these tests: the
// sign-in background is loaded over https only.
constexpr char kLoopbackKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg/LtBLRrQOkDy4omK
kD1dmGmZWsb52Vo3PZbgt57n+9ehRANCAATR4ICGcWbolHdhZAhdVQI5T0AgrF9B
W45kDxJC7doqKhqD05VSEwn5QZQ1uOCVjX99aRIDT76/2Cq4W2giOTxa
-----END PRIVATE KEY-----
)";
constexpr char kLoopbackCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUKkBqjjKVp4lYHuYyL5vjPozOmMwwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNzEwNTk0NFoYDzIxMjYxMTIz
MTA1OTQ0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATR4ICGcWbolHdhZAhdVQI5T0AgrF9BW45kDxJC7doqKhqD05VSEwn5
QZQ1uOCVjX99aRIDT76/2Cq4W2giOTxao2QwYjAdBgNVHQ4EFgQUM+0RgQb2XKei
DY6RWwA9WxU1J4UwHwYDVR0jBBgwFoAUM+0RgQb2XKeiDY6RWwA9WxU1J4UwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IQCF7D643XgaiRM7Gjm2wEQy1/743p7wxut4sZ04fdSRUgIgdAGUfbipSMRALcq3
V9SnoQsu1dPrB/GAMXLX6jo25FU=
-----END CERTIFICATE-----
)";

// https in front of a plain server: socat, a process of its own (so what it
// holds is not counted), ends TLS and passes the bytes on as they are taken.
// The program trusts its certificate while this lives.
class TlsFront
{
public:
    TlsFront(quint16 backend, const QString &folder)
    {
        const QString key = folder + QStringLiteral("/loopback-key.pem");
        const QString certificate = folder + QStringLiteral("/loopback-cert.pem");
        for (const auto &[path, text] :
             {std::pair{key, kLoopbackKey}, std::pair{certificate, kLoopbackCertificate}}) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(text);
        }
        QTcpServer probe; // a free port, given up for socat to take
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
        probe.close();
        m_process.start(QStandardPaths::findExecutable(QStringLiteral("socat")),
                        {QStringLiteral("OPENSSL-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork,"
                                        "cert=%2,key=%3,verify=0")
                                 .arg(m_port)
                                 .arg(certificate, key),
                         QStringLiteral("TCP:127.0.0.1:%1").arg(backend)});
        EXPECT_TRUE(m_process.waitForStarted()) << "socat (scripts/setup installs it)";
        EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    QTcpSocket socket;
                    socket.connectToHost(QHostAddress::LocalHost, m_port);
                    return socket.waitForConnected(100);
                },
                5000));
        QSslConfiguration trusting = m_previous;
        trusting.addCaCertificates(QSslCertificate::fromData(kLoopbackCertificate));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TlsFront()
    {
        QSslConfiguration::setDefaultConfiguration(m_previous);
        m_process.kill();
        m_process.waitForFinished();
    }

    QString url() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port); }

private:
    QSslConfiguration m_previous = QSslConfiguration::defaultConfiguration();
    quint16 m_port = 0;
    QProcess m_process;
};

// One access against `origin`: whether it succeeded.
struct MemoryAccess
{
    const char *name;
    qint64 limit;
    std::function<bool(const QString &origin)> run;
};

const MemoryAccess kPicture{
        "picture", NetworkImageLoader::kMaxDownloadBytes, [](const QString &origin) {
            NetworkImageLoader loader({});
            QSignalSpy ready(&loader, &NetworkImageLoader::ready);
            QSignalSpy failed(&loader, &NetworkImageLoader::failed);
            (void)loader.pixmap(origin + "/picture.png", QSize(4, 4));
            EXPECT_TRUE(
                    QTest::qWaitFor([&] { return !ready.isEmpty() || !failed.isEmpty(); }, 90000));
            return !ready.isEmpty();
        }};
// Its limit is the loader's own: 15 MiB.
const MemoryAccess kBackground{
        "sign-in background", 15 * 1024 * 1024, [](const QString &origin) {
            TlsFront front(QUrl(origin).port(), QDir::homePath());
            AppSecureStorage storage = terminalStoreOver(std::make_unique<InMemorySecureStore>());
            BackgroundPictures pictures(storage);
            return waitOrThrow(pictures.loadPicture(front.url() + "/bg.png")).has_value();
        }};
// The manifest's limit is the service's own: 256 KiB. A drip ends at the
// check's deadline, shortened here: what it holds until then is a few bytes.
const MemoryAccess kUpdateCheck{
        "update check", 256 * 1024, [](const QString &origin) {
            UpdateService updates{terminalVersion()};
            updates.setManifestDeadline(std::chrono::seconds(3));
            return QCoro::waitFor(updates.check(QUrl(origin + "/manifest"))).has_value();
        }};
// A drip ends when the bridge's three time-outs, shortened here, have passed.
const MemoryAccess kPrintBridge{"print bridge", PrintBridgeClient::kMaxAnswerBytes,
                                [](const QString &origin) {
                                    PrintBridgeClient bridge{QUrl(origin)};
                                    bridge.setTimeouts({.connect = std::chrono::seconds(1),
                                                        .send = std::chrono::seconds(1),
                                                        .receive = std::chrono::seconds(1)});
                                    return waitOrThrow(bridge.health());
                                }};

using Shape = EndlessServer::Shape;

class NetworkAccessMemoryTest : public TempHomeTest
{
};

// Each case prints its figures ("peak growth, ...").
TEST_F(NetworkAccessMemoryTest, AnEndlessAnswerKeepsEveryOtherAccessWithin24MiBOfItsLimit)
{
    // A drip to the pictures would run into their 60 s deadline: the deadline
    // itself is ReplyLimits' and tested with it; what a drip holds is a few bytes.
    const struct
    {
        const MemoryAccess &access;
        const char *shapeName;
        Shape shape;
        const char *why; // in the access's log line
    } cases[] = {
            {kPicture, "chunked", Shape::chunked, "larger than the limit"},
            {kPicture, "without a length or chunks", Shape::unchunked, "larger than the limit"},
            {kBackground, "chunked", Shape::chunked, "larger than the limit"},
            {kBackground, "without a length or chunks", Shape::unchunked, "larger than the limit"},
            {kUpdateCheck, "chunked", Shape::chunked, "the manifest is too large"},
            {kUpdateCheck, "without a length or chunks", Shape::unchunked,
             "the manifest is too large"},
            {kUpdateCheck, "a slow drip", Shape::drip, "no complete answer in time"},
            {kPrintBridge, "chunked", Shape::chunked, "the answer is larger than"},
            {kPrintBridge, "without a length or chunks", Shape::unchunked,
             "the answer is larger than"},
            {kPrintBridge, "a slow drip", Shape::drip, "no answer in time"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
                QStringLiteral("%1, %2")
                        .arg(QString::fromLatin1(c.access.name), QString::fromLatin1(c.shapeName))
                        .toStdString());
        EndlessServer server(c.shape);
        QElapsedTimer elapsed;
        elapsed.start();
        AccessLog log;
        PeakResidentGrowth growth;
        const bool succeeded = c.access.run(server.url());
        const qint64 grown = growth.bytes();
        std::printf("peak growth, %s, %s: %.1f MiB in %.1f s (%s)\n", c.access.name, c.shapeName,
                    grown / 1048576.0, elapsed.elapsed() / 1000.0, qPrintable(log.text()));
        std::fflush(stdout);
        EXPECT_FALSE(succeeded);
        EXPECT_TRUE(log.text().contains(QLatin1String(c.why))) << log.text().toStdString();
        EXPECT_LT(grown, c.access.limit + 24 * 1024 * 1024 + sanitizerSlack())
                << grown / (1024 * 1024) << " MiB";
    }
}

} // namespace
