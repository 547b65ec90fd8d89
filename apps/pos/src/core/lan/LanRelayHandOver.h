#pragma once

#include "core/database/tables/SyncQueue.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace velmora::pos {

class AppDatabase;
class LanClient;
struct LanReply;

// A master's answer this terminal cannot act on: another status than 200, or
// a body without its list of results.
class LanHandOverError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A slave's side of the queue hand-over: which entries go, the body that
// carries them, and the master's results written back. An entry leaves this
// terminal only when the master's signed answer names its relay key with
// "success"; anything else leaves it to go again, to a master or the server.
namespace LanRelayHandOver {

// The key that names an entry wherever it is handed: the key it came with
// when another terminal handed it here, else this terminal's device id, the
// row's id and its creation time.
QString relayKey(const QString &deviceId, const SyncQueueEntity &row);

// The most entries one hand-over carries.
constexpr int kBatchLimit = 50;

// The entries a master takes: pending, or refused fewer than 15 times, of the
// kinds a master applies; oldest first, at most kBatchLimit, none of `skipped`.
QCoro::Task<QList<SyncQueueEntity>> batch(AppDatabase &db, QSet<qint64> skipped = {});

// {"deviceId", "items": [push item with "relayKey"]}: each payload as stored,
// each "timestamp" as the server push writes it.
QByteArray body(const QString &deviceId, const QList<SyncQueueEntity> &rows);

// The leading rows whose body leaves the HTTP client in one write (a larger
// one waits for the master's delayed acknowledgement on every hand-over); an
// oldest row too large for that goes with what fits beside it in 256 KiB.
QList<SyncQueueEntity> oneWriteShare(const QString &deviceId, const QList<SyncQueueEntity> &rows);

struct Outcome
{
    qint64 rowId = 0;
    bool success = false;
    std::optional<QString> error;
    qint64 retryCount = 0; // the row's refusals when it was sent
};

// Reads {"data": [{"relayKey", "status", "error"}]} against the rows sent; a
// result naming no row sent, or a row an earlier result named, is left out. Throws LanHandOverError
// when the answer has no list of results or a result without a relay key or status.
QList<Outcome> readResults(const QByteArray &answer, const QString &deviceId,
                           const QList<SyncQueueEntity> &rows);

// One transaction: "success" marks its row processed at `now`; another
// status is a refusal of that entry, as the server's is: the row is "failed"
// with one more refusal and the master's text, so an entry the master keeps
// refusing is parked at its fifteenth.
QCoro::Task<> mark(AppDatabase &db, QList<Outcome> outcomes, QDateTime now);

// Whether the master refused a whole request for what it carries: a 400
// with its reason ({"error": text}, as it answers a body it cannot read).
// Gives that reason.
std::optional<QString> wholeRefusal(const LanReply &reply);

// Hands the queue to the master batch after batch, so a day's backlog goes in
// one go: on while more may wait. An entry the master refused is left out of
// the rest of the run (it goes again next time, never in a loop here), so the
// entries behind it still flow. A request refused as a whole (wholeRefusal)
// is split in halves sent one after the other, down to the one entry the
// master cannot take, which is parked with the master's reason. An entry the
// answer left out ends the run, as does a failure: another status than 200
// throws LanHandOverError, a request without a trusted reply LanClientError;
// batches already answered stay marked. Returns how many entries the master
// took.
QCoro::Task<int> handOverAll(AppDatabase &db, LanClient &client, QString deviceId,
                             std::function<QDateTime()> now);

} // namespace LanRelayHandOver

} // namespace velmora::pos
