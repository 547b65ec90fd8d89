// The programs a test starts beside it (the print service, the demo back end)
// end with the test process even when it is killed and no destructor runs: a
// killed test once left its print service running for good, and every run of
// the suite added dozens of them to the machine.
#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "DisposableCupsd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

constexpr char kPeersChildVariable[] = "VELMORA_TEST_PEERS_CHILD";

// The process's state letter from /proc ("R", "S", "Z"…), empty once it is gone.
QByteArray processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1);
}

qint64 parentOf(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 4).split(' ').value(0).toLongLong();
}

QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && parentOf(entry) == parent)
            children.append(pid);
    }
    return children;
}

bool ended(qint64 pid)
{
    const QByteArray state = processState(pid);
    return state.isEmpty() || state == "Z" || state == "X";
}

TEST(TestPeers, EndWhenTheirTestProcessIsKilled)
{
    if (const QString reason = DisposableCupsd::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();

    const ChildTempFolder temp;
    QProcessEnvironment environment = temp.environment();
    environment.insert(QLatin1String(kPeersChildVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TestPeers.StartedInAChildThatIsKilled")});
    QByteArray output;
    while (!output.contains("@peers running") && child.waitForReadyRead(60000))
        output += child.readAll();
    ASSERT_TRUE(output.contains("@peers running")) << output.toStdString();

    const QList<qint64> peers = childrenOf(child.processId());
    ASSERT_EQ(peers.size(), 2) << "a print service and a demo back end";
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(10000);

    const QDeadlineTimer deadline(10000);
    while (!std::all_of(peers.begin(), peers.end(), ended) && !deadline.hasExpired())
        QThread::msleep(50);
    for (const qint64 pid : peers) {
        EXPECT_TRUE(ended(pid)) << "process " << pid << " outlived its test process";
        if (!ended(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
}

// Run by the test above: starts the peers, says so and waits to be killed.
TEST(TestPeers, StartedInAChildThatIsKilled)
{
    if (!qEnvironmentVariableIsSet(kPeersChildVariable))
        GTEST_SKIP() << "runs only as the child of TestPeers.EndWhenTheirTestProcessIsKilled";
    DisposableCupsd cupsd;
    ASSERT_TRUE(cupsd.isRunning()) << cupsd.error().toStdString();
    DemoBackendProcess backend;
    ASSERT_TRUE(backend.isRunning()) << backend.output().toStdString();
    printf("@peers running\n");
    fflush(stdout);
    QThread::sleep(120);
}

} // namespace
