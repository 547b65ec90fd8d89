#pragma once

#include "platform/async/CoalescingRun.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class DiagnosticsLog;
}

namespace velmora::pos {

class AppDatabase;

// One server write made on the terminal first, kept until the server took it.
struct PendingServerWrite
{
    // Names what it writes: the kind, ":" and the id ("combo:c-1"). A newer
    // write with the same key replaces the older one.
    QString key;
    QByteArray method; // "POST", "PATCH" or "DELETE"
    QString path;      // relative to the server address, "/menu/products"
    QByteArray body;   // JSON text, sent byte for byte on a POST
    // The order (its local id) whose outgoing-queue entries the server must
    // have first: the order itself under its local or server id and the
    // payments naming it (a loyalty settlement is about it); none: sent at the
    // next replay.
    std::optional<QString> afterClientId;
    // Sent as "Idempotency-Key", so a replay whose answer was lost is not a
    // second write. Made once for the user's action; empty: add() makes one.
    // A write whose body is made anew when sent (BodyMaker) sends it as it is
    // while that body is the stored one, else it with the body's fingerprint:
    // a newer local state is a new write, the same one a repeat.
    QString idempotencyKey;

    // The kind: the key up to its first ":" ("combo").
    QString kind() const;
    // The id: the key after its first ":" ("c-1").
    QString id() const;
    friend bool operator==(const PendingServerWrite &, const PendingServerWrite &) = default;
};

// The server writes the terminal made locally first and the server has not
// confirmed, in the order they were made. The list is kept in a file in the
// documents folder, rewritten whole and atomically at every change, so it
// survives a restart or a crash.
//
// The sync cycle replays it after its push (and the master-data pull before it
// reads the server's copy): in order, each write whose queue entry is not
// processed yet is left for a later replay; a write leaves the list when the
// server answers 2xx, or refuses it (a 4xx other than 401, 408 and 429): then a
// "sync" warning goes to the diagnostics log and the refusal hook of its kind
// runs. A DELETE answered 404 is done, not refused: what it deletes is gone. Any other failure
// keeps it and ends the replay, so a later write never overtakes one that could not be sent.
//
// A kept write waits while any queue entry of its order (afterClientId) is not
// processed, one in flight included.
//
// The pulls ask which local rows are unconfirmed (`unconfirmedIds("combo")`)
// and spare them: the server does not know them yet.
class PendingServerWrites
{
public:
    // `message`: the server's reason as its answer gave it.
    using RefusalHook = std::function<void(const PendingServerWrite &write, int status,
                                           const QString &message)>;
    // The body to send for a write, made from what is stored when it is sent;
    // no body: it is not sent this time (only logged) and stays listed.
    using BodyMaker = std::function<QCoro::Task<std::optional<QByteArray>>(PendingServerWrite)>;

    static QString defaultFilePath();
    // A fresh key for a write tried directly before it is kept, so the kept
    // write repeats the try under the same key.
    static QString newIdempotencyKey();

    PendingServerWrites(QString filePath, velmora::platform::ApiClient &api, AppDatabase &db,
                        velmora::platform::DiagnosticsLog &diagnostics);
    PendingServerWrites(const PendingServerWrites &) = delete;
    PendingServerWrites &operator=(const PendingServerWrites &) = delete;

    // Appends the write (dropping a listed one with the same key) and stores
    // the list; a write without an idempotency key gets one. False when the
    // file could not be written; the write is then not listed.
    bool add(PendingServerWrite write);
    // The listed write with this key, if any.
    std::optional<PendingServerWrite> find(const QString &key) const;
    // Puts the list back as it was for `key` before an add() whose change
    // could not be made: `previous` listed again (at the end), or the key gone.
    // False when the file could not be written.
    bool restore(const QString &key, const std::optional<PendingServerWrite> &previous);
    // Empties the list (after the local data was wiped: what it wrote is gone).
    void clear();
    QList<PendingServerWrite> entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QSet<QString> unconfirmedIds(const QString &kind) const;

    // Called for a write of `kind` the server refused, after it left the list.
    void setRefusalHook(const QString &kind, RefusalHook hook);
    // Writes of `kind` send what `maker` gives instead of their stored body.
    void setBodyMaker(const QString &kind, BodyMaker maker);

    // Sends the listed writes as described above. Never fails. A replay asked
    // for while one runs waits for it and then one more serves every caller.
    QCoro::Task<> replay();
    bool isReplaying() const { return m_replay.isRunning(); }

private:
    QCoro::Task<> replayOnce();
    QCoro::Task<bool> waitsForQueue(const PendingServerWrite &write);
    QCoro::Task<> send(const PendingServerWrite &write, QString idempotencyKey);
    void load();
    bool store(const QList<PendingServerWrite> &entries);
    void remove(const PendingServerWrite &write);

    QString m_filePath;
    velmora::platform::ApiClient &m_api;
    AppDatabase &m_db;
    velmora::platform::DiagnosticsLog &m_diagnostics;
    QList<PendingServerWrite> m_entries;
    QHash<QString, RefusalHook> m_refusalHooks;
    QHash<QString, BodyMaker> m_bodyMakers;
    velmora::platform::CoalescingRun m_replay;
};

} // namespace velmora::pos
