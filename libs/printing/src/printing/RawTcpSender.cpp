/*
 * Delivers a byte array over a plain TCP connection and reports how far it got. send() hands the
 * job to a worker thread, where sendBlocking() resolves and connects, then alternates between
 * writing, reading the printer's input and asking the kernel how much is unacknowledged, and
 * lastly shuts down its sending side and waits for the peer to close. The socket is non-blocking,
 * so these steps wait in poll() with the time left to a deadline. Connect, flush and close each
 * get a deadline of their own, and a Descriptor owns the socket so that early returns close it.
 */
#include "RawTcpSender.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#endif

namespace velmora::printing {

namespace {

using Clock = std::chrono::steady_clock;

// Stops at zero, because poll() takes a negative time-out as "wait for ever". Fractions are cut
// off: 1.9 ms left gives 1, and 0.4 ms gives 0, which makes poll() look once without waiting.
int remainingMs(Clock::time_point deadline)
{
    const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::max<qint64>(0, left.count()));
}

// The caller passes the errno value in, since the calls that build the text could overwrite errno
// before it is read.
QString errnoText(const char *what, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(error)));
}

// Closes the descriptor whatever way the send ends.
struct Descriptor
{
    // -1 means that nothing is owned; connectTo() sets it to give the socket away without closing
    // it.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Bytes the printer's side has not acknowledged yet (0 where the platform
// cannot tell).
int unacknowledged(int fd)
{
#ifdef SIOCOUTQ
    // For a TCP socket on Linux this counts the bytes still waiting to be sent as well as those
    // sent but not yet acknowledged.
    int queued = 0;
    if (::ioctl(fd, SIOCOUTQ, &queued) == 0)
        return queued;
#else
    Q_UNUSED(fd);
#endif
    return 0;
}

// `closed` is the peer's orderly end of stream (recv() returns 0); a reset shows up as `failed`.
enum class Input { none, data, closed, failed };

// Reads (and drops) what the printer sent, e.g. status bytes.
Input drain(int fd, QString *error)
{
    char buffer[512];
    bool any = false;
    // Reads until the socket is empty, so an end of stream behind some data is reported as closed,
    // not as data: 600 bytes and then a close are read as 512, 88 and 0. This relies on the
    // non-blocking mode; otherwise the last recv() would hang.
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n == 0)
            return Input::closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return any ? Input::data : Input::none;
        *error = errnoText("receive", errno);
        return Input::failed;
    }
}

// Reading SO_ERROR also clears it, so it can be asked once per error. When nothing is pending, EIO
// stands in, so that the log does not say "Success".
QString socketError(int fd)
{
    int value = 0;
    socklen_t length = sizeof value;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &value, &length);
    return errnoText("socket", value ? value : EIO);
}

// Tries the resolved addresses in the resolver's order until one connects; their waits share the
// one deadline. The caller owns the returned descriptor. On -1, `error` tells about the last
// address tried.
int connectTo(const QString &host, quint16 port, Clock::time_point deadline, QString *error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int rc = ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (rc != 0 || !found) {
        *error = QStringLiteral("address lookup: %1").arg(QString::fromLocal8Bit(gai_strerror(rc)));
        return -1;
    }
    int connected = -1;
    for (addrinfo *a = found; a && connected < 0; a = a->ai_next) {
        // Belongs to this pass of the loop: each `continue` below closes the failed attempt's
        // socket.
        Descriptor d{::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol)};
        if (d.fd < 0) {
            *error = errnoText("socket", errno);
            continue;
        }
        ::fcntl(d.fd, F_SETFL, ::fcntl(d.fd, F_GETFL) | O_NONBLOCK);
        if (::connect(d.fd, a->ai_addr, a->ai_addrlen) != 0) {
            // EINPROGRESS is the normal answer of a non-blocking connect; the result comes later,
            // when the socket turns writable.
            if (errno != EINPROGRESS) {
                *error = errnoText("connect", errno);
                continue;
            }
            pollfd p{d.fd, POLLOUT, 0};
            int ready;
            do
                ready = ::poll(&p, 1, remainingMs(deadline));
            while (ready < 0 && errno == EINTR);
            if (ready == 0) {
                *error = QStringLiteral("connect: timed out");
                continue;
            }
            // A failed connect makes the socket ready too, so only SO_ERROR tells success from a
            // refusal.
            int value = 0;
            socklen_t length = sizeof value;
            if (ready < 0 || ::getsockopt(d.fd, SOL_SOCKET, SO_ERROR, &value, &length) != 0
                || value != 0) {
                *error = errnoText("connect", value ? value : errno);
                continue;
            }
        }
        // Moves the socket out before `d` goes out of scope; with d.fd left set, the destructor
        // would close the descriptor being returned.
        connected = d.fd;
        d.fd = -1;
    }
    ::freeaddrinfo(found);
    return connected;
}

} // namespace

RawTcpSender::RawTcpSender(Timeouts timeouts)
    : m_timeouts(timeouts)
{
}

