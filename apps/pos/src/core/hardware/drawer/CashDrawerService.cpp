/*
 * Sends a short kick command that makes a cash drawer spring open, either over TCP through a
 * receipt printer or over a serial line. CashDrawerService::open picks the way from a copy of the
 * configuration and reports the outcome as a bool, with the reason in the log. The serial way runs
 * on a worker thread in kickSerial, which writes through libserialport and falls back to plain
 * system calls for names the library does not know. The helpers there hand back a SerialResult
 * instead of throwing. Listing ports is separate and needs no configuration.
 */
#include "core/hardware/drawer/CashDrawerService.h"

#include "printing/RawTcpSender.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <libserialport.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace velmora::printing;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcDrawer, "velmora.drawer")

namespace {

// ESC p "0" "3" "0": pin 2, 51 units on, 48 off (units of 2 ms).
const QByteArray kPrinterKick("\x1B\x70\x30\x33\x30", 5);
// ESC p 0 25 250: pin 2, 50 ms on, 500 ms off.
const QByteArray kSerialKick("\x1B\x70\x00\x19\xFA", 5);

// Bounds only the connection to the printer; the sender's other timeouts keep their defaults.
constexpr std::chrono::milliseconds kConnectTimeout{3000};
// Shared by both serial ways: the library's write and the whole write loop of kickTerminal.
constexpr std::chrono::milliseconds kSerialWriteTimeout{2000};

// Carries the outcome from the worker thread back to open, which logs the error; the text stays
// empty on success.
struct SerialResult
{
    bool ok = false;
    QString error;
};

// The library's words for a failed call: the system's error text where the
// system failed, else what the return code means.
QString libraryError(sp_return code)
{
    switch (code) {
    case SP_ERR_FAIL: {
        // The library builds this text from the last system error, so it has to be asked for
        // before another call can change that. The caller owns the returned text, hence the copy
        // into a QString before it is freed.
        char *message = sp_last_error_message();
        const QString text = QString::fromLocal8Bit(message ? message : "").trimmed();
        sp_free_error_message(message);
        return text.isEmpty() ? QStringLiteral("system error") : text;
    }
    case SP_ERR_ARG: return QStringLiteral("invalid argument");
    case SP_ERR_MEM: return QStringLiteral("out of memory");
    case SP_ERR_SUPP: return QStringLiteral("not supported");
    case SP_OK: break;
    }
    return QStringLiteral("error %1").arg(int(code));
}

SerialResult writeKick(sp_port *port, const QString &portName)
{
    SerialResult result;
    // Returns a negative error code or the number of bytes taken, which is below 5 when the time
    // runs out. A partial kick counts as a failure: 3 bytes give "took 3 of 5 bytes".
    const int written = sp_blocking_write(port, kSerialKick.constData(), size_t(kSerialKick.size()),
                                          unsigned(kSerialWriteTimeout.count()));
    if (written < 0)
        result.error = QStringLiteral("write to %1 failed: %2")
                               .arg(portName, libraryError(sp_return(written)));
    else if (written != kSerialKick.size())
        result.error = QStringLiteral("port %1 took %2 of %3 bytes")
                               .arg(portName)
                               .arg(written)
                               .arg(kSerialKick.size());
    else
        result.ok = true;
    return result;
}

// A terminal device the library has no kernel serial entry for (a link such
// as /dev/serial/by-id/..., a pseudo-terminal): opened as it is, its settings
// untouched. Anything that is not a terminal is left alone.
SerialResult kickTerminal(const QString &portName, const QString &libraryText)
{
    SerialResult result;
    // O_NOCTTY keeps the device from becoming the process's controlling terminal. O_NONBLOCK keeps
    // the open from waiting for a carrier signal and lets a full output buffer show as EAGAIN
    // instead of blocking past the deadline.
    const int fd = ::open(QFile::encodeName(portName).constData(),
                          O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = QStringLiteral("port %1 did not open: %2 (libserialport: %3)")
                               .arg(portName, QString::fromLocal8Bit(strerror(errno)), libraryText);
        return result;
    }
    // Checked before anything is written, so a name that leads to an ordinary file does not get
    // the kick bytes put into it.
    if (!::isatty(fd)) {
        ::close(fd);
        result.error = QStringLiteral("%1 is not a serial port (libserialport: %2)")
                               .arg(portName, libraryText);
        return result;
    }
    // One deadline for all attempts together, so a device that takes the bytes one by one does not
    // get a fresh 2 seconds for each.
    const auto deadline = std::chrono::steady_clock::now() + kSerialWriteTimeout;
    qsizetype sent = 0;
    while (sent < kSerialKick.size()) {
        const ssize_t n =
                ::write(fd, kSerialKick.constData() + sent, size_t(kSerialKick.size() - sent));
        if (n > 0) {
            // A write may take only part of the bytes: after 2 of 5, the next one starts at offset
            // 2 and offers 3.
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
        // A full buffer is worth waiting for while time is left; another error, or a write of 0
        // bytes, ends the attempt below.
        if (n < 0 && errno == EAGAIN && left.count() > 0) {
            // The poll's own result is not needed, because the next write shows whether the device
            // is ready, and the remaining time is worked out again after it.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, int(left.count()));
            continue;
        }
        result.error = QStringLiteral("write to %1 failed after %2 of %3 bytes: %4")
                               .arg(portName)
                               .arg(sent)
                               .arg(kSerialKick.size())
                               .arg(n < 0 ? QString::fromLocal8Bit(strerror(errno))
                                          : QStringLiteral("timed out"));
        ::close(fd);
        return result;
    }
    ::close(fd);
    result.ok = true;
    return result;
}

// Opens the port, writes the kick and closes it again, whatever happened.
SerialResult kickSerial(const QString &portName)
{
    sp_port *port = nullptr;
    const sp_return found = sp_get_port_by_name(portName.toLocal8Bit().constData(), &port);
    // This code is the library's answer to a name it has no serial entry for, so the name is tried
    // as a plain terminal device. The library's words go along to appear in that way's error
    // texts.
    if (found == SP_ERR_ARG)
        return kickTerminal(portName, libraryError(found));
    if (found != SP_OK)
        return {false, QStringLiteral("port %1 not found: %2").arg(portName, libraryError(found))};
    const sp_return opened = sp_open(port, SP_MODE_READ_WRITE);
    if (opened != SP_OK) {
        // Taken before the port is freed, since freeing could change the system error the text is
        // built from.
        const QString error = libraryError(opened);
        sp_free_port(port);
        return {false, QStringLiteral("port %1 did not open: %2").arg(portName, error)};
    }
    const SerialResult result = writeKick(port, portName);
    sp_close(port);
    sp_free_port(port);
    return result;
}

} // namespace

void CashDrawerService::configure(const CashDrawerConfig &config)
{
    m_config = config;
}

std::optional<CashDrawerConfig> CashDrawerService::config() const
{
    return m_config;
}

QStringList CashDrawerService::serialPortNames(const QStringList &reported)
{
    static const QRegularExpression serialLine(QStringLiteral("^/dev/tty(?:S|USB|ACM)[0-9]{1,4}$"));
    QStringList names;
    for (const QString &name : reported) {
        // Keeps /dev/ttyS0 and /dev/ttyUSB12 but drops /dev/ttyAMA0 and a number of five digits. A
        // name reported twice is kept once, at its first place.
        if (serialLine.match(name).hasMatch() && !names.contains(name))
            names.append(name);
    }
    return names;
}

QCoro::Task<QStringList> CashDrawerService::serialPorts()
{
    const QStringList reported = co_await QtConcurrent::run([] {
        QStringList found;
        sp_port **ports = nullptr;
        const sp_return listed = sp_list_ports(&ports);
        if (listed != SP_OK) {
            qCWarning(lcDrawer).noquote()
                    << "serial ports could not be listed:" << libraryError(listed);
            return found;
        }
        // The library ends the list with a null pointer. The names belong to the ports, so they
        // are copied before the list is freed.
        for (sp_port **port = ports; *port; ++port)
            found.append(QString::fromLocal8Bit(sp_get_port_name(*port)));
        sp_free_port_list(ports);
        return found;
    });
    co_return serialPortNames(reported);
}

QCoro::Task<bool> CashDrawerService::open()
{
    if (!m_config) {
        qCWarning(lcDrawer) << "cash drawer not opened: no drawer is configured";
        co_return false;
    }
    // Copied because configure may replace m_config while this coroutine is suspended; one kick
    // then works with one configuration from start to end.
    const CashDrawerConfig config = *m_config;
    try {
        if (config.type == CashDrawerType::serial) {
            if (config.serialPort.trimmed().isEmpty()) {
                qCWarning(lcDrawer) << "cash drawer not opened: no serial port is configured";
                co_return false;
            }
            // libserialport blocks: off the event loop.
            const SerialResult result = co_await QtConcurrent::run(
                    [port = config.serialPort] { return kickSerial(port); });
            if (!result.ok)
                qCWarning(lcDrawer).noquote() << "cash drawer not opened:" << result.error;
            co_return result.ok;
        }
        if (config.host.trimmed().isEmpty()) {
            qCWarning(lcDrawer) << "cash drawer not opened: no printer host is configured";
            co_return false;
        }
        // Zero or a negative number stands for the default port.
        const int port = config.port > 0 ? config.port : 9100;
        // Refused because the cast to quint16 below would wrap around: 74636 would become 9100 and
        // reach a different port than the one configured.
        if (port > 65535) {
            qCWarning(lcDrawer) << "cash drawer not opened: no such port" << port;
            co_return false;
        }
        RawTcpSender::Timeouts timeouts;
        timeouts.connect = kConnectTimeout;
        const RawTcpSender::Result result =
                co_await RawTcpSender(timeouts).send(config.host, quint16(port), kPrinterKick);
        // An acknowledged send counts as delivered even when the sender does not report it as ok;
        // both flags must be false for a failure.
        if (!result.ok && !result.acknowledged) {
            qCWarning(lcDrawer).noquote() << "cash drawer not opened through the printer at"
                                          << config.host + QLatin1Char(':') + QString::number(port)
                                          << "-" << result.error;
            co_return false;
        }
        co_return true;
    } catch (const std::exception &e) {
        qCWarning(lcDrawer) << "cash drawer not opened:" << e.what();
        co_return false;
    }
}

} // namespace velmora::pos
