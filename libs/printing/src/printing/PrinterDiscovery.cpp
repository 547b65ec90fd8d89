/*
 * Lists printers from three sources, local queues, USB devices and a TCP probe of the local
 * network, and can turn a network address into a print queue through lpadmin. A scan picks its
 * hosts, starts one coroutine per host, waits for them all, then adds hardware addresses from the
 * neighbour table and sorts. The probes share one ScanState, which limits how many connect at once
 * and collects the hits. The work runs in free coroutines that hold their own copies of the
 * options, so a PrinterDiscovery may go away while a task is still running.
 */
#include "PrinterDiscovery.h"

#include "platform/i18n/LanguageCase.h"
#include "printing/CupsPrinterState.h"
#include "printing/NativePrinter.h"
#include "printing/UsbRawPrinter.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace velmora::platform;

namespace velmora::printing {

Q_LOGGING_CATEGORY(lcDiscovery, "velmora.printer.discovery")

using namespace std::chrono_literals;

namespace {

// How often a probe waiting for a free slot looks again.
constexpr auto kSlotPoll = 5ms;
// lpadmin only talks to the local print service; one that hangs is given up.
constexpr auto kLpadminTimeout = 30s;

const QString kNetworkLabel = QStringLiteral("Şəbəkə: ");

// One per scan, held by each probe through a shared_ptr. The counter is a plain int because the
// probes take turns on one event loop and only switch at a co_await.
struct ScanState
{
    int inFlight = 0;
    struct Found
    {
        QString address;
        DiscoveredPrinter printer;
    };
    // Filled in the order the connections succeed, which can differ from scan to scan; scan()
    // sorts the result afterwards.
    QList<Found> found;
};

// Counts a probe out however it ends.
struct InFlightSlot
{
    // Refers into the ScanState, which the probe's own shared_ptr keeps alive: the coroutine's
    // locals are destroyed before its parameters.
    int &inFlight;
    ~InFlightSlot() { --inFlight; }
};

// Everything is taken by value, because a reference to the caller's loop variable or options could
// dangle once the coroutine has suspended.
QCoro::Task<> probe(std::shared_ptr<ScanState> state, QString address, quint16 port,
                    std::chrono::milliseconds timeout, PrinterDiscovery::Connector connect)
{
    while (state->inFlight >= PrinterDiscovery::kMaxProbesInFlight)
        co_await QCoro::sleepFor(kSlotPoll);
    // Nothing suspends between the loop's last look and this increment, so two probes cannot take
    // the same free slot.
    ++state->inFlight;
    InFlightSlot slot{state->inFlight};
    if (co_await connect(address, port, timeout)) {
        const QString target = QStringLiteral("network:%1:%2").arg(address).arg(port);
        state->found.append(
                {address, {QStringLiteral("network"), target, kNetworkLabel + address}});
    }
}

QCoro::Task<QList<DiscoveredPrinter>> scan(PrinterDiscovery::Options options)
{
    QStringList hosts;
    if (options.subnet) {
        for (int host = 1; host <= PrinterDiscovery::kLastHost; ++host)
            hosts.append(QStringLiteral("%1.%2").arg(*options.subnet).arg(host));
    } else {
        QList<QNetworkAddressEntry> entries;
        const auto interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &interface : interfaces) {
            // Interfaces that are down are left out, so an address of an unplugged network does
            // not decide what is scanned. The loopback address may get in here; hostsToScan()
            // passes over it as not private.
            if (interface.flags().testFlag(QNetworkInterface::IsUp))
                entries.append(interface.addressEntries());
        }
        hosts = PrinterDiscovery::hostsToScan(entries);
    }
    if (hosts.isEmpty()) {
        qCInfo(lcDiscovery) << "no private IPv4 address; nothing to scan";
        co_return QList<DiscoveredPrinter>{};
    }
    const PrinterDiscovery::Connector connect = options.connect
            ? options.connect
            : PrinterDiscovery::Connector(&PrinterDiscovery::tcpConnects);

    // Every probe starts at once and waits for its slot itself, so the first
    // ones connect right away and the rest as slots come free.
    auto state = std::make_shared<ScanState>();
    std::vector<QCoro::Task<>> probes;
    probes.reserve(hosts.size());
    for (const QString &host : std::as_const(hosts))
        probes.push_back(probe(state, host, options.probePort, options.connectTimeout, connect));
    // All probes must have ended before the hits are read. The waits overlap, so silent hosts do
    // not add up: 254 of them at 150 slots and 300 ms take about two rounds, some 600 ms, not 76
    // seconds.
    for (QCoro::Task<> &p : probes)
        co_await p;

