// The programs a test starts beside it (the print service, the demo back end,
// a private session bus with its keyring) end with the test process even when
// it is killed and no destructor runs: a killed test once left its print
// service running for good, and every run of the suite added dozens of them to
// the machine.
#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "DisposableCupsd.h"
#include "PrivateKeyringSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr char kPeersChildVariable[] = "VELMORA_TEST_PEERS_CHILD";

QByteArray procFile(const QString &pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The live processes (not zombies) whose TMPDIR is `folder` (one a test gave a
// child, which the programs it starts inherit), as "<pid> <command line>".
QStringList processesIn(const QString &folder)
{
    const QByteArray variable = "TMPDIR=" + QFile::encodeName(folder);
    QStringList found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : entries) {
        if (pid.toLongLong() <= 0 || pid.toLongLong() == QCoreApplication::applicationPid())
            continue;
        if (!procFile(pid, "environ").split('\0').contains(variable))
            continue;
        const QByteArray stat = procFile(pid, "stat");
        if (stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z")
            continue;
        found.append(pid + QLatin1Char(' ')
                     + QString::fromLocal8Bit(procFile(pid, "cmdline").replace('\0', ' ')));
    }
    return found;
}

TEST(TestPeers, EndWhenTheirTestProcessIsKilled)
{
    if (const QString reason = DisposableCupsd::missingReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    if (const QString tool = missingPrivateKeyringTool(); !tool.isEmpty())
        GTEST_SKIP() << tool.toStdString() << " is not installed";

    const ChildTempFolder temp;
    QProcessEnvironment environment = temp.environment();
    const QString folder = environment.value(QStringLiteral("TMPDIR"));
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

    // The child, cupsd, node, and the session's dbus-run-session, bus, shell,
    // guard and command (the keyring daemon may still be starting).
    const QStringList before = processesIn(folder);
    EXPECT_GE(before.size(), 7) << before.join(QLatin1Char('\n')).toStdString();
    child.kill();
    child.waitForFinished(10000);

    const QDeadlineTimer deadline(10000);
    QStringList left = processesIn(folder);
    while (!left.isEmpty() && !deadline.hasExpired()) {
        QThread::msleep(50);
        left = processesIn(folder);
    }
    EXPECT_TRUE(left.isEmpty()) << "outlived their killed test process:\n"
                                << left.join(QLatin1Char('\n')).toStdString();
    for (const QString &process : left)
        ::kill(pid_t(process.section(QLatin1Char(' '), 0, 0).toLongLong()), SIGKILL);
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString started = QDir::temp().filePath(QStringLiteral("session-command-pid"));
    environment.insert(QLatin1String(kPrivateKeyringPidFileVariable), started);
    QProcess session;
    ASSERT_TRUE(startInPrivateKeyring(session, {QStringLiteral("sleep"), QStringLiteral("300")},
                                      environment));
    const QDeadlineTimer deadline(30000);
    while (!QFile::exists(started) && !deadline.hasExpired())
        session.waitForFinished(50);
    ASSERT_TRUE(QFile::exists(started)) << session.readAll().toStdString();
    printf("@peers running\n");
    fflush(stdout);
    QThread::sleep(120);
}

// A test that has its answer finds the demo's line for the request in its
// output, though no event loop ran in between to read the line: a test that
// looked for a refused request's line once failed while the line sat unread.
TEST(TestPeers, TheDemoOutputHoldsARequestsLineOnceItsAnswerCame)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const struct
    {
        QByteArray request;
        QByteArray line;
    } cases[] = {
            {"POST /api/v1/auth/login", "POST /api/v1/auth/login 200"},
            {"GET /api/v1/no-such-route", "GET /api/v1/no-such-route 404"},
    };
    for (const auto &c : cases) {
        const QByteArray body = R"({"pin":"1111","tenantSlug":"velmora-demo"})";
        QTcpSocket socket; // blocking calls only: no event loop runs
        socket.connectToHost(QStringLiteral("127.0.0.1"), demo.port());
        ASSERT_TRUE(socket.waitForConnected(10000));
        socket.write(c.request + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                     + "Content-Type: application/json\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        ASSERT_TRUE(socket.waitForBytesWritten(10000));
        ASSERT_TRUE(socket.waitForReadyRead(10000)) << c.request.constData();
        EXPECT_TRUE(demo.output().contains(c.line)) << demo.output().toStdString();
    }
}

} // namespace

namespace {

constexpr char kExitCodeChildVariable[] = "VELMORA_TEST_EXIT_CODE_CHILD";

// CTest reports a run as skipped only by its exit code: a run whose every case
// skipped ends with the code CTest was told to read as skipped, any other run
// as GoogleTest says, and a run not started by CTest never with it.
TEST(TestRunExitCodes, SkippedOnlyWhenEveryCaseSkipped)
{
    const struct
    {
        const char *children; // what the two child cases do
        bool askedByCtest;
        int exitCode;
    } cases[] = {
            {"skip skip", true, 77}, {"skip skip", false, 0}, {"pass pass", true, 0},
            {"pass skip", true, 0},  {"fail fail", true, 1},  {"fail skip", true, 1},
    };
    for (const auto &c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kExitCodeChildVariable), QLatin1String(c.children));
        QStringList arguments = {QStringLiteral("--gtest_filter=TestRunExitCodesChild.*")};
        if (c.askedByCtest)
            arguments << QStringLiteral("--exit-code-when-all-skipped=77");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        ASSERT_TRUE(child.waitForFinished(60000)) << c.children;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << c.children;
        EXPECT_EQ(child.exitCode(), c.exitCode)
                << c.children << (c.askedByCtest ? ", asked by CTest\n" : "\n")
                << child.readAll().toStdString();
    }
}

// Run by the test above: each case passes, skips or fails as it is told.
void actAsTold(int caseIndex)
{
    const QStringList told = qEnvironmentVariable(kExitCodeChildVariable).split(QLatin1Char(' '));
    if (told.size() != 2)
        GTEST_SKIP() << "runs only as the child of TestRunExitCodes";
    if (told[caseIndex] == QLatin1String("skip"))
        GTEST_SKIP() << "told to skip";
    EXPECT_NE(told[caseIndex], QLatin1String("fail")) << "told to fail";
}

TEST(TestRunExitCodesChild, First)
{
    actAsTold(0);
}

TEST(TestRunExitCodesChild, Second)
{
    actAsTold(1);
}

} // namespace
