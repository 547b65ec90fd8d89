// Terminals on a private network of namespaces (LanTestNetwork), with the
// real periods (announcements every 5 s, silent peers dropped after 15 s):
// how long a fourth terminal takes from its start to its right role, and how
// long the others take from a kill -9 of the master to agreeing on the next.
// The bare baselines are plain sockets in the same lab, with the same periods:
// a listener's first datagram from the master, and a listener's own 15-s
// silence check. This program is its own terminal and listener, started again
// inside the lab's namespaces.
#include "../BenchPair.h"

#include "LanTestNetwork.h"

#include "core/lan/LanDiscoveryService.h"
#include "core/lan/LanElectionService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace velmora::pos;

namespace {

const QString kTenant = QStringLiteral("bench-tenant");
constexpr int kJoinRounds = 3;
constexpr int kFailoverRounds = 2;
constexpr int kWaitMs = 60000;

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// Until the driver is gone.
int runUntilOrphaned(QCoreApplication &app)
{
    const pid_t parent = getppid();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (getppid() != parent)
            app.quit();
    });
    watch.start(100);
    return app.exec();
}

// A terminal: discovery and election with the real periods, its role said on every change.
int runTerminal(QCoreApplication &app, const QString &device)
{
    LanDiscoveryService discovery(nullptr);
    discovery.setKey(LanKey::fromTenantId(kTenant));
    LanElectionService election(discovery);
    discovery.start(device);
    if (!discovery.isRunning())
        qFatal("discovery did not start");
    election.start();
    const auto report = [&] {
        const char *role = election.role() == LanRole::master ? "master"
                : election.role() == LanRole::slave           ? "slave"
                                                              : "standalone";
        say("@state " + QByteArray(role) + ' '
            + election.masterDeviceId().value_or(QString()).toUtf8());
    };
    QObject::connect(&election, &LanElectionService::roleChanged, report);
    say("@started");
    report();
    return runUntilOrphaned(app);
}

// The bare listener: says the first datagram of each device, and a device
// silent for more than 15 s at a check every 5 s.
int runListener(QCoreApplication &app)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 19101,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        qFatal("listener not bound");
    QHash<QString, qint64> lastHeard;
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        while (socket.hasPendingDatagrams()) {
            const QString device = QJsonDocument::fromJson(socket.receiveDatagram().data())
                                           .object()
                                           .value(QStringLiteral("deviceId"))
                                           .toString();
            if (device.isEmpty())
                continue;
            if (!lastHeard.contains(device))
                say("@heard " + device.toUtf8());
            lastHeard.insert(device, QDateTime::currentMSecsSinceEpoch());
        }
    });
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (auto it = lastHeard.begin(); it != lastHeard.end();) {
            if (now - it.value() > 15000) {
                say("@silent " + it.key().toUtf8());
                it = lastHeard.erase(it);
            } else {
                ++it;
            }
        }
    });
    check.start(5000);
    say("@started");
    return runUntilOrphaned(app);
}

