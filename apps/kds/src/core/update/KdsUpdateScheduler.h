#pragma once

#include "core/models/KdsOrder.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora::kds {

class KdsUpdateService;

// When the display updates itself. While the board is open it looks for a
// newer version 120 s after the board opened and then every 7200 s, on its
// clock, which the board's redraws consult. A version found stays pending and
// is installed only while the board holds no order at all (every tab, every
// kitchen), so a pending update starts right after the last order leaves. A
// found version is downloaded once; a failure drops the pending mark, so the
// next try is the next check. The board shows nothing of this.
class KdsUpdateScheduler : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kFirstCheck{120};
    static constexpr std::chrono::seconds kCheckInterval{7200};

    KdsUpdateScheduler(std::unique_ptr<KdsUpdateService> service, Clock clock,
                       QObject *parent = nullptr);
    ~KdsUpdateScheduler() override;

    // The board drives it: opened, redrawn (with whether it holds no order),
    // closed.
    void boardOpened();
    void boardRedrawn(bool noOrders);
    void boardClosed();

    const std::optional<QString> &pending() const { return m_pending; }
    bool checking() const { return m_checking; }
    bool installing() const { return m_installing; }
    KdsUpdateService &service() { return *m_service; }

    // One check: nothing while the board is closed or a version is pending.
    QCoro::Task<> checkUpdate();
    // Installs the pending version when the board holds no order.
    void installIfIdle();

private:
    void runDueChecks();
    QCoro::Task<> install(QString version);

    std::unique_ptr<KdsUpdateService> m_service;
    Clock m_clock;
    bool m_open = false;
    bool m_noOrders = false;
    std::optional<QDateTime> m_firstCheckAt;
    QDateTime m_nextCheckAt;
    std::optional<QString> m_pending;
    bool m_checking = false;
    bool m_installing = false;
};

} // namespace velmora::kds
