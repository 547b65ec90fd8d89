// The programs the lab tests start on the lab's hosts: this test program run
// again as a child, as a terminal or as an intruder.
#include "LabTerminals.h"

#include "core/lan/LanDatagram.h"
#include "core/lan/LanDiscoveryService.h"
#include "core/lan/LanElectionService.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

using namespace lab;

// A terminal of the restaurant whose tenant id it is given: discovery and
// election on the real port, with the lab's periods. It says its state after
// every election and every change of its peers.
TEST(LanLabChild, RunsATerminal)
{
    const QString device = qEnvironmentVariable(kDeviceVariable);
    if (device.isEmpty())
        GTEST_SKIP() << "runs only as a terminal of the lab tests";
    LanDiscoveryService::Options options;
    options.period = kPeriod;
    options.staleAge = kStaleAge;
    LanDiscoveryService discovery(nullptr, options);
    discovery.setKey(LanKey::fromTenantId(qEnvironmentVariable(kTenantVariable)));
    LanElectionService election(discovery, kPeriod);
    const auto report = [&] {
        QStringList peers;
        for (const LanPeer &peer : discovery.peers())
            peers.append(peer.deviceId);
        say("@state " + QByteArray(roleWord(election.role())) + ' '
            + election.masterDeviceId().value_or(QStringLiteral("-")).toUtf8() + ' '
            + (peers.isEmpty() ? QByteArray("-") : peers.join(QLatin1Char(',')).toUtf8()));
    };
    discovery.start(device);
    ASSERT_TRUE(discovery.isRunning());
    election.start();
    // After the election's own handler, so the state said is the new one.
    QObject::connect(&discovery, &LanDiscoveryService::peersChanged, report);
    QObject::connect(&election, &LanElectionService::roleChanged, report);
    say("@started " + discovery.ip().toUtf8());
    report();
    runUntilOrphaned();
}

// A host without the restaurant's key trying to become everyone's master: it
// replays every announcement it hears (each at most once a period, for as long
// as it runs, so also after their sender has died) and announces an invented
// terminal started in 2001, unsigned, signed with another restaurant's key and
// with a real signature taken from another announcement.
TEST(LanLabChild, RunsAnIntruder)
{
    if (qEnvironmentVariable(kIntruderVariable) != QLatin1String("1"))
        GTEST_SKIP() << "runs only as the intruder of the lab tests";
    const QString ownAddress = qEnvironmentVariable(kAddressVariable);
    QUdpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress(QHostAddress::AnyIPv4), 19101,
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    QHash<QString, QList<QByteArray>> heard; // by device, in order heard
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram();
            if (datagram.senderAddress().toString() == ownAddress)
                continue;
            const QString device = QJsonDocument::fromJson(datagram.data())
                                           .object()
                                           .value(QStringLiteral("deviceId"))
                                           .toString();
            if (device.isEmpty())
                continue;
            if (!heard.contains(device))
                say("@heard " + device.toUtf8());
            heard[device].append(datagram.data());
        }
    });

    const auto send = [&](const QByteArray &datagram) {
        socket.writeDatagram(datagram, QHostAddress(QHostAddress::Broadcast), 19101);
    };
    const LanKey otherRestaurant = *LanKey::fromTenantId(QStringLiteral("lab-other-restaurant"));
    qint64 ts = QDateTime::currentMSecsSinceEpoch();
    QTimer attack;
    QObject::connect(&attack, &QTimer::timeout, [&] {
        const LanAnnouncement early{.deviceId = kForgedDevice,
                                    .ip = ownAddress,
                                    .startedAt = QDateTime(QDate(2001, 1, 1), QTime(8, 0)),
                                    .uptime = 1,
                                    .ts = ++ts};
        QJsonObject wrongKey =
                QJsonDocument::fromJson(LanDatagram::encode(early, otherRestaurant)).object();
        send(QJsonDocument(wrongKey).toJson(QJsonDocument::Compact));
        QJsonObject unsigned_ = wrongKey;
        unsigned_.remove(QStringLiteral("sig"));
        send(QJsonDocument(unsigned_).toJson(QJsonDocument::Compact));
        for (auto it = heard.cbegin(); it != heard.cend(); ++it) {
            // A real signature on an altered start.
            QJsonObject altered = QJsonDocument::fromJson(it->last()).object();
            altered.insert(QStringLiteral("startedAt"), QStringLiteral("2001-01-01T08:00:00.000"));
            send(QJsonDocument(altered).toJson(QJsonDocument::Compact));
            // Replays: the first ever heard of each device and the latest.
            send(it->first());
            send(it->last());
        }
    });
    attack.start(kPeriod);
    say("@started " + ownAddress.toUtf8());
    runUntilOrphaned();
}

} // namespace
