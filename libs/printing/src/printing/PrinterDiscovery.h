#pragma once

#include "printing/DiscoveredPrinter.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora::printing {

// Finds printers to choose from: the print service's queues and the USB
// printer devices of this computer, and raw-printing printers (TCP port 9100)
// on the local /24 network; installs a found network printer as a queue of the
// print service. Nothing here fails towards its caller: an empty list or false.
class PrinterDiscovery
{
public:
    // Connects to host:port within the time-out; true when a listener accepted.
    using Connector = std::function<QCoro::Task<bool>(QString host, quint16 port,
                                                      std::chrono::milliseconds timeout)>;

    struct Options
    {
        // Probed, and written into the found printers' targets.
        quint16 probePort = 9100;
        std::chrono::milliseconds connectTimeout{300};
        // The first three numbers of the network to scan ("192.168.1"); none:
        // taken from this computer's addresses (`subnetOf`).
        std::optional<QString> subnet;
        // The kernel's neighbour table, where the hardware addresses come from.
        QString neighbourTablePath = QStringLiteral("/proc/net/arp");
        // An absolute path, so the search path cannot choose the program.
        QString lpadminProgram = QStringLiteral("/usr/sbin/lpadmin");
        // How each probe connects (`tcpConnects` when empty).
        Connector connect;
    };

    static constexpr int kMaxProbesInFlight = 150;
    static constexpr int kLastHost = 254;
    static constexpr quint16 kRawPrintPort = 9100;

    PrinterDiscovery();
    explicit PrinterDiscovery(Options options);

    // The print service's queues in its order, then the USB printer devices.
    static QList<DiscoveredPrinter> systemPrinters();

    // Probes hosts 1 to 254 of the local network, at most 150 at a time, and
    // gives those that accepted a connection, sorted by target text. Each scan
    // keeps its own copy of the options; the object need not outlive it.
    QCoro::Task<QList<DiscoveredPrinter>> scanNetwork() const;

    // Adds (or replaces) the print-service queue `name` printing raw to
    // socket://ipv4:9100, enabled. True when lpadmin ended with exit code 0. A
    // name the print service refuses or an address that is not dotted IPv4
    // gives false before anything runs.
    QCoro::Task<bool> installNetworkPrinter(QString ipv4, QString name) const;

    // The network to scan from the computer's addresses in the platform's
    // order: the first private IPv4 address (10/8, 172.16/12, 192.168/16)
    // gives its first three numbers.
    static std::optional<QString> subnetOf(const QList<QHostAddress> &addresses);
    // The hosts a scan probes: of the first private IPv4 address of the
    // entries (in the platform's order), the hosts of its network by its own
    // netmask, at most the /24 around it, without the network and broadcast
    // addresses; none without such an address. Only the local network is
    // probed: never hosts a wider mask would reach, never a public range.
    static QStringList hostsToScan(const QList<QNetworkAddressEntry> &entries);
    static bool isPrivateIpv4(const QHostAddress &address);
    // IPv4 address -> hardware address ("00:11:22:AA:BB:CC") of the complete
    // entries of a /proc/net/arp-format file; empty when it cannot be read.
    static QHash<QString, QString> readNeighbourTable(const QString &path);
    // Four decimal numbers 0-255 without leading zeros, nothing else.
    static bool isDottedIpv4(const QString &text);

    static QCoro::Task<bool> tcpConnects(QString host, quint16 port,
                                         std::chrono::milliseconds timeout);

private:
    Options m_options;
};

} // namespace velmora::printing