// A child in the lab, read line by line.
class LabChild
{
public:
    LabChild(LanTestNetwork &lab, const QStringList &arguments)
    {
        const LanTestNetwork::Host *host = lab.addHost();
        if (!host)
            qFatal("no host: %s", qPrintable(lab.failure()));
        m_process.setStandardErrorFile(QProcess::nullDevice()); // their log lines
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_said += m_process.readAllStandardOutput(); });
        lab.start(m_process, *host, QCoreApplication::applicationFilePath(), arguments);
        if (!waitFor("@started"))
            qFatal("a child did not start");
        started.start();
    }
    ~LabChild() { kill(); }

    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Whether `line` is the last line starting with its first word that the child said.
    bool lastSays(const QByteArray &line) const
    {
        const QByteArray word = line.split(' ').value(0);
        QByteArray last;
        for (const QByteArray &said : m_said.split('\n'))
            if (said.startsWith(word))
                last = said.trimmed();
        return last == line;
    }
    bool said(const QByteArray &line) const { return m_said.split('\n').contains(line); }
    bool waitFor(const QByteArray &line)
    {
        return waitUntil([&] { return said(line); });
    }

    static bool waitUntil(const std::function<bool()> &condition)
    {
        QDeadlineTimer deadline(kWaitMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    QElapsedTimer started;

private:
    QProcess m_process;
    QByteArray m_said;
};

QStringList terminal(const QString &device)
{
    return {QStringLiteral("--terminal"), device};
}

int drive()
{
    LanTestNetwork lab;
    if (!lab.isReady()) {
        std::fprintf(stderr, "no lab network here: %s\n", qPrintable(lab.failure()));
        return 1;
    }

    // A fourth terminal joining three that agree: from its start to "slave of the oldest".
    std::vector<double> joins;
    std::vector<double> bareJoins;
    {
        const QString master = QStringLiteral("pos-bench-a");
        std::vector<std::unique_ptr<LabChild>> three;
        for (const QString &device :
             {master, QStringLiteral("pos-bench-b"), QStringLiteral("pos-bench-c")})
            three.push_back(std::make_unique<LabChild>(lab, terminal(device)));
        if (!LabChild::waitUntil([&] {
                return three[1]->lastSays("@state slave " + master.toUtf8())
                        && three[2]->lastSays("@state slave " + master.toUtf8());
            }))
            qFatal("the three terminals did not agree");
        const BenchPair::Samples samples = BenchPair::alternate(
                kJoinRounds,
                [&, round = 0]() mutable {
                    LabChild fourth(lab, terminal(QStringLiteral("pos-bench-d%1").arg(++round)));
                    if (!fourth.waitFor("@state slave " + master.toUtf8()))
                        qFatal("the fourth terminal found no master");
                    return BenchPair::millisecondsOf(fourth.started);
                },
                [&] {
                    LabChild listener(lab, {QStringLiteral("--listener")});
                    if (!listener.waitFor("@heard " + master.toUtf8()))
                        qFatal("the listener heard no master");
                    return BenchPair::millisecondsOf(listener.started);
                });
        joins = samples.project;
        bareJoins = samples.bare;
    }
    BenchPair::report(QStringLiteral("lan: fourth terminal to its role"), QStringLiteral("ms"),
                      BenchPair::median(joins), BenchPair::median(bareJoins),
                      QStringLiteral("goal 5500 ms (one period + 0.5 s)"));

    // A kill -9 of the master: until both others name the next one (and the
    // bare listener's own silence check names the dead one).
    std::vector<double> failovers;
    std::vector<double> bareFailovers;
    for (int round = 1; round <= kFailoverRounds; ++round) {
        const QString master = QStringLiteral("pos-bench-m%1").arg(round);
        const QString next = QStringLiteral("pos-bench-n%1").arg(round);
        auto dying = std::make_unique<LabChild>(lab, terminal(master));
        LabChild second(lab, terminal(next));
        LabChild third(lab, terminal(QStringLiteral("pos-bench-o%1").arg(round)));
        LabChild listener(lab, {QStringLiteral("--listener")});
        if (!LabChild::waitUntil([&] {
                return second.lastSays("@state slave " + master.toUtf8())
                        && third.lastSays("@state slave " + master.toUtf8())
                        && listener.said("@heard " + master.toUtf8());
            }))
            qFatal("the terminals did not agree before the kill");
        QElapsedTimer sinceKill;
        dying->kill();
        sinceKill.start();
        double agreed = 0;
        double bare = 0;
        if (!LabChild::waitUntil([&] {
                if (bare == 0 && listener.said("@silent " + master.toUtf8()))
                    bare = BenchPair::millisecondsOf(sinceKill);
                if (agreed == 0 && second.lastSays("@state master " + next.toUtf8())
                    && third.lastSays("@state slave " + next.toUtf8()))
                    agreed = BenchPair::millisecondsOf(sinceKill);
                return bare > 0 && agreed > 0;
            }))
            qFatal("no agreement after the kill");
        failovers.push_back(agreed);
        bareFailovers.push_back(bare);
    }
    BenchPair::report(QStringLiteral("lan: kill -9 of the master to agreement"),
                      QStringLiteral("ms"), BenchPair::median(failovers),
                      BenchPair::median(bareFailovers),
                      QStringLiteral("goal 20500 ms (15-20 s + 0.5 s)"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--terminal"))
        return runTerminal(app, arguments.value(2));
    if (arguments.value(1) == QLatin1String("--listener"))
        return runListener(app);
    return drive();
}
