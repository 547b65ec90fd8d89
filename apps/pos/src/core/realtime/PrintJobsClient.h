#pragma once

#include "core/realtime/RealtimeInterfaces.h"

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class SyncTicker;

// What runs the server's print jobs on this terminal (the incoming
// notification holder).
class PrintJobHandler
{
public:
    virtual ~PrintJobHandler() = default;
    virtual QCoro::Task<bool> canClaimPrintJobs() = 0;
    // True when the job is done, false when printing failed; may throw.
    virtual QCoro::Task<bool> handleQueueJob(QString kind, QString orderId, QString orderNumber,
                                             QJsonObject payload) = 0;
};

// Claims the print jobs the server keeps for the restaurant, every 10 s while
// a staff member is signed in, has each one printed by the handler the getter
// gives and acknowledges it with its outcome. Polls never overlap: a tick or a
// start during a poll does nothing. A job without an order id is acknowledged
// as failed rather than left claimed by a terminal that will never print it; a
// job whose own id cannot be one path segment cannot be acknowledged and is
// skipped.
class PrintJobsClient : public QObject, public PrintJobsClientInterface
{
    Q_OBJECT
public:
    // The longest failure text sent with an acknowledgement.
    static constexpr int kMaxNoteLength = 250;

    struct Options
    {
        std::unique_ptr<SyncTicker> ticker; // none: every 10 s
        // The terminal's device id (the owner gives the sync service's); none: no id.
        std::function<QCoro::Task<QString>()> deviceId;
    };

    explicit PrintJobsClient(velmora::platform::ApiClient &api, Options options = {},
                             QObject *parent = nullptr);
    ~PrintJobsClient() override;

    // The getter's object must implement PrintJobHandler.
    void start(std::function<QObject *()> notifications) override;
    void stop() override;

    // One claim, print and acknowledge pass; never fails.
    QCoro::Task<> poll();

    bool isBusy() const { return m_busy; }
    bool isRunning() const { return m_running; }

private:
    QCoro::Task<> claimAndRun(std::function<QObject *()> getter);
    QCoro::Task<> runJob(PrintJobHandler &handler, QString deviceId, QJsonObject job);

    velmora::platform::ApiClient &m_api;
    std::unique_ptr<SyncTicker> m_ticker;
    std::function<QCoro::Task<QString>()> m_deviceId;
    std::function<QObject *()> m_getter;
    bool m_running = false;
    bool m_busy = false;
};

} // namespace velmora::pos
