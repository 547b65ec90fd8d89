/*
 * Announces this terminal over UDP at a fixed period and keeps a table of the other terminals it
 * hears. start() binds the socket and starts two timers: one sends announcements, the other
 * removes peers not heard from for too long. Incoming datagrams are decoded with the current key
 * and passed to the table, whose outcome decides whether peersChanged is emitted. Without a key
 * nothing is sent and whatever arrives is dropped, so setKey() is needed as well as start(), in
 * either order.
 */
#include "core/lan/LanDiscoveryService.h"

#include "core/lan/LanDatagram.h"
#include "core/lan/LanLocalAddress.h"
#include "platform/support/DiagnosticsLog.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>

#include <netinet/in.h>
#include <sys/socket.h>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcLanDiscovery, "velmora.lan")

LanDiscoveryService::LanDiscoveryService(DiagnosticsLog *diagnostics, Options options,
                                         QObject *parent)
    : QObject(parent)
    , m_diagnostics(diagnostics)
    , m_options(std::move(options))
{
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentDateTime(); };
    if (!m_options.interfaces)
        m_options.interfaces = [] { return systemLanInterfaces(); };
    if (!m_options.destinations) {
        // The port is copied into the lambda, so the default destinations do not refer back to
        // this object.
        const quint16 port = m_options.port;
        m_options.destinations = [port] {
            return QList<Endpoint>{{QHostAddress(QHostAddress::Broadcast), port}};
        };
    }
    m_startedAt = now();
    m_broadcastTimer.setInterval(m_options.period);
    m_staleTimer.setInterval(m_options.period);
    connect(&m_broadcastTimer, &QTimer::timeout, this, &LanDiscoveryService::broadcast);
    connect(&m_staleTimer, &QTimer::timeout, this, &LanDiscoveryService::checkStale);
}

LanDiscoveryService::~LanDiscoveryService() = default;

QDateTime LanDiscoveryService::now() const
{
    return m_options.clock();
}

quint16 LanDiscoveryService::boundPort() const
{
    // Gives 0 until a start has bound a socket. With port 0 in the options the system picks one,
    // and this is how to learn it.
    return m_socket ? m_socket->localPort() : 0;
}

void LanDiscoveryService::start(const QString &deviceId)
{
    if (m_running)
        return;
    if (m_socket) { // closed since: a new start binds afresh
        // The old socket may still be delivering the signal that led here, so it is deleted later,
        // from the event loop.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_deviceId = deviceId;
    // Replaces the time set in the constructor: uptime counts from this start, and a restart is
    // announced with a new start time.
    m_startedAt = now();
    // Chosen once per start; announcements carry this address until the next start.
    m_ip = chooseLanAddress(m_options.interfaces());
    m_table.setSelf(m_deviceId, m_ip, m_startedAt);

    auto *socket = new QUdpSocket(this);
    // Sharing the address lets other sockets that share it too bind the same port on this
    // computer.
    if (!socket->bind(m_options.bindAddress, m_options.port,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        qCWarning(lcLanDiscovery).noquote()
                << "⚠️ [LAN] discovery socket not bound:" << socket->errorString();
        // Nothing is connected to this socket yet, so it can be deleted at once. m_socket stays
        // null and m_running false, which lets a later start() try again.
        delete socket;
        return;
    }
    // Announcements stay on this network segment.
    const int ttl = 1;
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), IPPROTO_IP, IP_TTL, &ttl,
                 sizeof(ttl));
    m_socket = socket;
    m_running = true;
    connect(socket, &QUdpSocket::readyRead, this, &LanDiscoveryService::readDatagrams);
    connect(socket, &QUdpSocket::errorOccurred, this, [socket](QAbstractSocket::SocketError) {
        qCWarning(lcLanDiscovery).noquote() << "⚠️ [LAN] discovery socket:" << socket->errorString();
    });
    // When the socket closes, broadcast() stops sending, and start() no longer returns early but
    // replaces the closed socket. The timers keep running, so stale peers are still removed.
    connect(socket, &QUdpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            m_running = false;
    });
    m_broadcastTimer.start();
    m_staleTimer.start();
    // Announces at once instead of a full period later. Without a key this does nothing, and the
    // timer sends the first announcement after setKey().
    broadcast();
}

