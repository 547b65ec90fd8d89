/*
 * Drives one long-lived shell, started in its own user and network namespace, by writing commands
 * to its input and reading the replies. The constructor starts the shell and builds the bridge;
 * run() is the single channel for later commands, so they go one after another and share the
 * shell's environment. makeHost() starts a process that holds a new network namespace, and the
 * addHost functions wire it up and store it. Programs are not started through the shell: start()
 * and startKeepingUser() enter a holder's namespaces by its process id. An error stored in
 * m_failure makes isReady() false, and makeHost() then refuses further hosts.
 */
#include "LanTestNetwork.h"
#include "TestPeer.h"

#include <QDeadlineTimer>

#include <unistd.h>

namespace {

constexpr char kDoneMarker[] = "@lab-done ";
constexpr int kCommandMs = 15000;

} // namespace

LanTestNetwork::LanTestNetwork()
{
    m_lab.setProcessChannelMode(QProcess::MergedChannels);
    // Has to come before start(), since the modifier it installs runs in the child as that is
    // started.
    stopWithTestProcess(m_lab, SIGKILL);
    // The lab's shell runs as root of its own user namespace, with a network
    // namespace of its own; it reads the commands below from this object.
    m_lab.start(QStringLiteral("unshare"),
                {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                 QStringLiteral("--net"), QStringLiteral("sh"), QStringLiteral("-s")});
    if (!m_lab.waitForStarted(kCommandMs)) {
        m_failure = QStringLiteral("no lab process (unshare): ") + m_lab.errorString();
        return;
    }
    QByteArray output;
    // The && chain stops at the first step that fails, so the output ends with that step's
    // message. The exported PATH stays in force for later commands, as ip is often in an sbin
    // folder that an ordinary user's PATH lacks.
    if (!run(QStringLiteral("export PATH=\"$PATH:/usr/sbin:/sbin\""
                            " && ip link set lo up && ip link add br0 type bridge"
                            " && ip link set br0 up"),
             &output))
        m_failure = QStringLiteral("no network namespace with a bridge could be made: ")
                + QString::fromUtf8(output.trimmed());
}

LanTestNetwork::~LanTestNetwork()
{
    if (m_lab.state() == QProcess::NotRunning)
        return;
    // The shell ends at the end of its input; the hosts' holders die with it.
    m_lab.closeWriteChannel();
    if (!m_lab.waitForFinished(5000)) {
        m_lab.kill();
        m_lab.waitForFinished(5000);
    }
}

bool LanTestNetwork::required()
{
    return qEnvironmentVariable("VELMORA_REQUIRE_NETNS") == QLatin1String("1");
}

// The command is followed by an echo of a marker line with its exit status, which shows where its
// output ends: a reply of "no device\n@lab-done 1\n" gives the output "no device\n" and false.
// Blocks for up to kCommandMs, and must not be given a command that prints the marker itself.
bool LanTestNetwork::run(const QString &command, QByteArray *output)
{
    if (m_lab.state() != QProcess::Running) {
        if (output)
            *output = m_lab.readAll();
        return false;
    }
    // Braces rather than parentheses keep the command in the shell itself, so variables it exports
    // last. The newline before the closing brace ends the command, so callers need no semicolon.
    // Both values go in with one arg() call, so a "%2" inside the command is left as it is.
    m_lab.write(QStringLiteral("{ %1\n} 2>&1; echo \"%2$?\"\n")
                        .arg(command, QLatin1String(kDoneMarker))
                        .toUtf8());
    QByteArray said;
    const QDeadlineTimer deadline(kCommandMs);
    qsizetype marker = -1;
    // The marker alone is not enough: after "@lab-done 1" more digits may follow, as in 127, so
    // the loop waits for the newline too.
    while ((marker = said.indexOf(kDoneMarker)) < 0 || !said.mid(marker).contains('\n')) {
        if (deadline.hasExpired() || m_lab.state() != QProcess::Running)
            break;
        if (m_lab.waitForReadyRead(int(deadline.remainingTime())))
            said += m_lab.readAll();
    }
    said += m_lab.readAll();
    marker = said.indexOf(kDoneMarker);
    if (output)
        *output = marker < 0 ? said : said.left(marker);
    // Without a marker the command ran out of time or the shell ended, and the status is unknown.
    if (marker < 0)
        return false;
    // sizeof counts the terminating zero, so 11 - 1 skips the ten characters of the marker and
    // leaves the status digits.
    const QByteArray status =
            said.mid(marker + qsizetype(sizeof(kDoneMarker)) - 1).split('\n').value(0).trimmed();
    return status == "0";
}

const LanTestNetwork::Host *LanTestNetwork::addHost()
{
    // Secluded hosts count too: after one of them, the next host gets 10.77.0.2. The result
    // matches the number makeHost() gives, as both use the size of m_hosts plus one.
    return addHost(QStringLiteral("10.77.0.%1").arg(m_hosts.size() + 1), 24);
}

