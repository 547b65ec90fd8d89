/*
 * Sends this terminal's waiting queue entries to a LAN master and records what the master answered
 * for them. handOverAll repeats one cycle: batch selects rows, oneWriteShare cuts them to a body
 * size, handSplittingRefusals posts them, and readResults and mark turn the answer into row
 * states. The relay key ties a result to its row, so the device id used to build the body must
 * also be used to read the answer. Ids of refused rows are carried through the run and kept out of
 * later selections. Each answered request is marked before the next one is sent, so a later
 * failure does not undo it.
 */
#include "core/lan/LanRelayHandOver.h"

#include "platform/api/ApiClient.h"
#include "core/database/AppDatabase.h"
#include "core/lan/LanClient.h"
#include "core/lan/LanRelayStore.h"
#include "core/sync/SyncJson.h"
#include "core/sync/SyncPush.h"
#include "core/sync/SyncService.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcLanHandOver, "velmora.lan.handover")

namespace LanRelayHandOver {

QString relayKey(const QString &deviceId, const SyncQueueEntity &row)
{
    if (row.relayKey() && !row.relayKey()->isEmpty())
        return *row.relayKey();
    // Device "T2", row 17, created at second 1700000000 gives "T2/17/1700000000". The key is built
    // again when the answer is read, so it must depend only on values that stay the same between
    // sending and reading.
    return deviceId + QLatin1Char('/') + QString::number(row.id()) + QLatin1Char('/')
            + QString::number(row.createdAt().toSecsSinceEpoch());
}

QCoro::Task<QList<SyncQueueEntity>> batch(AppDatabase &db, QSet<qint64> skipped)
{
    const SyncQueueTable &q = db.syncQueue();
    Expr kinds;
    // The kinds are joined by "or", each one matching entity type and operation together, so a
    // known type with another operation is not selected.
    for (const auto &[entityType, operation] : LanRelayStore::relayedKinds())
        kinds = kinds
                || (q.col(QStringLiteral("entity_type")).eq(entityType)
                    && q.col(QStringLiteral("operation")).eq(operation));
    // Refused rows may still match the condition, and being old they would sort to the front.
    // Reading that many more keeps them from crowding out the rows behind: with 3 skipped, 53 are
    // read, at most 3 removed and 50 kept. The id settles the order of rows created at the same
    // time.
    QList<SyncQueueEntity> rows = co_await q.select(Query{
            .where = sendableSyncEntries(q) && kinds,
            .orderBy = {q.col(QStringLiteral("created_at")).asc(),
                        q.col(QStringLiteral("id")).asc()},
            .limit = kBatchLimit + int(skipped.size()),
    });
    rows.removeIf([&skipped](const SyncQueueEntity &row) { return skipped.contains(row.id()); });
    co_return rows.first(std::min<qsizetype>(rows.size(), kBatchLimit));
}

namespace {

QByteArray handOverItem(const QString &deviceId, const SyncQueueEntity &row)
{
    // The payload is spliced in as stored text, not parsed and written anew, which keeps its
    // member order. It must be valid JSON, since one broken payload makes the whole body
    // unreadable; the splitting in handSplittingRefusals then narrows that down to its row.
    return "{\"clientId\":" + SyncJson::quoted(row.clientId())
            + ",\"entityType\":" + SyncJson::quoted(row.entityType()) + ",\"operation\":"
            + SyncJson::quoted(row.operation()) + ",\"payload\":" + row.payload().trimmed().toUtf8()
            + ",\"timestamp\":" + SyncJson::quoted(SyncPush::timestamp(row.createdAt()))
            + ",\"relayKey\":" + SyncJson::quoted(relayKey(deviceId, row)) + '}';
}

// The body without items, used to count its fixed bytes. It must keep the same shape as body(), or
// the sizes in oneWriteShare no longer match what is sent.
QByteArray handOverFrame(const QString &deviceId)
{
    return "{\"deviceId\":" + SyncJson::quoted(deviceId) + ",\"items\":[]}";
}

} // namespace

QByteArray body(const QString &deviceId, const QList<SyncQueueEntity> &rows)
{
    QByteArrayList items;
    for (const SyncQueueEntity &row : rows)
        items << handOverItem(deviceId, row);
    return "{\"deviceId\":" + SyncJson::quoted(deviceId) + ",\"items\":[" + items.join(',') + "]}";
}

QList<SyncQueueEntity> oneWriteShare(const QString &deviceId, const QList<SyncQueueEntity> &rows)
{
    if (rows.isEmpty())
        return rows;
    constexpr qsizetype kLargeBodyBytes = 256 * 1024;
    const qsizetype frame = handOverFrame(deviceId).size();
    const qsizetype first = frame + handOverItem(deviceId, rows.first()).size();
    // The oldest row alone decides the limit: if it fits in one write, the rest must fit there
    // with it.
    const qsizetype limit = first <= ApiClient::kOneWriteBodyBytes ? ApiClient::kOneWriteBodyBytes
                                                                   : kLargeBodyBytes;
    qsizetype size = first;
    // Counting starts at one, so the oldest row goes even when it exceeds the limit by itself; a
    // row that large cannot block the queue.
    qsizetype taken = 1;
    while (taken < rows.size()) {
        // The extra byte is the comma between two items. The loop stops at the first row that does
        // not fit, even if a smaller one follows, so rows leave in order.
        size += 1 + handOverItem(deviceId, rows.at(taken)).size();
        if (size > limit)
            break;
        ++taken;
    }
    return rows.first(taken);
}

QList<Outcome> readResults(const QByteArray &answer, const QString &deviceId,
                           const QList<SyncQueueEntity> &rows)
{
    // A body that is not JSON ends up here as an undefined value and so takes the same throw as a
    // missing list.
    const QJsonValue data = QJsonDocument::fromJson(answer).object().value(QStringLiteral("data"));
    if (!data.isArray())
        throw LanHandOverError("the master's answer has no list of results");
    // The pointers lead into the caller's list, which must stay unchanged while the results are
    // read.
    QHash<QString, const SyncQueueEntity *> rowOfKey;
    for (const SyncQueueEntity &row : rows)
        rowOfKey.insert(relayKey(deviceId, row), &row);
    QList<Outcome> outcomes;
    QSet<qint64> closed;
    for (const QJsonValue &value : data.toArray()) {
        const QJsonObject result = value.toObject();
        const QJsonValue key = result.value(QStringLiteral("relayKey"));
        const QJsonValue status = result.value(QStringLiteral("status"));
        // One malformed result rejects the whole answer, including results already read. Nothing
        // has been marked at this point, so the rows keep their state.
        if (!key.isString() || !status.isString())
            throw LanHandOverError("a result of the master has no relay key or status");
        // A row is closed by the first result naming it: a later one must not
        // send again what the master took.
        const auto row = rowOfKey.constFind(key.toString());
        if (row == rowOfKey.cend() || closed.contains((*row)->id()))
            continue;
        closed.insert((*row)->id());
        const QJsonValue error = result.value(QStringLiteral("error"));
        outcomes << Outcome{(*row)->id(), status.toString() == QLatin1String("success"),
                            error.isString() ? std::optional(error.toString()) : std::nullopt,
                            (*row)->retryCount()};
    }
    return outcomes;
}

QCoro::Task<> mark(AppDatabase &db, QList<Outcome> outcomes, QDateTime now)
{
    if (outcomes.isEmpty())
        co_return;
    const SyncQueueTable &queue = db.syncQueue();
    // The lambda captures copies because the work runs through an awaited transaction. All
    // outcomes of one answer are stored together or not at all.
    co_await db.transaction([queue, outcomes, now](Session &s) {
        for (const Outcome &outcome : outcomes) {
            const Expr thisRow = queue.col(QStringLiteral("id")).eq(outcome.rowId);
            if (outcome.success)
                queue.update(s,
                             SyncQueueCompanion{.status = QStringLiteral("processed"),
                                                .processedAt = now},
                             thisRow);
            else
                queue.update(s,
                             SyncQueueCompanion{.status = QStringLiteral("failed"),
                                                .retryCount = outcome.retryCount + 1,
                                                .errorMessage = outcome.error},
                             thisRow);
        }
    });
}

std::optional<QString> wholeRefusal(const LanReply &reply)
{
    // A 400 without a readable reason gives nothing here, so the caller throws instead of
    // splitting, and no entry is parked for it.
    if (reply.status != 400)
        return std::nullopt;
    const QJsonValue error =
            QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("error"));
    if (!error.isString() || error.toString().trimmed().isEmpty())
        return std::nullopt;
    return error.toString().trimmed();
}