    // Read after the probes, because connecting to a neighbour is what makes the kernel resolve
    // its hardware address and fill in the entry.
    const QHash<QString, QString> hardware =
            PrinterDiscovery::readNeighbourTable(options.neighbourTablePath);
    QList<DiscoveredPrinter> printers;
    for (const ScanState::Found &found : std::as_const(state->found)) {
        DiscoveredPrinter printer = found.printer;
        const QString hardwareAddress = hardware.value(found.address);
        if (!hardwareAddress.isEmpty())
            printer.label += QStringLiteral(" · ") + hardwareAddress;
        printers.append(printer);
    }
    // Sorted as text, not by number: …10 comes before …2.
    std::sort(printers.begin(), printers.end(),
              [](const DiscoveredPrinter &a, const DiscoveredPrinter &b) {
                  return a.target < b.target;
              });
    co_return printers;
}

QCoro::Task<bool> runLpadmin(QString program, QStringList arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    // Wakes the wait when the program ends or cannot start (then there is no
    // "finished"), else after the time-out. QProcess's own state and start
    // signals carry a private argument that signal awaiting cannot take.
    QTimer wake;
    // Single shot, and declared after the process so that it is destroyed first. Its connections
    // go with it, and a signal sent while the process is torn down cannot reach a lambda that
    // refers to it.
    wake.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &wake, [&wake] { wake.start(0); });
    // Only a failed start needs this. A crash also ends in "finished", which the connection above
    // handles.
    QObject::connect(&process, &QProcess::errorOccurred, &wake,
                     [&wake](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             wake.start(0);
                     });
    // Set before the start, so that the zero interval from an early failure is not overwritten by
    // the long one.
    wake.start(kLpadminTimeout);
    process.start(program, arguments);
    if (process.state() != QProcess::NotRunning)
        co_await wake;
    if (process.state() != QProcess::NotRunning) {
        qCWarning(lcDiscovery) << "lpadmin did not finish; stopped";
        process.kill(); // reaped when the process object goes
        co_return false;
    }
    // Checked before exit status and exit code, which say something only about a program that has
    // run.
    if (process.error() == QProcess::FailedToStart) {
        qCWarning(lcDiscovery) << "lpadmin not started:" << program << process.errorString();
        co_return false;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        qCWarning(lcDiscovery) << "lpadmin crashed";
        co_return false;
    }
    if (process.exitCode() != 0) {
        qCWarning(lcDiscovery).noquote()
                << "lpadmin failed, exit code" << process.exitCode()
                << QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        co_return false;
    }
    co_return true;
}

} // namespace

PrinterDiscovery::PrinterDiscovery() = default;

PrinterDiscovery::PrinterDiscovery(Options options)
    : m_options(std::move(options))
{
}

QList<DiscoveredPrinter> PrinterDiscovery::systemPrinters()
{
    // Each target is the kind, a colon and the queue name or device path, so the kind can be read
    // back from the target's beginning.
    QList<DiscoveredPrinter> printers;
    const QStringList queues = NativePrinter::listSystemPrinters();
    for (const QString &queue : queues)
        printers.append({QStringLiteral("system"), QStringLiteral("system:") + queue, queue});
    const QList<DriverlessUsbPrinter> devices = UsbRawPrinter::list();
    for (const DriverlessUsbPrinter &device : devices)
        printers.append(
                {QStringLiteral("usbraw"), QStringLiteral("usbraw:") + device.path, device.label});
    return printers;
}

QCoro::Task<QList<DiscoveredPrinter>> PrinterDiscovery::scanNetwork() const
{
    return scan(m_options);
}

QCoro::Task<bool> PrinterDiscovery::installNetworkPrinter(QString ipv4, QString name) const
{
    // Taken before the first suspension: the object need not outlive the call.
    const QString program = m_options.lpadminProgram;
    if (!isDottedIpv4(ipv4)) {
        qCWarning(lcDiscovery) << "network printer not installed: not an IPv4 address" << ipv4;
        co_return false;
    }
    if (!isCupsQueueName(name)) {
        qCWarning(lcDiscovery)
                << "network printer not installed: the print service refuses the name" << name;
        co_return false;
    }
    // Every value is its own argument: no shell reads the name or the address.
    co_return co_await runLpadmin(program,
                                  {QStringLiteral("-p"), name, QStringLiteral("-E"),
                                   QStringLiteral("-v"),
                                   QStringLiteral("socket://%1:%2").arg(ipv4).arg(kRawPrintPort),
                                   QStringLiteral("-m"), QStringLiteral("raw")});
}

