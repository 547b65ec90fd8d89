#pragma once

#include "platform/result/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::pos {

class AppDatabase;
class SyncService;

// A queue entry no push takes any more: refused by the server (or by the
// local-network master) plainly enough that sending it again as it is would
// be refused again. It stays in the queue with its reason until it is sent
// again, never dropped on its own.
struct ParkedEntry
{
    qint64 id = 0;
    QString clientId;
    QString entityType;
    QString operation;
    QDateTime createdAt;
    QString reason;

    bool operator==(const ParkedEntry &) const = default;
};

namespace ParkedEntries {

// Every parked entry, oldest first; none when the store cannot be read.
QCoro::Task<std::optional<QList<ParkedEntry>>> list(AppDatabase &db);

// Puts every parked entry back into the queue as if it had never been
// refused (its reason kept until the next answer), in its old place among the
// others; gives how many went back.
QCoro::Task<int> requeue(AppDatabase &db);

// "Send again" on the status screen: refused unless `mayManage` says the
// signed-in staff member is a manager; else SyncService::sendParkedAgain,
// giving how many entries went back into the queue.
QCoro::Task<velmora::platform::Result<int>> sendAgainAsManager(SyncService &sync,
                                                               std::function<bool()> mayManage);

// The program's version and the server's address together: parked entries
// go out again once either is not the one the queue last ran under, since a
// new program or another server may take what the old one refused.
QString runMark(const QString &programVersion, const QString &serverAddress);

} // namespace ParkedEntries

} // namespace velmora::pos
