#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

// One queue entry another terminal hands to the master: the push item of its
// queue, with the key that names the entry wherever it goes ("relayKey": the
// first terminal's device id, row id and creation time), and the payload's
// text exactly as sent, so the server receives the entry as the terminal
// queued it.
struct LanRelayEntry
{
    QString clientId;
    QString entityType;
    QString operation;
    QJsonObject payload;
    QByteArray payloadText;
    // The entry's creation time; absent when the item had no "timestamp".
    std::optional<QDateTime> createdAt;
    QString relayKey;
};

struct LanRelayBatch
{
    QString deviceId;
    QList<LanRelayEntry> entries;
};

// Reads the body of POST "/sync/push" whole before anything is applied: an
// object with "deviceId" (text) and "items" (a list, absent or null for none),
// each item an object with the texts "clientId", "entityType", "operation",
// "relayKey" (not empty), the object "payload" and, when present, a readable
// "timestamp". The first fault found is `error`; then there are no entries.
struct LanRelayRead
{
    std::optional<LanRelayBatch> batch;
    QString error;
};
LanRelayRead readLanRelayBatch(const QByteArray &body);

} // namespace velmora::pos
