// The routing screen's network scan (PrinterDiscovery::scanNetwork: every host
// of the /24, at most 150 at a time, 300 ms each) on a private network of
// namespaces (LanTestNetwork) with printers at .20 and .30 and a silent host
// at .40, beside a bare scan of the same hosts: plain non-blocking sockets
// under poll(), as many at a time and as long each. This program is its own
// printers and scanning terminal, started again inside the lab's namespaces.
#include "../BenchPair.h"

#include "LanTestNetwork.h"

#include "printing/PrinterDiscovery.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora::printing;

namespace {

constexpr int kRounds = 7;
// Only the bare scan is given this value; scanNetwork is called without arguments, so the pair is
// fair only while its own time per host is the same.
constexpr int kTimeoutMs = 300;
const QString kScannerAddress = QStringLiteral("10.77.0.10");
// Both the hosts that drive() starts as printers and the count that each scan is checked against.
const QStringList kPrinters = {QStringLiteral("10.77.0.20"), QStringLiteral("10.77.0.30")};

// A printer on port 9100 that takes connections and closes them, until the driver is gone.
int runPrinter(QCoreApplication &app)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::AnyIPv4, PrinterDiscovery::kRawPrintPort))
        qFatal("the printer did not listen: %s", qPrintable(server.errorString()));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // Connected before the disconnect below, which can finish at once; deleteLater because
            // the socket is still in use while it emits the signal.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
        }
    });
    // When the parent process ends, the system gives this one a new parent. The timer compares the
    // ids every 100 ms, so a printer does not outlive its parent for long.
    const pid_t parent = getppid();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (getppid() != parent)
            app.quit();
    });
    watch.start(100);
    // Printed only once the server listens, since drive() waits for this word. Without the flush
    // it would stay in the buffer of the pipe.
    std::printf("@started\n");
    std::fflush(stdout);
    return app.exec();
}

// The bare scan: `inFlight` non-blocking connects at a time, each given
// `timeoutMs`; the number of hosts that accepted.
int bareScan(const QStringList &hosts, quint16 port, int inFlight, int timeoutMs)
{
    struct Probe
    {
        int fd;
        QDeadlineTimer deadline;
    };
    std::vector<Probe> open;
    qsizetype next = 0;
    int found = 0;
    while (next < hosts.size() || !open.empty()) {
        while (int(open.size()) < inFlight && next < hosts.size()) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            ::inet_pton(AF_INET, hosts.at(next++).toLatin1().constData(), &address.sin_addr);
            // A non-blocking connect may succeed at once; otherwise EINPROGRESS means it is under
            // way, and only then does the probe take a place, with its own deadline.
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                ++found;
                ::close(fd);
            } else if (errno == EINPROGRESS) {
                open.push_back({fd, QDeadlineTimer(timeoutMs)});
            } else {
                ::close(fd);
            }
        }
        std::vector<pollfd> polled;
        // The wait is cut to the nearest deadline: with 300, 120 and 40 ms left, poll returns
        // after 40 ms at the latest, so an expired probe frees its place promptly.
        qint64 wait = timeoutMs;
        for (const Probe &probe : open) {
            // Pushed in the order of `open`, so index i means the same probe in both lists. A
            // finished connect shows as writable.
            polled.push_back({probe.fd, POLLOUT, 0});
            wait = std::min(wait, probe.deadline.remainingTime());
        }
        ::poll(polled.data(), polled.size(), int(std::max<qint64>(wait, 0)));
        // Runs backwards because erasing shifts only the later entries, which are already handled;
        // the indexes still to come keep matching `polled`.
        for (size_t i = open.size(); i-- > 0;) {
            // Errors set revents too, so a refused connect also counts as answered; SO_ERROR below
            // tells it from an accepted one, which gives 0.
            const bool answered = polled[i].revents != 0;
            if (!answered && !open[i].deadline.hasExpired())
                continue;
            if (answered) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(open[i].fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error == 0)
                    ++found;
            }
            ::close(open[i].fd);
            open.erase(open.begin() + qsizetype(i));
        }
    }
    return found;
}

