// The programs the scan lab tests start on the lab's hosts: this test program
// run again, as a raw printer on port 9100 or as the terminal that scans its
// network and, when asked, installs a found printer and prints to it.
#include "ScanLab.h"

#include "DisposableCupsd.h"

#include "fixtures/ProgramServices.h"

#include "core/hardware/HardwareActions.h"
#include "printing/PrintBridgeClient.h"
#include "printing/PrinterDiscovery.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace velmora::pos;
using namespace velmora::printing;

namespace {

using namespace scanlab;

void sayLine(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Runs the event loop until the test program that started this one is gone.
void serveUntilOrphaned()
{
    const pid_t parent = getppid();
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (getppid() != parent)
            loop.quit();
    });
    watch.start(100);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
}

// A raw printer: says each connection's bytes once the sender has closed (a
// probe that only connects sends none and is not said).
TEST(PrinterScanLabChild, ListensAsAPrinter)
{
    if (qEnvironmentVariable(kRoleVariable) != kPrinterRole)
        GTEST_SKIP() << "runs only as a printer of the scan lab tests";
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::AnyIPv4, PrinterDiscovery::kRawPrintPort))
            << server.errorString().toStdString();
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            auto bytes = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead,
                             [socket, bytes] { *bytes += socket->readAll(); });
            QObject::connect(socket, &QTcpSocket::disconnected, [socket, bytes] {
                *bytes += socket->readAll();
                if (!bytes->isEmpty())
                    sayLine("@job " + bytes->toBase64());
                socket->deleteLater();
            });
        }
    });
    sayLine("@started");
    serveUntilOrphaned();
}

// Installs the printer at `address` as the print service's queue under the
// name the routing screen proposes, then prints the routing field's test page
// to that queue, in a print service of its own on this host.
QJsonObject installAndPrint(const QString &address)
{
    const QString missing = DisposableCupsd::missingReason();
    if (!missing.isEmpty())
        return {{"skip", missing}};
    DisposableCupsd cupsd;
    if (!cupsd.isRunning())
        return {{"error", cupsd.error()}};
    QString name = QStringLiteral("Velmora-") + address;
    name.replace(QLatin1Char('.'), QLatin1Char('-'));
    QJsonObject report;
    report.insert("installed",
                  QCoro::waitFor(PrinterDiscovery().installNetworkPrinter(address, name)));
    cupsd.runTool(QStringLiteral("lpstat"), {QStringLiteral("-v")});
    report.insert("queues", cupsd.lastToolOutput());
    PrintBridgeClient noBridge(QUrl(QStringLiteral("http://127.0.0.1:1")));
    const TargetTestOutcome outcome = QCoro::waitFor(testPrintTarget(
            QStringLiteral("system:") + name, HardwareConfig{}, noBridge, programPrintDispatch()));
    report.insert("printed", outcome.kind == TargetTestOutcome::Kind::sent);
    // The print service ends with this program: first the job leaves its queue.
    const bool sent = QTest::qWaitFor(
            [&] {
                return cupsd.runTool(QStringLiteral("lpstat"), {QStringLiteral("-o")})
                        && cupsd.lastToolOutput().trimmed().isEmpty();
            },
            20000);
    report.insert("queueEmptied", sent);
    if (!sent || outcome.kind != TargetTestOutcome::Kind::sent)
        report.insert("log", cupsd.errorLog().right(3000));
    return report;
}

// A terminal scanning its network as the routing screen does, each probe
// recorded; says what it probed and found, then, when asked, installs one.
TEST(PrinterScanLabChild, ScansAsATerminal)
{
    if (qEnvironmentVariable(kRoleVariable) != kScannerRole)
        GTEST_SKIP() << "runs only as the scanning terminal of the scan lab tests";
    auto probed = std::make_shared<QStringList>();
    PrinterDiscovery::Options options;
    options.connect = [probed](QString host, quint16 port, std::chrono::milliseconds timeout) {
        probed->append(host);
        return PrinterDiscovery::tcpConnects(std::move(host), port, timeout);
    };
    const QList<DiscoveredPrinter> found = QCoro::waitFor(PrinterDiscovery(options).scanNetwork());
    QJsonArray printers;
    for (const DiscoveredPrinter &printer : found)
        printers.append(QJsonObject{
                {"type", printer.type}, {"target", printer.target}, {"label", printer.label}});
    sayLine("@scan "
            + compact({{"probed", QJsonArray::fromStringList(*probed)}, {"found", printers}}));

    const QString install = qEnvironmentVariable(kInstallVariable);
    if (!install.isEmpty())
        sayLine("@install " + compact(installAndPrint(install)));
    sayLine("@done");
}

} // namespace
