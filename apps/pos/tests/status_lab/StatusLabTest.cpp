// The status screen's printer check on a real network: a printer on another
// host of a private lab network is online while its host is on the wire, and
// unreachable within the check's time limit while the network drops what is
// sent to it (its host taken off the bridge), then online again.
#include "ChildTempFolder.h"
#include "LanTestNetwork.h"

#include "fixtures/ProgramServices.h"
#include "core/hardware/printer/PrinterReachability.h"
#include "core/status/SystemStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

using namespace velmora::pos;

namespace {

constexpr const char *kStatusLabRole = "VELMORA_STATUS_LAB_ROLE";
constexpr const char *kStatusLabTarget = "VELMORA_STATUS_LAB_TARGET";
constexpr quint16 kStatusLabPort = 9100;

void sayStatusLine(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// This test program again on a lab host, as the printer or as the terminal.
class StatusLabChild
{
public:
    StatusLabChild(LanTestNetwork &network, const LanTestNetwork::Host &host, const char *role,
                   const QString &target = {})
    {
        QProcessEnvironment env = m_temp.environment();
        env.insert(QString::fromLatin1(kStatusLabRole), QString::fromLatin1(role));
        env.insert(QString::fromLatin1(kStatusLabTarget), target);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead,
                         [this] { m_output += m_process.readAll(); });
        network.start(m_process, host, QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=StatusLabChildren.*")});
    }
    ~StatusLabChild()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // The rest of the line that began with `word`, once said.
    std::optional<QByteArray> said(const QByteArray &word) const
    {
        for (const QByteArray &line : m_output.split('\n')) {
            if (line.startsWith(word + ' ') || line.trimmed() == word)
                return line.mid(word.size()).trimmed();
        }
        return std::nullopt;
    }
    bool waitFor(const QByteArray &word, int ms) const
    {
        return QTest::qWaitFor([&] { return said(word).has_value(); }, ms);
    }
    QByteArray output() const { return m_output; }

private:
    const ChildTempFolder m_temp;
    QProcess m_process;
    QByteArray m_output;
};

#define VELMORA_STATUS_LAB_OR_SKIP(network) \
    do { \
        if (!(network).isReady()) { \
            if (LanTestNetwork::required()) \
                FAIL() << "VELMORA_REQUIRE_NETNS=1, but " << (network).failure().toStdString(); \
            GTEST_SKIP() << "no lab network here: " << (network).failure().toStdString(); \
        } \
    } while (false)

TEST(StatusLabTest, APrinterWhoseNetworkDropsItsPacketsIsUnreachableInTime)
{
    LanTestNetwork network;
    VELMORA_STATUS_LAB_OR_SKIP(network);
    const LanTestNetwork::Host *printerHost = network.addHost(QStringLiteral("10.77.0.40"), 24);
    const LanTestNetwork::Host *terminalHost = network.addHost(QStringLiteral("10.77.0.10"), 24);
    ASSERT_TRUE(printerHost && terminalHost) << network.failure().toStdString();
    StatusLabChild printer(network, *printerHost, "printer");
    ASSERT_TRUE(printer.waitFor("@listening", 60000)) << printer.output().toStdString();
    const QString target = QStringLiteral("network:10.77.0.40:%1").arg(kStatusLabPort);

    // One check from the terminal's host: its answer and how long it took.
    const auto checkFromTerminal = [&]() -> std::pair<QByteArray, qint64> {
        StatusLabChild terminal(network, *terminalHost, "terminal", target);
        if (!terminal.waitFor("@answer", 60000)) {
            ADD_FAILURE() << terminal.output().toStdString();
            return {};
        }
        const QList<QByteArray> words = terminal.said("@answer")->split(' ');
        return {words.value(0), words.value(1).toLongLong()};
    };

    EXPECT_EQ(checkFromTerminal().first, "online");

    ASSERT_TRUE(network.detach(*printerHost)) << network.failure().toStdString();
    const auto [dropped, ms] = checkFromTerminal();
    EXPECT_EQ(dropped, "unreachable");
    // Ended by the check's own time limit, not by the system's much longer one.
    const qint64 limit = PrinterReachability::kConnectTimeout.count();
    EXPECT_GE(ms, limit - 100);
    EXPECT_LT(ms, limit + 3000);

    ASSERT_TRUE(network.attach(*printerHost)) << network.failure().toStdString();
    EXPECT_EQ(checkFromTerminal().first, "online");
}

// The children: a raw printer that takes connections until its parent ends,
// or a terminal that checks the target once as the status screen does.
TEST(StatusLabChildren, PlayTheirRole)
{
    const QString role = qEnvironmentVariable(kStatusLabRole);
    if (role.isEmpty())
        GTEST_SKIP() << "runs only on a host of the status lab test";
    if (role == QLatin1String("printer")) {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::AnyIPv4, kStatusLabPort))
                << server.errorString().toStdString();
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
        sayStatusLine("@listening");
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
        return;
    }
    QElapsedTimer timer;
    timer.start();
    const std::optional<bool> reachable = QCoro::waitFor(SystemStatus::checkPrinter(
            programPrinterReachability(), qEnvironmentVariable(kStatusLabTarget)));
    const QByteArray word = !reachable ? "none" : *reachable ? "online" : "unreachable";
    sayStatusLine("@answer " + word + ' ' + QByteArray::number(timer.elapsed()));
}

} // namespace