void LanDiscoveryService::setKey(std::optional<LanKey> key)
{
    // Two missing keys count as the same, and the values are compared only when both exist.
    // Setting an unchanged key therefore keeps the peers.
    const bool same = key.has_value() == m_key.has_value() && (!key || *key == *m_key);
    if (same)
        return;
    m_key = std::move(key);
    // Read before the table is cleared, so listeners are told only when there was something to
    // lose. Peers heard under the old key must be heard again under the new one.
    const bool hadPeers = !m_table.peers().isEmpty();
    m_table.clear();
    if (hadPeers)
        emit peersChanged({});
}

void LanDiscoveryService::broadcast()
{
    if (!m_socket || !m_running || !m_key)
        return;
    const QDateTime sentAt = now();
    // Receivers refuse a "ts" that does not rise, so it rises even when the
    // clock stands still or steps back.
    m_lastSentTs = std::max(sentAt.toMSecsSinceEpoch(), m_lastSentTs + 1);
    // If the last "ts" was 5000 and the clock now reads 4990, 5001 is sent. The uptime still comes
    // from the clock reading itself.
    const LanAnnouncement announcement{.deviceId = m_deviceId,
                                       .ip = m_ip,
                                       .startedAt = m_startedAt,
                                       .uptime = m_startedAt.secsTo(sentAt),
                                       .ts = m_lastSentTs};
    const QByteArray datagram = LanDatagram::encode(announcement, *m_key);
    for (const Endpoint &to : m_options.destinations()) {
        // A failed destination does not keep the others from being tried, and there is no retry
        // before the next period.
        if (m_socket->writeDatagram(datagram, to.address, to.port) < 0)
            qCDebug(lcLanDiscovery).noquote()
                    << "[LAN] announcement not sent:" << m_socket->errorString();
    }
}

void LanDiscoveryService::readDatagrams()
{
    // Drains the whole queue, because Qt does not emit readyRead again for new datagrams while an
    // earlier one is left unread.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        // Read at most one byte past the limit: enough to tell it is too big.
        const QNetworkDatagram received = m_socket->receiveDatagram(LanDatagram::kMaxBytes + 1);
        // Tested after the read on purpose: without a key the datagram must still leave the queue,
        // or this loop would never end.
        if (!m_key)
            continue;
        const auto announcement = LanDatagram::decode(received.data(), *m_key);
        if (!announcement) {
            qCDebug(lcLanDiscovery)
                    << "[LAN] datagram ignored from" << received.senderAddress().toString();
            continue;
        }
        switch (m_table.accept(*announcement, now())) {
        case LanPeerTable::Outcome::newPeer:
            qCInfo(lcLanDiscovery).noquote() << "🖥️ [LAN] new terminal" << announcement->deviceId
                                             << "at" << announcement->ip;
            emit peersChanged(m_table.peers());
            break;
        case LanPeerTable::Outcome::updated: emit peersChanged(m_table.peers()); break;
        case LanPeerTable::Outcome::clone: {
            // Once a run: a clone announces every period.
            if (!m_cloneReported) {
                // Neither start() nor setKey() resets this flag, so the warning appears once in
                // the life of this object.
                m_cloneReported = true;
                const QString details = QStringLiteral("%1 @ %2").arg(m_deviceId, announcement->ip);
                qCWarning(lcLanDiscovery).noquote()
                        << "⚠️ [LAN] another terminal announces this terminal's id:" << details;
                if (m_diagnostics)
                    m_diagnostics->add(QStringLiteral("network"), QStringLiteral("warn"),
                                       QStringLiteral("Şəbəkədə başqa terminal bu terminalın "
                                                      "identifikatorunu işlədir"),
                                       details);
            }
            break;
        }
        // These outcomes emit no signal and write no log line.
        case LanPeerTable::Outcome::own:
        case LanPeerTable::Outcome::replayed:
        case LanPeerTable::Outcome::full: break;
        }
    }
}

void LanDiscoveryService::checkStale()
{
    // All peers that have gone stale are removed in one pass, so listeners get one signal with the
    // remaining list, however many left.
    const QStringList removed = m_table.removeStale(now(), m_options.staleAge);
    if (removed.isEmpty())
        return;
    for (const QString &id : removed)
        qCInfo(lcLanDiscovery).noquote() << "🖥️ [LAN] terminal gone:" << id;
    emit peersChanged(m_table.peers());
}

} // namespace velmora::pos
