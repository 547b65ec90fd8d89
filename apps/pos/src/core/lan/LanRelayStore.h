#pragma once

#include "core/lan/LanRelayBatch.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <utility>

namespace velmora::pos {

class AppDatabase;

// What the master answers for one relayed entry.
struct LanRelayResult
{
    QString clientId;
    QString relayKey;
    bool success = false;
    QString error;
};

// The master's side of the queue hand-over. The whole batch is one
// transaction: each entry is applied to this terminal's tables (so its screens
// show the other terminal's orders) and queued for the server under its own
// client id, creation time and payload text, within a savepoint of its own, so
// a failing entry is undone alone and answered "error". Its relay key is
// recorded with it; an entry whose key is recorded already is answered
// "success" and writes nothing. The results exist only once the transaction
// committed: a master that dies before has taken nothing.
//
// Only the kinds the order service queues are taken: order create and update,
// order_items add, order_status update, and create of a payment, a tip or a
// customer; any other is answered "error". Orders are found by local or
// server id and stored under this terminal's tenant.
namespace LanRelayStore {

bool isRelayedKind(const QString &entityType, const QString &operation);
// Those kinds as (entity type, operation) words.
QList<std::pair<QString, QString>> relayedKinds();

QCoro::Task<QList<LanRelayResult>> take(AppDatabase &db, LanRelayBatch batch, QString tenantId,
                                        QDateTime now);

// {"data": [{"clientId", "relayKey", "status", "error" only on a failure}]}.
QByteArray reply(const QList<LanRelayResult> &results);

} // namespace LanRelayStore

} // namespace velmora::pos