// The scanning terminal: both scans in turn, and the benchmark's line.
int runScanner()
{
    // The list also holds the scanner's own address, 10.77.0.10.
    QStringList hosts;
    for (int host = 1; host <= PrinterDiscovery::kLastHost; ++host)
        hosts.append(QStringLiteral("10.77.0.%1").arg(host));
    int projectFound = 0;
    int bareFound = 0;
    const BenchPair::Samples samples = BenchPair::alternate(
            kRounds,
            [&] {
                QElapsedTimer timer;
                timer.start();
                // waitFor keeps the event loop running until the scan is done, so the time covers
                // all of its probes.
                projectFound = int(QCoro::waitFor(PrinterDiscovery().scanNetwork()).size());
                return BenchPair::millisecondsOf(timer);
            },
            [&] {
                QElapsedTimer timer;
                timer.start();
                bareFound = bareScan(hosts, PrinterDiscovery::kRawPrintPort,
                                     PrinterDiscovery::kMaxProbesInFlight, kTimeoutMs);
                return BenchPair::millisecondsOf(timer);
            });
    // The counts are those of the last round; a mismatch ends the program before a time is
    // reported.
    if (projectFound != kPrinters.size() || bareFound != kPrinters.size())
        qFatal("the scans found %d and %d printers, not %d", projectFound, bareFound,
               int(kPrinters.size()));
    BenchPair::reportMedians(QStringLiteral("printer scan of a /24 (namespaces)"),
                             QStringLiteral("ms"), samples,
                             QStringLiteral("254 hosts, 2 printers, p90 %1 ms, goal 1000 ms")
                                     .arg(BenchPair::percentile(samples.project, 0.9), 0, 'f', 0));
    return 0;
}

// Sets up the lab, starts the printers and waits for each to listen before the scanner starts, so
// no scan meets a printer that is still starting. Returns the scanner's exit code, or 1 if there
// is no lab.
int drive()
{
    LanTestNetwork lab;
    if (!lab.isReady()) {
        std::fprintf(stderr, "no lab network here: %s\n", qPrintable(lab.failure()));
        return 1;
    }
    // Owns the processes until the scan is over: destroying a QProcess kills its program.
    std::vector<std::unique_ptr<QProcess>> printers;
    for (const QString &address : kPrinters) {
        const LanTestNetwork::Host *host = lab.addHost(address, 24);
        if (!host)
            qFatal("no host: %s", qPrintable(lab.failure()));
        auto printer = std::make_unique<QProcess>();
        printer->setStandardErrorFile(QProcess::nullDevice());
        lab.start(*printer, *host, QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--printer")});
        // Waits up to 30 seconds for the line that runPrinter prints once it listens.
        if (!printer->waitForReadyRead(30000) || !printer->readAll().contains("@started"))
            qFatal("a printer did not start");
        printers.push_back(std::move(printer));
    }
    if (!lab.addHost(QStringLiteral("10.77.0.40"), 24))
        qFatal("no silent host: %s", qPrintable(lab.failure()));
    const LanTestNetwork::Host *terminal = lab.addHost(kScannerAddress, 24);
    if (!terminal)
        qFatal("no terminal host: %s", qPrintable(lab.failure()));
    QProcess scanner;
    // The scanner's report goes straight to this program's own output.
    scanner.setProcessChannelMode(QProcess::ForwardedChannels);
    lab.start(scanner, *terminal, QCoreApplication::applicationFilePath(),
              {QStringLiteral("--scan")});
    scanner.waitForFinished(300000);
    for (const auto &printer : printers) {
        printer->kill();
        printer->waitForFinished(5000);
    }
    // After a crash the exit code means nothing, so an abnormal end, such as the abort of qFatal,
    // becomes 1.
    return scanner.exitStatus() == QProcess::NormalExit ? scanner.exitCode() : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // value(1) gives a default string when there is no argument, so a plain start falls through to
    // drive().
    if (arguments.value(1) == QLatin1String("--printer"))
        return runPrinter(app);
    if (arguments.value(1) == QLatin1String("--scan"))
        return runScanner();
    return drive();
}
