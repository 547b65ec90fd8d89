#pragma once

#include "Parsed.h"

#include <QJsonValue>
#include <QString>

#include <optional>

// Socket.IO v5 packets, carried in Engine.IO message packets:
//   <type>[<namespace>,][<ack id>][<JSON payload>]
// The binary kinds (attachments) are not supported.
namespace velmora::socketio::packet {

enum class PacketType {
    Connect = 0,
    Disconnect = 1,
    Event = 2,
    Ack = 3,
    ConnectError = 4,
    BinaryEvent = 5,
    BinaryAck = 6,
};

struct Packet
{
    PacketType type = PacketType::Event;
    QString nsp = QStringLiteral("/");
    std::optional<qint64> id;
    // An object (connect, connect error), a list (event, ack) or undefined.
    QJsonValue data = QJsonValue::Undefined;
};

QString encode(const Packet &packet);
// Reads and checks one packet as a server sends it: a connect carries an
// object, a connect error an object, an event a list starting with its name,
// an ack an id and a list.
Parsed<Packet> decode(const QString &text);

} // namespace velmora::socketio::packet
