// The integrations' secrets never travel in clear to another machine: on a
// private lab network, a terminal whose server address is plain http on
// another host (10.77.0.2) saves and tests a platform's key and secret, the
// bot's key, and asks a fiscal retry; every one is refused before sending,
// and the listener on that host receives nothing but the probe that shows the
// network itself carries bytes to it.
#include "ChildTempFolder.h"
#include "LanTestNetwork.h"
#include "TaskWait.h"

#include "platform/api/ApiClient.h"
#include "core/integrations/bot/BotSettingsClient.h"
#include "core/integrations/delivery/DeliveryIntegrationService.h"
#include "core/integrations/ekassa/EkassaService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "fixtures/ProgramServices.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include <unistd.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

constexpr const char *kSecretsLabRole = "VELMORA_SECRETS_LAB_ROLE";
const QString kSecretsLabServer = QStringLiteral("10.77.0.2");
const QString kSecretsLabMarker = QStringLiteral("test_lab_marker_secret_6d1e");
const QByteArray kSecretsLabProbe = QByteArrayLiteral("probe\n");

void saySecretsLine(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// This test program again on a lab host, as the server or as the terminal.
class SecretsLabChild
{
public:
    SecretsLabChild(LanTestNetwork &network, const LanTestNetwork::Host &host, const char *role)
    {
        QProcessEnvironment env = m_temp.environment();
        env.insert(QString::fromLatin1(kSecretsLabRole), QString::fromLatin1(role));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead,
                         [this] { m_output += m_process.readAll(); });
        network.start(m_process, host, QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=IntegrationsLabChildren.*")});
    }
    ~SecretsLabChild()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // The rest of each line that began with `word`.
    QList<QByteArray> said(const QByteArray &word) const
    {
        QList<QByteArray> found;
        for (const QByteArray &line : m_output.split('\n'))
            if (line.startsWith(word + ' ') || line.trimmed() == word)
                found << line.mid(word.size()).trimmed();
        return found;
    }
    bool waitFor(const QByteArray &word, int ms) const
    {
        return QTest::qWaitFor([&] { return !said(word).isEmpty(); }, ms);
    }
    QByteArray output() const { return m_output; }

private:
    const ChildTempFolder m_temp;
    QProcess m_process;
    QByteArray m_output;
};

#define VELMORA_SECRETS_LAB_OR_SKIP(network) \
    do { \
        if (!(network).isReady()) { \
            if (LanTestNetwork::required()) \
                FAIL() << "VELMORA_REQUIRE_NETNS=1, but " << (network).failure().toStdString(); \
            GTEST_SKIP() << "no lab network here: " << (network).failure().toStdString(); \
        } \
    } while (false)

TEST(IntegrationsLab, APlainHttpServerOnAnotherHostReceivesNoSecret)
{
    LanTestNetwork network;
    VELMORA_SECRETS_LAB_OR_SKIP(network);
    const LanTestNetwork::Host *serverHost = network.addHost(kSecretsLabServer, 24);
    const LanTestNetwork::Host *terminalHost = network.addHost(QStringLiteral("10.77.0.3"), 24);
    ASSERT_TRUE(serverHost && terminalHost) << network.failure().toStdString();
    SecretsLabChild server(network, *serverHost, "server");
    ASSERT_TRUE(server.waitFor("@listening", 60000)) << server.output().toStdString();

    SecretsLabChild terminal(network, *terminalHost, "terminal");
    ASSERT_TRUE(terminal.waitFor("@probed", 120000)) << terminal.output().toStdString();
    EXPECT_EQ(terminal.said("@refused"), QList<QByteArray>{"5"}) << terminal.output().toStdString();
    EXPECT_TRUE(terminal.said("@leaked").isEmpty()) << terminal.output().toStdString();
    ASSERT_EQ(terminal.said("@probed"), QList<QByteArray>{"sent"})
            << "the lab carried nothing to the server: " << terminal.output().toStdString();

    // Everything the server got, in order: the probe alone.
    QByteArray received;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                received.clear();
                for (const QByteArray &hex : server.said("@data"))
                    received += QByteArray::fromHex(hex);
                return received.size() >= kSecretsLabProbe.size();
            },
            30000))
            << server.output().toStdString();
    EXPECT_EQ(received, kSecretsLabProbe);
    EXPECT_EQ(server.said("@connection").size(), 1) << server.output().toStdString();
    EXPECT_FALSE(terminal.output().contains(kSecretsLabMarker.toUtf8()))
            << terminal.output().toStdString();
}