namespace {

// What one request (with the halves a refusal split it into) did.
struct HandedShare
{
    int taken = 0;
    QSet<qint64> refused;    // answered "error", or parked: not again in this run
    bool unanswered = false; // an entry the answer left out
};

QCoro::Task<> parkRefusedByMaster(AppDatabase &db, SyncQueueEntity row, QString reason)
{
    const SyncQueueTable &queue = db.syncQueue();
    co_await db.transaction([queue, row, reason](Session &s) {
        // The count goes straight to the limit instead of up by one: the master cannot take this
        // entry even alone, so repeating it would only bring the same refusal.
        queue.update(s,
                     SyncQueueCompanion{.status = QStringLiteral("failed"),
                                        .retryCount = qint64(SyncService::kMaxRefusals),
                                        .errorMessage = reason},
                     queue.col(QStringLiteral("id")).eq(row.id()));
    });
}

// The rows must not be empty: an empty list refused with 400 would split into two empty lists
// without end. handOverAll returns before calling with none.
QCoro::Task<HandedShare> handSplittingRefusals(AppDatabase &db, LanClient &client, QString deviceId,
                                               QList<SyncQueueEntity> rows,
                                               std::function<QDateTime()> now)
{
    const LanReply pushed = co_await client.request(
            QByteArrayLiteral("POST"), QStringLiteral("/sync/push"), body(deviceId, rows));
    HandedShare share;
    if (const std::optional<QString> refusal = wholeRefusal(pushed)) {
        if (rows.size() == 1) {
            const QString reason = QStringLiteral("LAN master HTTP 400: ") + *refusal;
            qCWarning(lcLanHandOver).noquote() << "⚠️ [LAN] entry" << rows.first().entityType()
                                               << rows.first().clientId() << "parked:" << reason;
            co_await parkRefusedByMaster(db, rows.first(), reason);
            share.refused.insert(rows.first().id());
            co_return share;
        }
        // With two rows or more both halves are non-empty and smaller, so the recursion ends at
        // single rows. If the third of four is bad, 1-2 are taken, 3-4 are refused, 3 is parked
        // and 4 is taken: five requests, three entries taken. The older half goes first.
        const qsizetype half = rows.size() / 2;
        const QList<QList<SyncQueueEntity>> parts{rows.first(half), rows.sliced(half)};
        for (const QList<SyncQueueEntity> &part : parts) {
            const HandedShare done =
                    co_await handSplittingRefusals(db, client, deviceId, part, now);
            share.taken += done.taken;
            share.refused += done.refused;
            // The second half is not sent once the first was answered incompletely; the flag
            // travels up and ends the run.
            if (done.unanswered) {
                share.unanswered = true;
                break;
            }
        }
        co_return share;
    }
    if (pushed.status != 200)
        throw LanHandOverError("the master refused the queue: " + std::to_string(pushed.status)
                               + ' ' + pushed.body.left(200).toStdString());
    const QList<Outcome> outcomes = readResults(pushed.body, deviceId, rows);
    co_await mark(db, outcomes, now());
    QSet<qint64> answered;
    for (const Outcome &outcome : outcomes) {
        answered.insert(outcome.rowId);
        if (!outcome.success)
            share.refused.insert(outcome.rowId);
    }
    // The refused ids are a subset of the answered ones, so the difference is the successes. For
    // 50 rows sent, 48 answered and 3 of those refused, 45 are taken and unanswered is set.
    share.taken = int(answered.size() - share.refused.size());
    share.unanswered = answered.size() < rows.size();
    co_return share;
}

} // namespace

// The database and the client are held by reference while the task is suspended, so both must live
// until it finishes; the device id and the clock are copied into it.
QCoro::Task<int> handOverAll(AppDatabase &db, LanClient &client, QString deviceId,
                             std::function<QDateTime()> now)
{
    int taken = 0;
    QSet<qint64> refused;
    for (;;) {
        const QList<SyncQueueEntity> selected = co_await batch(db, refused);
        const QList<SyncQueueEntity> rows = oneWriteShare(deviceId, selected);
        if (rows.isEmpty())
            co_return taken;
        const HandedShare share = co_await handSplittingRefusals(db, client, deviceId, rows, now);
        taken += share.taken;
        refused += share.refused;
        // More may wait when the size limit held rows back or the selection was full. With 30
        // selected and all 30 sent, the run ends without another query; with exactly 50 in the
        // queue, one more selection comes back empty and ends it.
        const bool moreWaiting = rows.size() < selected.size() || selected.size() == kBatchLimit;
        // An entry left out of the answer is neither marked nor in the refused set, so going on
        // would select and send it again in this run.
        if (share.unanswered || !moreWaiting)
            co_return taken;
    }
}

} // namespace LanRelayHandOver

} // namespace velmora::pos