const LanTestNetwork::Host *LanTestNetwork::addHost(const QString &address, int prefixLength)
{
    auto host = makeHost();
    if (!host)
        return nullptr;
    host->address = address;
    host->port = QStringLiteral("vh%1").arg(host->number);
    QByteArray output;
    // For host 3 this makes the pair vh3 and eth0. eth0 is created directly in the holder's
    // namespace, so every host can use the same name, while vh3 stays in the lab and joins br0.
    // The route comes last because it needs the interface up.
    const QString setUp =
            QStringLiteral("ip link add %1 type veth peer name eth0 netns %2"
                           " && ip link set %1 master br0 up"
                           " && nsenter -t %2 -n sh -c 'ip link set lo up && ip link set eth0 up"
                           " && ip addr add %3/%4 dev eth0 && ip route add default dev eth0'")
                    .arg(host->port, QString::number(host->holder), host->address,
                         QString::number(prefixLength));
    if (!run(setUp, &output)) {
        m_failure = QStringLiteral("host %1 not wired: ").arg(host->number)
                + QString::fromUtf8(output.trimmed());
        return nullptr;
    }
    m_hosts.push_back(std::move(host));
    // The pointer stays valid while more hosts are added, because the vector moves only the
    // unique_ptrs; this object keeps ownership.
    return m_hosts.back().get();
}

const LanTestNetwork::Host *LanTestNetwork::addSecludedHost()
{
    // The address and port of this host stay empty, so it is not one for attach(), detach() or
    // hardwareAddress().
    auto host = makeHost();
    if (!host)
        return nullptr;
    QByteArray output;
    if (!run(QStringLiteral("nsenter -t %1 -n ip link set lo up").arg(host->holder), &output)) {
        m_failure = QStringLiteral("host %1 has no loopback: ").arg(host->number)
                + QString::fromUtf8(output.trimmed());
        return nullptr;
    }
    m_hosts.push_back(std::move(host));
    return m_hosts.back().get();
}

std::unique_ptr<LanTestNetwork::Host> LanTestNetwork::makeHost()
{
    if (!isReady())
        return nullptr;
    auto host = std::make_unique<Host>();
    host->number = int(m_hosts.size()) + 1;

    // The holder keeps the host's namespace; killed when the lab's shell ends.
    // It has unshared once its namespace differs from the lab's.
    QByteArray output;
    // setpriv, unshare and sleep replace one another in a single process, so $! remains the
    // holder's id. The redirections keep it off the shell's command input and reply pipe. Without
    // the wait loop, the wiring could reach the lab's own namespace instead of the host's. If the
    // holder has died, the last test fails and so does run().
    if (!run(QStringLiteral("setpriv --pdeathsig KILL unshare --net sleep infinity"
                            " >/dev/null 2>&1 </dev/null & p=$!\n"
                            "while [ -e /proc/$p ] && [ \"$(readlink /proc/$p/ns/net)\" ="
                            " \"$(readlink /proc/$$/ns/net)\" ]; do sleep 0.01; done\n"
                            "[ -e /proc/$p ] && echo \"@holder $p\""),
             &output)) {
        m_failure = QStringLiteral("no namespace for a host: ") + QString::fromUtf8(output);
        return nullptr;
    }
    const qsizetype at = output.indexOf("@holder ");
    // "@holder " has 8 characters, so "@holder 4711\n" gives 4711. No process namespace is made,
    // so the id also holds for nsenter run by the test process.
    host->holder = output.mid(at + 8).split('\n').value(0).trimmed().toLongLong();
    return host;
}

void LanTestNetwork::start(QProcess &process, const Host &host, const QString &program,
                           const QStringList &arguments) const
{
    // nsenter execs the program (no fork): killing the child kills the program.
    process.start(QStringLiteral("nsenter"),
                  QStringList{QStringLiteral("--target"), QString::number(host.holder),
                              QStringLiteral("--user"), QStringLiteral("--net"),
                              QStringLiteral("--preserve-credentials"), QStringLiteral("--"),
                              program}
                          + arguments);
}

void LanTestNetwork::startKeepingUser(QProcess &process, const Host &host, const QString &program,
                                      const QStringList &arguments) const
{
    process.start(QStringLiteral("nsenter"),
                  QStringList{QStringLiteral("--target"), QString::number(host.holder),
                              QStringLiteral("--net"), QStringLiteral("--"), program}
                          + arguments);
}

bool LanTestNetwork::canStartKeepingUser()
{
    // The machine's root is privileged over every user namespace.
    return ::geteuid() == 0;
}

QString LanTestNetwork::hardwareAddress(const Host &host)
{
    QByteArray output;
    if (!run(QStringLiteral("nsenter -t %1 -n ip -o link show eth0").arg(host.holder), &output))
        return {};
    // The address is the word after "link/ether": "link/ether 0a:1b:2c:3d:4e:5f brd ..." gives
    // "0A:1B:2C:3D:4E:5F".
    const QList<QByteArray> words = output.simplified().split(' ');
    const qsizetype at = words.indexOf("link/ether");
    if (at < 0)
        return {};
    // The hex digits of a MAC address, raised (a-f only; this library links
    // no program code).
    QByteArray address = words.value(at + 1);
    for (char &c : address)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return QString::fromLatin1(address);
}

bool LanTestNetwork::detach(const Host &host)
{
    // The veth pair itself stays, so the host keeps its address and route for a later attach().
    return run(QStringLiteral("ip link set %1 nomaster").arg(host.port));
}

bool LanTestNetwork::attach(const Host &host)
{
    return run(QStringLiteral("ip link set %1 master br0").arg(host.port));
}