// The server: a plain listener on port 80 that tells each connection and the
// bytes of each arrival, until its parent ends.
void secretsLabServe()
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::AnyIPv4, 80)) << server.errorString().toStdString();
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            saySecretsLine("@connection");
            // Answered by a hang-up, so a client that did send fails at once
            // instead of waiting out its time limit.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                saySecretsLine("@data " + socket->readAll().toHex());
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    saySecretsLine("@listening");
    const pid_t parent = getppid();
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (getppid() != parent)
            loop.quit();
    });
    watch.start(100);
    QTimer::singleShot(180000, &loop, &QEventLoop::quit);
    loop.exec();
}

// The terminal: signed in (a token stored), as an owner, with the server at
// plain http on the other host. Each attempt must fail, and its failure must
// not carry what was typed.
void secretsLabTerminal()
{
    useInMemorySecureStore();
    QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken,
                                                QStringLiteral("lab-access-token")));
    ApiClient api(QStringLiteral("http://") + kSecretsLabServer, programSecureStorage());
    const auto owner = [] { return true; };
    DeliveryIntegrationService delivery(api, owner);
    BotSettingsClient bot(api, owner);
    EkassaService ekassa(api, EkassaService::Clock::system(), owner);

    int refused = 0;
    const auto count = [&](const auto &result, const char *what) {
        if (result) {
            saySecretsLine(QByteArray("@sent ") + what);
            return;
        }
        ++refused;
        if (result.failure().message.contains(kSecretsLabMarker))
            saySecretsLine(QByteArray("@leaked ") + what);
    };
    DeliveryIntegrationUpdate update;
    update.apiKey = kSecretsLabMarker;
    update.venueId = QStringLiteral("lab-venue");
    update.webhookSecret = kSecretsLabMarker;
    update.enabled = true;
    update.dryRun = false;
    count(waitOrThrow(delivery.update(DeliveryProvider::wolt, update)), "delivery save");
    count(waitOrThrow(delivery.test(DeliveryProvider::wolt)), "delivery test");
    const BotSettingsChange change{.enabled = true,
                                   .typedApiKey = kSecretsLabMarker,
                                   .phone = QStringLiteral("+994501234567")};
    count(waitOrThrow(bot.save(change)), "bot save");
    count(waitOrThrow(bot.saveAndTest(change)), "bot test");
    count(waitOrThrow(ekassa.retry(QStringLiteral("ekr_lab"))), "fiscal retry");
    saySecretsLine("@refused " + QByteArray::number(refused));

    // The network itself reaches the server.
    QTcpSocket probe;
    probe.connectToHost(kSecretsLabServer, 80);
    bool sent = probe.waitForConnected(10000);
    if (sent) {
        probe.write(kSecretsLabProbe);
        sent = probe.waitForBytesWritten(10000);
        probe.disconnectFromHost();
        if (probe.state() != QAbstractSocket::UnconnectedState)
            probe.waitForDisconnected(10000);
    }
    saySecretsLine(sent ? "@probed sent" : "@probed failed");
}

TEST(IntegrationsLabChildren, PlayTheirRole)
{
    const QString role = qEnvironmentVariable(kSecretsLabRole);
    if (role.isEmpty())
        GTEST_SKIP() << "runs only on a host of the integrations lab test";
    if (role == QLatin1String("server"))
        secretsLabServe();
    else
        secretsLabTerminal();
}

} // namespace