RawTcpSender::RawTcpSender()
    : RawTcpSender(Timeouts{})
{
}

// The arguments are taken by value because a coroutine's reference parameters could dangle while
// it is suspended.
QCoro::Task<RawTcpSender::Result> RawTcpSender::send(QString host, quint16 port,
                                                     QByteArray bytes) const
{
    // Copied so that the worker's lambda does not capture `this`: the sender may be gone while the
    // job still runs.
    const Timeouts timeouts = m_timeouts;
    co_return co_await QtConcurrent::run(
            [host, port, bytes, timeouts] { return sendBlocking(host, port, bytes, timeouts); });
}

// `ok` is set only at the very end, so every early return is a failure; `acknowledged` may already
// be true by then.
RawTcpSender::Result RawTcpSender::sendBlocking(const QString &host, quint16 port,
                                                const QByteArray &bytes, const Timeouts &timeouts)
{
    Result result;
    Descriptor socket{connectTo(host, port, Clock::now() + timeouts.connect, &result.error)};
    if (socket.fd < 0)
        return result;
    const int fd = socket.fd;

    // Write everything and wait for the acknowledgement, reading whatever the
    // printer sends meanwhile. A printer that closes before that ended the
    // document early.
    const Clock::time_point flushDeadline = Clock::now() + timeouts.flush;
    // Counts what the kernel accepted, not what arrived. The messages below subtract the
    // unacknowledged part: 4096 sent with 1000 outstanding is reported as 3096 taken.
    qsizetype sent = 0;
    for (;;) {
        // Writes until the document is out or the send buffer is full (EAGAIN). MSG_NOSIGNAL turns
        // a write to a closed connection into an EPIPE error; without it SIGPIPE would by default
        // end the process.
        while (sent < bytes.size()) {
            const ssize_t n =
                    ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            result.error = errnoText("send", errno);
            return result;
        }
        // Both conditions are needed: halfway through the document the queue can be empty as well.
        if (sent == bytes.size() && unacknowledged(fd) == 0) {
            result.acknowledged = true;
            break;
        }
        // The deadline is set once for the whole phase, and progress does not extend it.
        if (remainingMs(flushDeadline) == 0) {
            result.error = QStringLiteral("the printer took %1 of %2 bytes before the time-out")
                                   .arg(sent - unacknowledged(fd))
                                   .arg(bytes.size());
            return result;
        }
        // Waiting for room to write, or (all written) for the acknowledgement,
        // which the socket does not signal: look again after a short while.
        pollfd p{fd, short(POLLIN | (sent < bytes.size() ? POLLOUT : 0)), 0};
        // With everything written the wait is at most 5 ms, or less near the deadline: 2 ms left
        // waits 2.
        const int ready = ::poll(&p, 1,
                                 sent < bytes.size() ? remainingMs(flushDeadline)
                                                     : std::min(5, remainingMs(flushDeadline)));
        if (ready < 0 && errno != EINTR) {
            result.error = errnoText("poll", errno);
            return result;
        }
        if (ready > 0 && (p.revents & POLLERR)) {
            result.acknowledged = sent == bytes.size() && unacknowledged(fd) == 0;
            result.error = socketError(fd);
            return result;
        }
        if (ready > 0 && (p.revents & (POLLIN | POLLHUP))) {
            const Input input = drain(fd, &result.error);
            // The printer may close (or reset) as soon as it has read the
            // document, before this side saw the acknowledgement.
            result.acknowledged = sent == bytes.size() && unacknowledged(fd) == 0;
            if (input == Input::failed)
                return result;
            // `ok` stays false here even when every byte was acknowledged, so a caller deciding
            // whether to send again has to look at `acknowledged` too.
            if (input == Input::closed) {
                result.error =
                        QStringLiteral("the printer closed the connection after %1 of %2 bytes")
                                .arg(sent - unacknowledged(fd))
                                .arg(bytes.size());
                return result;
            }
        }
    }

    // Close in order: our FIN, then the printer's close. A reset means it threw
    // bytes away.
    if (::shutdown(fd, SHUT_WR) != 0) {
        result.error = errnoText("shutdown", errno);
        return result;
    }
    const Clock::time_point closeDeadline = Clock::now() + timeouts.close;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(closeDeadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            result.error = errnoText("poll", errno);
            return result;
        }
        if (ready == 0)
            break; // every byte acknowledged; the printer keeps its side open
        // Late status bytes are dropped and the wait goes on against the same deadline; only a
        // close, an error or the time-out ends it.
        const Input input = drain(fd, &result.error);
        if (input == Input::failed)
            return result;
        if (input == Input::closed)
            break;
        // An error state makes poll() return at once on each pass, so without this exit the loop
        // could spin.
        if (input == Input::none && (p.revents & POLLERR)) {
            result.error = socketError(fd);
            return result;
        }
    }
    // Reached when the printer closed its side or the close time-out ran out; in both cases the
    // bytes had been acknowledged before.
    result.ok = true;
    return result;
}

} // namespace velmora::printing
