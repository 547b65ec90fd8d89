#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A private local network for tests of programs that find each other by
// broadcast: a lab process in a user and network namespace of its own (no root
// needed where the kernel allows unprivileged namespaces) holding a bridge,
// and one network namespace per host on a veth pair to that bridge, with an
// address in 10.77.0.0/24 and a default route through the veth (without one
// the limited broadcast 255.255.255.255 has no route). Nothing it sends can
// leave the lab.
//
// The programs on a host are children of the test process, started inside the
// host's namespaces. Everything ends with the lab: the lab is a shell reading
// its commands from this object, so it ends when this object goes or the test
// process dies (its input closes), and each host's namespace is held by a
// process killed when the lab ends.
class LanTestNetwork
{
public:
    struct Host
    {
        int number = 0;    // 1, 2, ... in the order added
        qint64 holder = 0; // the process holding the host's namespace
        QString address;   // "10.77.0.<number>"
        QString port;      // the bridge's end of the host's veth
    };

    LanTestNetwork();
    ~LanTestNetwork();
    LanTestNetwork(const LanTestNetwork &) = delete;
    LanTestNetwork &operator=(const LanTestNetwork &) = delete;

    // Whether the lab and its bridge stand; if not, `failure` says why.
    bool isReady() const { return m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    // Whether a lab is required here (VELMORA_REQUIRE_NETNS=1): a test that
    // cannot make one then fails instead of skipping.
    static bool required();

    // A new host on the bridge; none (and `failure` set) when it could not be made.
    const Host *addHost();
    // A new host at `address` in a network of `prefixLength` bits ("10.77.0.20",
    // 24), for tests that need given addresses or masks; any range may be used,
    // since nothing leaves the lab. None (and `failure` set) when it could not
    // be made.
    const Host *addHost(const QString &address, int prefixLength);
    // A host off the bridge, with nothing but its loopback (no address, no
    // port): a place of its own for a server the hosts reach only through
    // forwarders (LabForwarder). None (and `failure` set) when it could not be made.
    const Host *addSecludedHost();
    // Starts `program` inside the host's namespaces as a child of this process.
    void start(QProcess &process, const Host &host, const QString &program,
               const QStringList &arguments) const;
    // Starts `program` inside the host's network namespace only, as the
    // machine's user this process is, so that it may use the machine's users
    // (a print service runs its device programs as "lp", who has no place in
    // the lab's user namespace). Only a process privileged over the lab's user
    // namespace may enter that way: `canStartKeepingUser`.
    void startKeepingUser(QProcess &process, const Host &host, const QString &program,
                          const QStringList &arguments) const;
    static bool canStartKeepingUser();

    // The hardware address of the host's interface ("0A:1B:..."), none when it
    // cannot be read.
    QString hardwareAddress(const Host &host);

    // Takes the host's veth off the bridge (a split network), and puts it back.
    bool detach(const Host &host);
    bool attach(const Host &host);

    // A shell command run inside the lab; its output, or none on failure.
    bool run(const QString &command, QByteArray *output = nullptr);

private:
    std::unique_ptr<Host> makeHost();

    QProcess m_lab;
    QString m_failure;
    std::vector<std::unique_ptr<Host>> m_hosts;
};
