/*
 * Translates between text frames and typed Engine.IO packets, and checks the JSON in the server's
 * open packet. The client decodes each frame first and passes the data of an Open packet on to
 * parseOpen. Bad input comes back as a Parsed with an error text, which the client reports as a
 * protocol error.
 */
#include "EngineIoPacket.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <limits>

namespace velmora::socketio::engine {

QString encode(PacketType type, const QString &data)
{
    // The enum's values are the digits on the wire: a Message with "2x" becomes "42x".
    return QString::number(int(type)) + data;
}

Parsed<Packet> decode(const QString &frame)
{
    if (frame.isEmpty())
        return Parsed<Packet>::fail(QStringLiteral("empty Engine.IO packet"));
    const QChar first = frame.front();
    // This range is exactly that of PacketType, which makes the cast below valid.
    if (first < u'0' || first > u'6')
        return Parsed<Packet>::fail(QStringLiteral("unknown Engine.IO packet type"));
    return Parsed<Packet>::ok(Packet{PacketType(first.unicode() - u'0'), frame.mid(1)});
}

namespace {

// A whole number of milliseconds (or bytes) in a range a timer can hold.
std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 max)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast, since converting a double that qint64 cannot hold is
    // undefined. A fraction fails the last test: 1.5 comes back as 1.
    if (number < 0 || number > double(max) || number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

} // namespace

Parsed<OpenInfo> parseOpen(const QString &data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Parsed<OpenInfo>::fail(QStringLiteral("the open packet is not a JSON object"));
    const QJsonObject open = document.object();
    const QJsonValue sid = open.value(QStringLiteral("sid"));
    // Both times together drive one timer, so each stays well inside an int.
    constexpr qint64 maxTime = std::numeric_limits<int>::max() / 2;
    const auto interval = wholeNumber(open.value(QStringLiteral("pingInterval")), maxTime);
    const auto timeout = wholeNumber(open.value(QStringLiteral("pingTimeout")), maxTime);
    if (!sid.isString() || sid.toString().isEmpty() || !interval || !timeout)
        return Parsed<OpenInfo>::fail(
                QStringLiteral("the open packet lacks sid, pingInterval or pingTimeout"));
    OpenInfo info{sid.toString(), int(*interval), int(*timeout), 0};
    const QJsonValue maxPayload = open.value(QStringLiteral("maxPayload"));
    if (!maxPayload.isUndefined()) {
        const auto bytes = wholeNumber(maxPayload, std::numeric_limits<qint64>::max() / 2);
        // In OpenInfo a 0 stands for "no limit given", so a 0 from the server is refused rather
        // than taken as unlimited.
        if (!bytes || *bytes == 0)
            return Parsed<OpenInfo>::fail(
                    QStringLiteral("the open packet's maxPayload is invalid"));
        info.maxPayload = *bytes;
    }
    return Parsed<OpenInfo>::ok(info);
}

} // namespace velmora::socketio::engine
