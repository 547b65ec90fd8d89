/*
 * Keeps server writes made locally in a list, both in memory and as a JSON array on disk, and
 * sends them in list order. The constructor loads the file; add and restore build a changed copy,
 * store it and adopt it only once it is on disk. A replay walks a snapshot of the list: a write
 * may first wait for its order's queue entries and take a new body from its kind's maker, then it
 * is sent and leaves the list on success or refusal. The list can change while a send is awaited,
 * so a finished write is removed by full equality, not by key or position.
 */
#include "core/sync/PendingServerWrites.h"

#include "platform/api/ApiAnswer.h"
#include "platform/api/ApiClient.h"
#include "core/database/AppDatabase.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/sync/OrderQueueEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

using namespace velmora::platform;

namespace velmora::pos {

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace {

const QString kFileName = QStringLiteral("velmora_pending_server_writes.json");

// The stored form, which fromJson reads back by the same member names; a name changed on one side
// only would make load drop or misread writes already on disk.
QJsonObject toJson(const PendingServerWrite &write)
{
    QJsonObject json{{"key", write.key},
                     {"method", QString::fromLatin1(write.method)},
                     {"path", write.path},
                     {"body", QString::fromUtf8(write.body)}};
    if (write.afterClientId)
        json.insert(QStringLiteral("afterClientId"), *write.afterClientId);
    json.insert(QStringLiteral("idempotencyKey"), write.idempotencyKey);
    return json;
}

// Key, method, path and body must be strings, though they may be empty. A missing one, or a value
// that is not an object (read as an empty object), gives nullopt and load skips that write while
// keeping the others.
std::optional<PendingServerWrite> fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    const QJsonValue key = json.value(QStringLiteral("key"));
    const QJsonValue method = json.value(QStringLiteral("method"));
    const QJsonValue path = json.value(QStringLiteral("path"));
    const QJsonValue body = json.value(QStringLiteral("body"));
    const QJsonValue after = json.value(QStringLiteral("afterClientId"));
    const QJsonValue idempotencyKey = json.value(QStringLiteral("idempotencyKey"));
    if (!key.isString() || !method.isString() || !path.isString() || !body.isString())
        return std::nullopt;
    PendingServerWrite write{key.toString(), method.toString().toLatin1(), path.toString(),
                             body.toString().toUtf8(), std::nullopt};
    if (after.isString())
        write.afterClientId = after.toString();
    // A missing idempotency key reads as an empty string, which load takes as the sign to make
    // one.
    write.idempotencyKey = idempotencyKey.toString();
    return write;
}

// A refusal the server will give again: the write cannot ever succeed.
// 401 (signed out), 408 and 429 (try later) are not refusals of the write.
bool isRefusal(const std::optional<int> &status)
{
    // No status at all (no HTTP answer) counts as not refused, so the write is kept: 404 and 422
    // give true; 401, 429, 500 and an empty status give false.
    return status && *status >= 400 && *status < 500 && *status != 401 && *status != 408
            && *status != 429;
}

} // namespace

QString PendingServerWrite::kind() const
{
    // A key without a colon is its own kind.
    return key.section(QLatin1Char(':'), 0, 0);
}

QString PendingServerWrite::id() const
{
    // Only the first colon splits: "a:b:c" has the id "b:c", and a key without a colon has an
    // empty id.
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : key.mid(colon + 1);
}

QString PendingServerWrites::newIdempotencyKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString PendingServerWrites::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')
            + kFileName;
}

// The list is read before the constructor returns, so the unconfirmed ids are known before any
// pull can ask. The replay callback holds this object's address, which therefore has to stay put.
PendingServerWrites::PendingServerWrites(QString filePath, ApiClient &api, AppDatabase &db,
                                         DiagnosticsLog &diagnostics)
    : m_filePath(std::move(filePath))
    , m_api(api)
    , m_db(db)
    , m_diagnostics(diagnostics)
    , m_replay([this] { return replayOnce(); })
{
    load();
}