bool PrinterDiscovery::isPrivateIpv4(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    const quint32 value = address.toIPv4Address();
    return (value >> 24) == 10 || (value >> 20) == ((172u << 4) | 1u)
            || (value >> 16) == ((192u << 8) | 168u);
}

std::optional<QString> PrinterDiscovery::subnetOf(const QList<QHostAddress> &addresses)
{
    for (const QHostAddress &address : addresses) {
        if (isPrivateIpv4(address))
            return address.toString().section(QLatin1Char('.'), 0, 2);
    }
    return std::nullopt;
}

QStringList PrinterDiscovery::hostsToScan(const QList<QNetworkAddressEntry> &entries)
{
    // The first private entry decides alone; later ones are not looked at, even when it yields no
    // hosts.
    for (const QNetworkAddressEntry &entry : entries) {
        if (!isPrivateIpv4(entry.ip()))
            continue;
        // A wider network is narrowed to the /24 around the address; /31 and
        // /32 have no hosts to find.
        const int prefix = std::max(entry.prefixLength(), 24);
        if (prefix > 30)
            return {};
        const quint32 mask = ~quint32(0) << (32 - prefix);
        const quint32 network = entry.ip().toIPv4Address() & mask;
        const quint32 broadcast = network | ~mask;
        QStringList hosts;
        for (quint32 host = network + 1; host < broadcast; ++host)
            hosts.append(QHostAddress(host).toString());
        return hosts;
    }
    return {};
}

QHash<QString, QString> PrinterDiscovery::readNeighbourTable(const QString &path)
{
    // Columns: IP address, HW type, Flags, HW address, Mask, Device; one
    // heading line first.
    QHash<QString, QString> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCInfo(lcDiscovery) << "neighbour table not read:" << path << file.errorString();
        return table;
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression hardwarePattern(QRegularExpression::anchoredPattern(
            QStringLiteral("[0-9a-fA-F]{2}([:-][0-9a-fA-F]{2}){5}")));
    // Read in one go: files under /proc report a size of 0, so a loop asking for the end of the
    // file could stop before the first line.
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList columns = lines[i].split(blanks, Qt::SkipEmptyParts);
        if (columns.size() < 4 || !isDottedIpv4(columns[0]))
            continue;
        bool flagsRead = false;
        // The column reads like "0x2", hence base 16. A text that is no number leaves flagsRead
        // false, and the row is skipped.
        const uint flags = columns[2].toUInt(&flagsRead, 16);
        QString hardware = upperAscii(columns[3]).replace(QLatin1Char('-'), QLatin1Char(':'));
        // An incomplete entry (no answer yet) has flags 0 and a zero address.
        if (!flagsRead || flags == 0 || !hardwarePattern.match(hardware).hasMatch()
            || hardware == QLatin1String("00:00:00:00:00:00"))
            continue;
        // The key is the address as written, which matches the text the scan made for the same
        // host. If an address occurs twice, on two devices for example, the later row stays.
        table.insert(columns[0], hardware);
    }
    return table;
}

bool PrinterDiscovery::isDottedIpv4(const QString &text)
{
    // Anchored as a whole: "$" alone would let a trailing line feed through.
    static const QRegularExpression dotted(QRegularExpression::anchoredPattern(
            QStringLiteral("(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\."
                           "(0|[1-9][0-9]{0,2})")));
    const QRegularExpressionMatch match = dotted.match(text);
    if (!match.hasMatch())
        return false;
    for (int part = 1; part <= 4; ++part) {
        if (match.captured(part).toInt() > 255)
            return false;
    }
    return true;
}

QCoro::Task<bool> PrinterDiscovery::tcpConnects(QString host, quint16 port,
                                                std::chrono::milliseconds timeout)
{
    QTcpSocket socket;
    // The host has to be a numeric address; no name is looked up on this path.
    socket.connectToHost(QHostAddress(host), port);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // One attempt can pass through several states, and each change wakes the wait. The deadline is
    // fixed once and only the remaining time is passed on, so the changes cannot stretch the
    // time-out. A refused connection returns to the unconnected state and ends the loop early.
    while (socket.state() != QAbstractSocket::ConnectedState
           && socket.state() != QAbstractSocket::UnconnectedState) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            break;
        if (!co_await qCoro(&socket, &QAbstractSocket::stateChanged, left))
            break;
    }
    // Read before abort(), which resets the state. The connection is dropped without a byte
    // written, so a probe prints nothing.
    const bool opened = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    co_return opened;
}

} // namespace velmora::printing
