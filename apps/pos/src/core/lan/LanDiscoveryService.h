#pragma once

#include "core/lan/LanKey.h"
#include "core/lan/LanPeer.h"
#include "core/lan/LanPeerTable.h"

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora::platform {
class DiagnosticsLog;
}

class QUdpSocket;

namespace velmora::pos {

// Where an announcement goes.
struct LanEndpoint
{
    QHostAddress address;
    quint16 port = 0;
};

// How discovery binds, where it announces and how it tells time.
struct LanDiscoveryOptions
{
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 port = 19101; // 0: any free port (tests)
    // Where announcements go; the limited broadcast on the port by default.
    std::function<QList<LanEndpoint>()> destinations;
    std::chrono::milliseconds period{5000};
    std::chrono::milliseconds staleAge{15000};
    std::function<QDateTime()> clock;
    std::function<std::optional<QList<QStringList>>()> interfaces;
};

// Finds the other terminals of this restaurant: announces this terminal by a
// signed datagram every period and keeps the list of those it hears, dropping
// one silent for longer than the stale age.
//
// Without the restaurant key (no tenant id) it neither announces nor listens;
// a new key forgets every peer. What is heard passes `LanDatagram::decode`
// and `LanPeerTable`: unsigned, foreign, replayed, oversized datagrams and a
// clone of this terminal's id never reach the list. All on the event loop.
class LanDiscoveryService : public QObject
{
    Q_OBJECT
public:
    using Endpoint = LanEndpoint;
    using Options = LanDiscoveryOptions;

    // `diagnostics` may be null (no problem log: only the program's log).
    explicit LanDiscoveryService(velmora::platform::DiagnosticsLog *diagnostics,
                                 Options options = {}, QObject *parent = nullptr);
    ~LanDiscoveryService() override;

    // Once per run: chooses the address, binds and starts announcing. A socket
    // that cannot be bound leaves the service not running, without peers.
    // Calling it again while running changes nothing.
    void start(const QString &deviceId);
    // The restaurant key, or none; a different key forgets every peer.
    void setKey(std::optional<LanKey> key);

    bool isRunning() const { return m_running; }
    QString deviceId() const { return m_deviceId; }
    QString ip() const { return m_ip; }
    QDateTime startedAt() const { return m_startedAt; }
    quint16 boundPort() const;
    // The live peers, in first-heard order.
    QList<LanPeer> peers() const { return m_table.peers(); }

    // Announces at once (the timer does it every period).
    void broadcast();
    // Drops the silent peers now (the timer does it every period).
    void checkStale();

signals:
    // The whole list after every accepted datagram and after a check that
    // dropped someone.
    void peersChanged(const QList<LanPeer> &peers);

private:
    void readDatagrams();
    QDateTime now() const;

    velmora::platform::DiagnosticsLog *m_diagnostics;
    Options m_options;
    std::optional<LanKey> m_key;
    QUdpSocket *m_socket = nullptr;
    bool m_running = false;
    QString m_deviceId;
    QString m_ip;
    QDateTime m_startedAt;
    qint64 m_lastSentTs = 0;
    LanPeerTable m_table;
    bool m_cloneReported = false;
    QTimer m_broadcastTimer;
    QTimer m_staleTimer;
};

} // namespace velmora::pos