void PendingServerWrites::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSync) << "pending server writes not readable:" << file.errorString();
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray()) {
        qCWarning(lcSync) << "pending server writes file is damaged; starting empty";
        return;
    }
    // Remembers that a key was made, so the file is rewritten once after the loop and not per
    // entry.
    bool keysMade = false;
    for (const QJsonValue &value : document.array()) {
        std::optional<PendingServerWrite> write = fromJson(value);
        if (!write) {
            qCWarning(lcSync) << "an unreadable pending server write was dropped";
            continue;
        }
        // Kept before writes carried keys: one now, stored, so every later
        // replay repeats it.
        if (write->idempotencyKey.isEmpty()) {
            write->idempotencyKey = newIdempotencyKey();
            keysMade = true;
        }
        m_entries.append(*write);
    }
    if (keysMade)
        store(m_entries);
}

// Writes the given list, not m_entries, so a caller can try a change on disk before taking it into
// memory.
bool PendingServerWrites::store(const QList<PendingServerWrite> &entries)
{
    QJsonArray list;
    for (const PendingServerWrite &write : entries)
        list.append(toJson(write));
    const QByteArray content = QJsonDocument(list).toJson(QJsonDocument::Compact);
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure at
    // any step below leaves the earlier list on disk intact.
    QSaveFile file(m_filePath);
    // The kept bodies can name customers (a create, a loyalty call): readable
    // by the store's user alone, as the store is.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(content) != content.size() || !file.commit()) {
        qCWarning(lcSync) << "pending server writes not stored:" << file.errorString();
        return false;
    }
    return true;
}

bool PendingServerWrites::add(PendingServerWrite write)
{
    if (write.idempotencyKey.isEmpty())
        write.idempotencyKey = newIdempotencyKey();
    QList<PendingServerWrite> next = m_entries;
    // The older write with this key must go before the append, which moves from write and leaves
    // its key unusable for the comparison. The replacement goes to the end, so it is sent after
    // everything already listed.
    next.removeIf([&](const PendingServerWrite &listed) { return listed.key == write.key; });
    next.append(std::move(write));
    if (!store(next))
        return false;
    m_entries = std::move(next);
    return true;
}

std::optional<PendingServerWrite> PendingServerWrites::find(const QString &key) const
{
    for (const PendingServerWrite &write : m_entries) {
        if (write.key == key)
            return write;
    }
    return std::nullopt;
}

bool PendingServerWrites::restore(const QString &key,
                                  const std::optional<PendingServerWrite> &previous)
{
    // Whatever is listed under the key goes first, so the key is never listed twice when the
    // previous write comes back.
    QList<PendingServerWrite> next = m_entries;
    next.removeIf([&](const PendingServerWrite &listed) { return listed.key == key; });
    if (previous)
        next.append(*previous);
    if (!store(next))
        return false;
    m_entries = std::move(next);
    return true;
}

void PendingServerWrites::clear()
{
    store({});
    m_entries.clear();
}

void PendingServerWrites::remove(const PendingServerWrite &write)
{
    // Only this very write: one added under the same key meanwhile stays.
    QList<PendingServerWrite> next = m_entries;
    // Equality covers every field, the idempotency key included, so a newer write with the same
    // key but another body or idempotency key does not match. With no match the file is left
    // untouched.
    if (next.removeAll(write) == 0)
        return;
    // Kept in memory even when the file cannot be written: the server has it.
    store(next);
    m_entries = std::move(next);
}

QSet<QString> PendingServerWrites::unconfirmedIds(const QString &kind) const
{
    QSet<QString> ids;
    for (const PendingServerWrite &write : m_entries) {
        if (write.kind() == kind)
            ids.insert(write.id());
    }
    return ids;
}

void PendingServerWrites::setRefusalHook(const QString &kind, RefusalHook hook)
{
    m_refusalHooks.insert(kind, std::move(hook));
}

void PendingServerWrites::setBodyMaker(const QString &kind, BodyMaker maker)
{
    m_bodyMakers.insert(kind, std::move(maker));
}

