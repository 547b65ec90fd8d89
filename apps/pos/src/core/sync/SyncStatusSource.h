#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::pos {

enum class SyncStatus { idle, syncing, offline, error };

// One status event of the sync service.
struct SyncProgress
{
    SyncStatus status = SyncStatus::idle;
    int pendingCount = 0;                // queue rows waiting to be sent
    std::optional<QDateTime> lastSyncAt; // only on the idle event that ends a cycle
    QString error;                       // only on error events
    int failedCount = 0;                 // queue rows that failed and wait for their retry

    // What still has to reach the server: failed rows are not "synced" either.
    int waitingCount() const { return pendingCount + failedCount; }
};

} // namespace velmora::pos

Q_DECLARE_METATYPE(velmora::pos::SyncProgress)

namespace velmora::pos {

// What the frame needs of the sync service: its status events and "sync now".
class SyncStatusSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SyncStatusSource() override;

    // Runs one sync cycle; completes when it has ended and never throws.
    virtual QCoro::Task<> syncNow() = 0;

signals:
    // A listener gets only the events sent after it connected.
    void statusChanged(const SyncProgress &progress);
};

} // namespace velmora::pos
