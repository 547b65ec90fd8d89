// The status screen's refresh over sixteen printers that never answer (their
// addresses on a private network of namespaces where no host answers), until
// the refresh button is enabled again, beside one reachability check of one
// such printer. The checks run at once, so the refresh should take about as
// long as one check's time limit. This program is its own terminal, started
// again inside the lab's namespace.
#include "../BenchPair.h"
#include "../BenchStart.h"

#include "LanTestNetwork.h"

#include "core/app/TerminalServices.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/printer/PrinterReachability.h"
#include "core/lan/LanSyncServiceInterface.h"
#include "core/realtime/SocketStatusNotifier.h"
#include "features/status/StatusScreen.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace velmora::pos;

namespace {

constexpr int kRounds = 5;
constexpr int kPrinters = 16;
const QString kTerminalAddress = QStringLiteral("10.77.0.10");

// Printer i (0-based) at an address of the lab's /24 that nobody holds.
QString silentTarget(int i)
{
    return QStringLiteral("network:10.77.0.%1:9100").arg(101 + i);
}

void spinUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!done())
        qFatal("the refresh did not end in time");
}

// Main printer, kitchen printer and fourteen stations with a printer each.
void configureSilentPrinters(HardwareConfigService &hardwareConfig,
                             PrintRoutingService &printRouting)
{
    HardwareConfig hardware;
    hardware.printerMode = PrinterMode::usb;
    hardware.printerTarget = silentTarget(0);
    hardware.kitchenPrinterTarget = silentTarget(1);
    PrintRoutingConfig routing;
    for (int i = 2; i < kPrinters; ++i) {
        const QString id = QStringLiteral("station-%1").arg(i);
        routing.stations.append({id, QStringLiteral("Stansiya %1").arg(i)});
        hardware.stationPrinters.insert(id, silentTarget(i));
    }
    // What the services load at start comes first, or it overwrites the new set-up.
    QCoro::waitFor(printRouting.ready());
    QCoro::waitFor(hardwareConfig.ready());
    if (!QCoro::waitFor(printRouting.update(routing)))
        qFatal("the stations were not stored");
    if (!QCoro::waitFor(hardwareConfig.update(hardware)))
        qFatal("the printers were not stored");
    const qsizetype rows =
            SystemStatus::printers(hardwareConfig.state(), printRouting.state()).size();
    if (rows != kPrinters)
        qFatal("%d printers configured, not %d", int(rows), kPrinters);
}

int runTerminal(int argc, char **argv)
{
    // Inside the lab's namespace there is no display, whatever the caller had.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchStart::Process<QApplication> process(
            argc, argv,
            {.ownHome = true,
             .logRules = QStringLiteral("velmora.*.info=false\nvelmora.*.warning=false")});
    TerminalServices &services = TerminalServices::current();
    configureSilentPrinters(services.hardwareConfig(), services.printRouting());

    StatusScreen screen(StatusScreenSources{
            .connection = services.connectionStatus(),
            .socket = services.socketStatus(),
            .hardware = services.hardwareConfig(),
            .routing = services.printRouting(),
            .lan = services.lanSync(),
            .version = QStringLiteral("bench"),
            .unsentCount = []() -> QCoro::Task<std::optional<qint64>> { co_return 0; },
            .checkPrinter =
                    [&services](QString target) {
                        return SystemStatus::checkPrinter(services.printerReachability(),
                                                          std::move(target));
                    },
            .back = [] {}});
    screen.resize(1366, 768);
    screen.show();
    // The refresh it starts once on screen, out of the way.
    spinUntil([&] { return screen.isRefreshing(); });
    spinUntil([&] { return !screen.isRefreshing(); });
    for (int i = 0; i < kPrinters; ++i)
        if (!screen.findChild<QWidget *>(QStringLiteral("statusPrinter%1").arg(i)))
            qFatal("the screen shows no row for printer %d", i + 1);

    std::optional<bool> bareAnswer;
    const BenchPair::Samples samples = BenchPair::alternate(
            kRounds,
            [&] {
                QElapsedTimer timer;
                timer.start();
                screen.refresh();
                spinUntil([&] { return !screen.isRefreshing(); });
                return BenchPair::millisecondsOf(timer);
            },
            [&] {
                QElapsedTimer timer;
                timer.start();
                bareAnswer = QCoro::waitFor(
                        TerminalServices::current().printerReachability().check(silentTarget(0)));
                return BenchPair::millisecondsOf(timer);
            });
    if (bareAnswer != std::optional<bool>(false))
        qFatal("the silent printer did not come out unreachable");
    // Every row ended on its check's own answer, not on a quicker failure.
    for (int i = 0; i < kPrinters; ++i) {
        auto *badge = screen.findChild<QWidget *>(QStringLiteral("statusPrinter%1_badge").arg(i));
        if (!badge || badge->property("statusLevel").toInt() != int(StatusLevel::bad))
            qFatal("printer %d did not end unreachable", i + 1);
    }
    BenchPair::reportMedians(
            QStringLiteral("status refresh, 16 silent printers"), QStringLiteral("ms"), samples,
            QStringLiteral("bare: one check of one silent printer; max %1 ms")
                    .arg(*std::max_element(samples.project.begin(), samples.project.end()), 0, 'f',
                         0));
    return 0;
}

int drive()
{
    LanTestNetwork lab;
    if (!lab.isReady()) {
        std::fprintf(stderr, "no lab network here: %s\n", qPrintable(lab.failure()));
        return 1;
    }
    const LanTestNetwork::Host *terminal = lab.addHost(kTerminalAddress, 24);
    if (!terminal)
        qFatal("no terminal host: %s", qPrintable(lab.failure()));
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    lab.start(run, *terminal, QCoreApplication::applicationFilePath(),
              {QStringLiteral("--terminal")});
    run.waitForFinished(300000);
    return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : 1;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--terminal")
            return runTerminal(argc, argv);
    QCoreApplication app(argc, argv);
    return drive();
}