QCoro::Task<> PendingServerWrites::replay()
{
    try {
        co_await m_replay.run();
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "pending server writes not replayed:" << error.what();
    }
}

QCoro::Task<bool> PendingServerWrites::waitsForQueue(const PendingServerWrite &write)
{
    // A write tied to no order never waits, and the database is not asked.
    if (!write.afterClientId)
        co_return false;
    co_return co_await orderHasUnsentQueueEntries(m_db, *write.afterClientId);
}

QCoro::Task<> PendingServerWrites::send(const PendingServerWrite &write, QString idempotencyKey)
{
    const ApiRequestOptions options{.silent = true, .idempotencyKey = idempotencyKey};
    // The POST body goes out as the stored text, which keeps details such as 2.0 that parsing and
    // writing again could turn into 2. PATCH and DELETE bodies are parsed, and text that is not a
    // JSON object becomes an empty object.
    if (write.method == "POST") {
        co_await m_api.postJsonText(write.path, write.body, options);
    } else {
        const QJsonValue body = QJsonDocument::fromJson(write.body).object();
        if (write.method == "PATCH")
            co_await m_api.patch(write.path, body, options);
        else if (write.method == "DELETE")
            co_await m_api.del(write.path, body, options);
        else
            throw std::invalid_argument("unknown method " + write.method.toStdString());
    }
}

QCoro::Task<> PendingServerWrites::replayOnce()
{
    // A copy, because m_entries can change at each co_await below and would break the iteration.
    // Writes added meanwhile are left for a later replay.
    const QList<PendingServerWrite> snapshot = m_entries;
    for (const PendingServerWrite &write : snapshot) {
        // A waiting write is passed over without ending the replay, so writes of other orders
        // still go out.
        if (co_await waitsForQueue(write))
            continue;
        PendingServerWrite outgoing = write;
        QString idempotencyKey = write.idempotencyKey;
        // A kind without a maker gives an empty function, and the stored body is sent under the
        // stored key. The maker is copied out of the hash, so it stays valid while it is awaited.
        if (const BodyMaker maker = m_bodyMakers.value(write.kind())) {
            const std::optional<QByteArray> body = co_await maker(write);
            if (!body) {
                qCWarning(lcSync) << "pending server write" << write.key
                                  << "has no body to send now; kept";
                continue;
            }
            outgoing.body = *body;
            // Key "k" with a changed body becomes "k." and the first 16 hex digits of the body's
            // SHA-256. The same body gives the same key again, so a repeat is recognised, while
            // another body does not reuse a key already sent with different content.
            if (outgoing.body != write.body)
                idempotencyKey += QLatin1Char('.')
                        + QCryptographicHash::hash(outgoing.body, QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(16);
        }
        try {
            co_await send(outgoing, idempotencyKey);
        } catch (const ApiException &error) {
            // Ends the whole replay, not just this write: the later ones stay listed behind it and
            // keep their order.
            if (!isRefusal(error.status())) {
                qCWarning(lcSync) << "pending server write" << write.key
                                  << "not sent, kept:" << error.what();
                co_return;
            }
            // The status is present here, since isRefusal gives false without one.
            const int status = *error.status();
            // Removed before the hook runs, so the hook finds the list without the refused write.
            remove(write);
            if (write.method == "DELETE" && status == 404)
                continue;
            m_diagnostics.add(QStringLiteral("sync"), QStringLiteral("warn"),
                              QStringLiteral("Server yazını rədd etdi: %1").arg(write.key),
                              QStringLiteral("%1 %2: HTTP %3 %4")
                                      .arg(QString::fromLatin1(write.method), write.path)
                                      .arg(status)
                                      .arg(error.message()));
            if (const auto hook = m_refusalHooks.value(write.kind()))
                hook(write, status, serverMessageOf(error.body()).value_or(error.message()));
            continue;
        }
        // Takes the listed write, not outgoing: a body made anew would differ from the stored one
        // and the equality in remove would find nothing.
        remove(write);
    }
}

} // namespace velmora::pos
