/*
 * Turns Socket.IO packets into text and back. encode() writes type, namespace, id and payload in
 * that order and checks nothing; decode() moves one index through the text in the same order, then
 * checks the payload's shape against the type. Failures come back in the Parsed result with a
 * reason, and neither function keeps state between calls.
 */
#include "SocketIoPacket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace velmora::socketio::packet {

namespace {

// Ids are counters; more digits than this cannot come from a sane peer.
constexpr int maxIdDigits = 15;

Parsed<Packet> fail(const QString &why)
{
    return Parsed<Packet>::fail(QStringLiteral("malformed Socket.IO packet: ") + why);
}

} // namespace

QString encode(const Packet &packet)
{
    QString text = QString::number(int(packet.type));
    // The default namespace is left out and any other ends with a comma, which keeps it apart from
    // the id: an event in "/realtime" with id 7 becomes 2/realtime,7["chat","hi"], the same one in
    // "/" becomes 27["chat","hi"].
    if (packet.nsp != QLatin1String("/"))
        text += packet.nsp + u',';
    if (packet.id)
        text += QString::number(*packet.id);
    if (packet.data.isObject())
        text += QString::fromUtf8(
                QJsonDocument(packet.data.toObject()).toJson(QJsonDocument::Compact));
    else if (packet.data.isArray())
        text += QString::fromUtf8(
                QJsonDocument(packet.data.toArray()).toJson(QJsonDocument::Compact));
    return text;
}

Parsed<Packet> decode(const QString &text)
{
    if (text.isEmpty())
        return fail(QStringLiteral("empty"));
    const QChar first = text.front();
    // The range check must come before the cast to PacketType, so that the enum only holds values
    // it names.
    if (first < u'0' || first > u'6')
        return fail(QStringLiteral("unknown type"));
    Packet packet;
    packet.type = PacketType(first.unicode() - u'0');
    if (packet.type == PacketType::BinaryEvent || packet.type == PacketType::BinaryAck)
        return Parsed<Packet>::fail(QStringLiteral("binary Socket.IO packets are not supported"));

    qsizetype at = 1;
    if (at < text.size() && text.at(at) == u'/') {
        // In 2/realtime,7["chat"] the comma is at index 10, so the namespace is the 9 characters
        // from index 1 and reading goes on at 11. Without a comma, as in 1/realtime, the rest of
        // the text is the namespace.
        const qsizetype comma = text.indexOf(u',', at);
        const qsizetype end = comma < 0 ? text.size() : comma;
        packet.nsp = text.mid(at, end - at);
        at = comma < 0 ? end : comma + 1;
    }
    const qsizetype idStart = at;
    // isDigit() also accepts digits of other scripts, hence the extra ASCII limit.
    while (at < text.size() && text.at(at).isDigit() && text.at(at).unicode() < 128)
        ++at;
    if (at > idStart) {
        // At most 15 digits fit a qint64 with room to spare, so the conversion below cannot
        // overflow.
        if (at - idStart > maxIdDigits)
            return fail(QStringLiteral("ack id too long"));
        packet.id = text.mid(idStart, at - idStart).toLongLong();
    }
    if (at < text.size()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.mid(at).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return fail(QStringLiteral("payload is not JSON (%1)").arg(error.errorString()));
        if (!document.isArray() && !document.isObject())
            return fail(QStringLiteral("payload is neither an object nor a list"));
        packet.data =
                document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }

    // Socket's dispatch() dereferences an ack's id and takes an event's first element without
    // checking again, so these cases must stay as strict as they are.
    switch (packet.type) {
    case PacketType::Connect:
    case PacketType::ConnectError:
        if (!packet.data.isObject())
            return fail(QStringLiteral("a connect answer needs an object"));
        break;
    case PacketType::Event:
        if (!packet.data.isArray() || packet.data.toArray().isEmpty()
            || !packet.data.toArray().first().isString())
            return fail(QStringLiteral("an event needs a list starting with its name"));
        break;
    case PacketType::Ack:
        if (!packet.id || !packet.data.isArray())
            return fail(QStringLiteral("an ack needs an id and a list"));
        break;
    case PacketType::Disconnect:
    case PacketType::BinaryEvent:
    case PacketType::BinaryAck: break;
    }
    return Parsed<Packet>::ok(packet);
}

} // namespace velmora::socketio::packet
