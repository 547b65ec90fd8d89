/*
 * Tells whether a printer target can be reached now, without printing: true, false, or none when
 * that cannot be told. check picks the probe by the target's prefix: a TCP connect for network
 * printers, a status query for print-service queues, and a search of the bridge's printer list for
 * its devices. The probes are coroutines, so the caller's event loop keeps running while they
 * wait.
 */
#include "PrinterReachability.h"

#include "printing/NativePrinter.h"
#include "printing/PrintBridgeClient.h"
#include "PrintDispatch.h"

#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroSignal>

#include <chrono>

using namespace velmora::printing;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcReachability, "velmora.printer.reachability")

QCoro::Task<std::optional<bool>> PrinterReachability::checkNetwork(QString rest)
{
    const PrintDispatch::NetworkAddress address = PrintDispatch::networkAddress(rest);
    if (address.host.isEmpty())
        co_return std::nullopt;
    // Must come before the cast to quint16, which would turn port 70000 into 4464 and probe the
    // wrong port.
    if (address.port < 1 || address.port > 65535)
        co_return false;
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(address.host, quint16(address.port));
    // Until it connects, is refused (back to unconnected) or the time is up.
    const auto deadline = std::chrono::steady_clock::now() + PrinterReachability::kConnectTimeout;
    while (socket.state() != QAbstractSocket::ConnectedState
           && socket.state() != QAbstractSocket::UnconnectedState) {
        // Each state change, such as from host lookup to connecting, ends one wait. Only the time
        // still left is given to the next, so the steps together share one time-out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        co_await qCoro(&socket, &QAbstractSocket::stateChanged, left);
    }
    // Read before abort(), which resets the state to unconnected. No byte is written, so the probe
    // prints nothing.
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    co_return connected;
}

namespace {

QCoro::Task<std::optional<bool>> checkQueue(QString name)
{
    // A blocking call of the print service: off the event loop.
    const WinPrinterStatus status =
            co_await QtConcurrent::run([name] { return NativePrinter::printerStatus(name); });
    if (!status.found)
        co_return false;
    // Must precede the bit test: a negative number such as -1 has the paused and offline bits set
    // and would read as unreachable.
    if (status.status < 0)
        co_return std::nullopt; // the queue is there, its state unreadable
    co_return !(status.status & (WinPrinterStatus::kPaused | WinPrinterStatus::kOffline));
}

// Compares the full text including "usb:", so the caller passes the target with its prefix. An
// empty list gives false.
QCoro::Task<std::optional<bool>> checkBridgePrinter(PrintBridgeClient &bridge, QString target)
{
    const QList<DiscoveredPrinter> printers = co_await bridge.listPrinters();
    for (const DiscoveredPrinter &printer : printers)
        if (printer.target == target)
            co_return true;
    co_return false;
}

} // namespace

PrinterReachability::PrinterReachability(PrintBridgeClient &bridge)
    : m_bridge(bridge)
{
}

// Expects one target, not a list joined with "|". Bare names and "usbraw:" match no prefix here
// and give none, the same as an empty target.
QCoro::Task<std::optional<bool>> PrinterReachability::check(std::optional<QString> target)
{
    const QString t = target.value_or(QString()).trimmed();
    if (t.isEmpty())
        co_return std::nullopt;
    if (t.startsWith(QLatin1String("network:")))
        co_return co_await checkNetwork(t.mid(8));
    if (t.startsWith(QLatin1String("system:")))
        co_return co_await checkQueue(t.mid(7));
    if (t.startsWith(QLatin1String("printer:")))
        co_return co_await checkQueue(t.mid(8));
    if (t.startsWith(QLatin1String("usb:")))
        co_return co_await checkBridgePrinter(m_bridge, t);
    co_return std::nullopt;
}

} // namespace velmora::pos
