#pragma once

#include "Parsed.h"

#include <QString>

// Engine.IO v4 packets over WebSocket: one text frame is one packet, its
// first character the packet type.
namespace velmora::socketio::engine {

enum class PacketType {
    Open = 0,
    Close = 1,
    Ping = 2,
    Pong = 3,
    Message = 4,
    Upgrade = 5,
    Noop = 6
};

struct Packet
{
    PacketType type = PacketType::Noop;
    QString data;
};

// The server's open packet.
struct OpenInfo
{
    QString sid;
    int pingIntervalMs = 0;
    int pingTimeoutMs = 0;
    // The most a packet we send may weigh, in bytes of UTF-8.
    qint64 maxPayload = 0;
};

QString encode(PacketType type, const QString &data = {});
Parsed<Packet> decode(const QString &frame);
Parsed<OpenInfo> parseOpen(const QString &data);

} // namespace velmora::socketio::engine
