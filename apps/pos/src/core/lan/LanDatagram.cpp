/*
 * Turns a discovery announcement into signed JSON bytes and back. encode() writes the six values
 * and signs them in a fixed order; decode() checks size, shape and kinds first, then verifies the
 * signature over the same order, and only then returns an announcement. Both directions depend on
 * that order and on the exact text of each value, so a change to one side must be made on the
 * other too.
 */
#include "core/lan/LanDatagram.h"

#include "core/lan/LanSignature.h"
#include "core/sync/SyncJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariantList>

#include <cmath>

namespace velmora::pos {

namespace {

const QString kDiscoveryType = QStringLiteral("velmora_discovery");

// The order and the variant types must match the list in decode(). The start time enters as its
// wire text, the same text encode() writes into the JSON.
QVariantList signedValues(const LanAnnouncement &a)
{
    return {kDiscoveryType,
            a.deviceId,
            a.ip,
            LanDatagram::startedAtText(a.startedAt),
            QVariant::fromValue<qint64>(a.uptime),
            QVariant::fromValue<qint64>(a.ts)};
}

// A JSON number without a fraction that a double holds exactly.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Past this bound neighbouring whole numbers merge, as 2^53 + 1 reads as 2^53, so the signed
    // number could differ from the sent one. The bound also keeps the cast to qint64 in range. 5.0
    // gives 5, while 5.5 gives none.
    constexpr double kExact = 9007199254740992.0; // 2^53
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > kExact)
        return std::nullopt;
    return static_cast<qint64>(number);
}

} // namespace

namespace LanDatagram {

QString startedAtText(const QDateTime &startedAt)
{
    return startedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QByteArray encode(const LanAnnouncement &announcement, const LanKey &key)
{
    SyncJson json;
    json.text(QStringLiteral("type"), kDiscoveryType)
            .text(QStringLiteral("deviceId"), announcement.deviceId)
            .text(QStringLiteral("ip"), announcement.ip)
            .text(QStringLiteral("startedAt"), startedAtText(announcement.startedAt))
            .integer(QStringLiteral("uptime"), announcement.uptime)
            .integer(QStringLiteral("ts"), announcement.ts)
            .text(QStringLiteral("sig"), LanSignature::sign(key, signedValues(announcement)));
    return json.bytes();
}

std::optional<LanAnnouncement> decode(const QByteArray &datagram, const LanKey &key)
{
    // Tested before parsing, so an oversized datagram costs no JSON work. Exactly 2048 bytes still
    // pass.
    if (datagram.size() > kMaxBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(datagram, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue type = object.value(QStringLiteral("type"));
    const QJsonValue deviceId = object.value(QStringLiteral("deviceId"));
    const QJsonValue ip = object.value(QStringLiteral("ip"));
    const QJsonValue startedAt = object.value(QStringLiteral("startedAt"));
    const QJsonValue sig = object.value(QStringLiteral("sig"));
    // A "type" that is not a string reads as an empty text and fails the comparison, so it needs
    // no isString() test of its own.
    if (type.toString() != kDiscoveryType || !deviceId.isString() || !ip.isString()
        || !startedAt.isString() || !sig.isString())
        return std::nullopt;
    const auto uptime = wholeNumber(object.value(QStringLiteral("uptime")));
    const auto ts = wholeNumber(object.value(QStringLiteral("ts")));
    if (!uptime || !ts)
        return std::nullopt;
    // Kept as received for the signature. Writing the parsed time out again would turn
    // "09:15:02.120345" into "09:15:02.120", and a correct signature would no longer match.
    const QString startedAtWire = startedAt.toString();
    // Announced as local wall-clock time without a zone: read as this
    // computer's local time.
    QDateTime started = QDateTime::fromString(startedAtWire, Qt::ISODateWithMs);
    if (!started.isValid())
        return std::nullopt;
    // A text that does carry a zone, such as a trailing "Z", is converted here, so the result is
    // in local time either way.
    started = started.toLocalTime();

    // The signature covers the values as they were sent, so a sender writing
    // microseconds is checked over its own text.
    const QVariantList values = {kDiscoveryType,
                                 deviceId.toString(),
                                 ip.toString(),
                                 startedAtWire,
                                 QVariant::fromValue<qint64>(*uptime),
                                 QVariant::fromValue<qint64>(*ts)};
    if (!LanSignature::verify(key, values, sig.toString()))
        return std::nullopt;
    // Reached only after the signature matched. startedAt holds milliseconds at most, so encoding
    // this value again need not give the sender's text.
    return LanAnnouncement{.deviceId = deviceId.toString(),
                           .ip = ip.toString(),
                           .startedAt = started,
                           .uptime = *uptime,
                           .ts = *ts};
}

} // namespace LanDatagram

} // namespace velmora::pos
