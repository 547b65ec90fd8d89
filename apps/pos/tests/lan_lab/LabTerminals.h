#pragma once

#include "ChildTempFolder.h"
#include "LanTestNetwork.h"

#include "core/lan/LanSyncServiceInterface.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

// What the lab tests hand to the terminals they start (children of the test
// program, each in its own namespace of the lab) and hear back from them.
namespace lab {

using namespace std::chrono_literals;

// Discovery and election periods, and the stale age, shortened: a silent
// terminal is dropped after 3 to 3.3 s instead of 15 to 20 s. Ten periods of
// silence: a terminal starved by a loaded machine is not taken for gone.
inline constexpr std::chrono::milliseconds kPeriod = 300ms;
inline constexpr std::chrono::milliseconds kStaleAge = 3000ms;
// A wait for what the terminals agree on: many periods, for a loaded machine.
inline constexpr int kAgreeMs = 30000;

inline const char *kDeviceVariable = "VELMORA_LAB_DEVICE";
inline const char *kTenantVariable = "VELMORA_LAB_TENANT";
inline const char *kIntruderVariable = "VELMORA_LAB_INTRUDER";
inline const char *kAddressVariable = "VELMORA_LAB_ADDRESS";
// A terminal as the program runs it (its own services, real ports and
// periods) with this device id; what else it does.
inline const char *kProgramVariable = "VELMORA_LAB_PROGRAM";
inline const char *kSeedOrdersVariable = "VELMORA_LAB_SEED_ORDERS";
inline const char *kReadOrdersVariable = "VELMORA_LAB_READ_ORDERS";
inline const char *kScreenVariable = "VELMORA_LAB_SCREEN";
// A forwarder: "<from> <to>" (LabForwarder's ends).
inline const char *kForwardVariable = "VELMORA_LAB_FORWARD";
// A shop terminal: the program's services signed in to the demo back end
// (VELMORA_SERVER_URL), on the local network with this device id.
inline const char *kShopVariable = "VELMORA_LAB_SHOP";

// The program's periods: announcements every 5 s, a silent peer dropped 15 to
// 20 s after its last; a wait for what these terminals agree on or drop.
inline constexpr int kProgramAgreeMs = 60000;

// An intruder's own invented terminal, announcing a start long before anyone's.
inline const QString kForgedDevice = QStringLiteral("pos-0000000000001");

inline const char *roleWord(velmora::pos::LanRole role)
{
    switch (role) {
    case velmora::pos::LanRole::standalone: return "standalone";
    case velmora::pos::LanRole::master: return "master";
    case velmora::pos::LanRole::slave: return "slave";
    }
    return "unknown";
}

// A line to the test that started this child.
inline void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// Runs the event loop until the test program that started this child is gone
// (it was killed, or it ended without killing this one), at most `limitMs`.
inline void runUntilOrphaned(int limitMs = 120000)
{
    const pid_t parent = getppid();
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (getppid() != parent)
            loop.quit();
    });
    watch.start(100);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// One child in the lab as the test hears it: each "@state" line it prints
// (role, master id, peer ids) replaces the last; of the other "@" lines the
// last of each word is kept.
class LabTerminal
{
public:
    struct State
    {
        QString role; // "standalone", "master", "slave"
        QString master;
        QStringList peers;
    };

    // Not started when there is no host for it.
    LabTerminal(LanTestNetwork &network, const LanTestNetwork::Host *host, QString device,
                const QList<QPair<QString, QString>> &environment)
        : m_device(std::move(device))
        , m_network(&network)
        , m_host(host)
    {
        if (!host)
            return;
        QProcessEnvironment env = m_temp.environment();
        for (const auto &[name, value] : environment)
            env.insert(name, value);
        env.insert(QString::fromLatin1(kAddressVariable), host->address);
        // One home for every start: a restarted terminal finds its store.
        env.insert(QStringLiteral("VELMORA_TEST_HOME"), m_temp.path() + QStringLiteral("/home"));
        m_process.setProcessEnvironment(env);
        // Its log lines too, for a failure's message; the test reads the "@" lines.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { read(); });
        startProcess();
    }

    ~LabTerminal() { kill(); }

    // kill -9: no last word to anyone.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Starts it again after a kill, with the same environment and folder (its
    // store stays); what it says anew replaces what it said before.
    void restart()
    {
        kill();
        m_buffer.clear();
        m_started = false;
        m_last.clear();
        startProcess();
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    // One line to its standard input.
    void tell(const QByteArray &line) { m_process.write(line + '\n'); }

    QString device() const { return m_device; }
    const LanTestNetwork::Host &host() const { return *m_host; }
    bool started() const { return m_started; }
    const State &state() const { return m_state; }
    // Every master this terminal has named since `forgetMasters`.
    const QSet<QString> &mastersNamed() const { return m_masters; }
    void forgetMasters() { m_masters = {m_state.master}; }
    // Every device this terminal has listed among its peers.
    const QSet<QString> &everListed() const { return m_listed; }
    QByteArray output() const { return m_output; }
    // The rest of the last line that began with `word` ("@orders"); none yet: empty.
    QString lastSaid(const QString &word) const { return m_last.value(word); }

    bool agrees(const QString &role, const QString &master) const
    {
        return m_state.role == role && m_state.master == master;
    }
    bool lists(QStringList peers) const
    {
        QStringList heard = m_state.peers;
        heard.sort();
        peers.sort();
        return heard == peers;
    }

private:
    void startProcess()
    {
        m_network->start(m_process, *m_host, QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--gtest_filter=LanLabChild.*")});
    }

    void read()
    {
        m_buffer += m_process.readAll();
        qsizetype end = -1;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(end)).trimmed();
            m_buffer.remove(0, end + 1);
            m_output += line.toUtf8() + '\n';
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.value(0).startsWith(QLatin1Char('@')))
                m_last.insert(words.value(0), line.mid(words.value(0).size() + 1));
            if (words.value(0) == QLatin1String("@started")) {
                m_started = true;
            } else if (words.value(0) == QLatin1String("@state") && words.size() == 4) {
                m_state.role = words.at(1);
                m_state.master = words.at(2);
                m_state.peers = words.at(3) == QLatin1String("-")
                        ? QStringList()
                        : words.at(3).split(QLatin1Char(','));
                m_masters.insert(m_state.master);
                for (const QString &peer : m_state.peers)
                    m_listed.insert(peer);
            }
        }
    }

    const ChildTempFolder m_temp;
    QProcess m_process;
    QString m_device;
    LanTestNetwork *m_network;
    const LanTestNetwork::Host *m_host;
    QByteArray m_buffer;
    QByteArray m_output;
    bool m_started = false;
    State m_state;
    QSet<QString> m_masters;
    QSet<QString> m_listed;
    QHash<QString, QString> m_last;
};

// The lab, or a skip naming why there is none (a failure where a lab is required).
#define VELMORA_REQUIRE_LAB(network) \
    do { \
        if (!(network).isReady()) { \
            if (LanTestNetwork::required()) \
                FAIL() << "VELMORA_REQUIRE_NETNS=1, but " << (network).failure().toStdString(); \
            GTEST_SKIP() << "no lab network here: " << (network).failure().toStdString(); \
        } \
    } while (false)

// The terminals of a test, started one after the other: each has announced
// its start before the next starts, so their order is the order of their starts.
class LabNetworkTest : public ::testing::Test
{
protected:
    void SetUp() override { VELMORA_REQUIRE_LAB(network); }

    LabTerminal &startTerminal(const QString &device,
                               const QString &tenant = QStringLiteral("lab-tenant"))
    {
        return startChild(device, {{kDeviceVariable, device}, {kTenantVariable, tenant}});
    }

    // A terminal running the program's own services, tied to `tenant`;
    // `also` adds what else it does (kSeedOrdersVariable, ...).
    LabTerminal &startProgramTerminal(const QString &device, const QList<const char *> &also = {},
                                      const QString &tenant = QStringLiteral("lab-tenant"))
    {
        QList<QPair<QString, QString>> env{{kProgramVariable, device}, {kTenantVariable, tenant}};
        for (const char *variable : also)
            env.append({QString::fromLatin1(variable), QStringLiteral("1")});
        return startChild(device, env);
    }

    // A host that replays what it hears and announces unsigned, wrongly signed
    // and altered early starts (see the child).
    LabTerminal &startIntruder()
    {
        return startChild(QStringLiteral("intruder"), {{kIntruderVariable, QStringLiteral("1")}});
    }

    static bool waitFor(const std::function<bool()> &condition, int ms = kAgreeMs)
    {
        return QTest::qWaitFor(condition, ms);
    }

    QString said() const
    {
        QString all;
        for (const auto &terminal : m_terminals)
            all += QStringLiteral("--- %1\n").arg(terminal->device())
                    + QString::fromUtf8(terminal->output());
        return all;
    }

    LanTestNetwork network; // the last to go: everything in it goes with it

private:
    LabTerminal &startChild(const QString &device, const QList<QPair<QString, QString>> &env)
    {
        const LanTestNetwork::Host *host = network.addHost();
        m_terminals.push_back(std::make_unique<LabTerminal>(network, host, device, env));
        LabTerminal &terminal = *m_terminals.back();
        if (!host)
            ADD_FAILURE() << network.failure().toStdString();
        else if (!waitFor([&] { return terminal.started(); }))
            ADD_FAILURE() << device.toStdString() << " did not start:\n"
                          << terminal.output().toStdString();
        return terminal;
    }

    std::vector<std::unique_ptr<LabTerminal>> m_terminals;
};

} // namespace lab
