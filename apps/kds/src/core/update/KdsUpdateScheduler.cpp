/*
 * Decides when to look for a newer version and when to install it, driven by the board's calls
 * instead of a timer of its own. Each redraw notes whether the board is empty, starts a check if
 * one is due and then tries to install; a version found waits in m_pending for an empty board.
 * Checks and installs run detached, so m_checking and m_installing keep a second one from starting
 * beside the first.
 */
#include "core/update/KdsUpdateScheduler.h"

#include "platform/async/Detached.h"
#include "core/update/KdsUpdateService.h"

#include <QPointer>

using namespace velmora::platform;

namespace velmora::kds {

namespace {

// A due time further away than its whole wait (the clock was set back) is
// counted again from now, so no check waits for the clock to catch up.
QDateTime keptWithin(const QDateTime &due, const QDateTime &now, std::chrono::seconds wait)
{
    // With a wait of 120 s, a due time 3600 s ahead is moved to 120 s ahead, while one 90 s ahead
    // stays.
    return now.secsTo(due) > wait.count() ? now.addSecs(wait.count()) : due;
}

} // namespace

KdsUpdateScheduler::KdsUpdateScheduler(std::unique_ptr<KdsUpdateService> service, Clock clock,
                                       QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_clock(std::move(clock))
{
}

KdsUpdateScheduler::~KdsUpdateScheduler() = default;

void KdsUpdateScheduler::boardOpened()
{
    // A repeated opening must not restart the countdown to the checks.
    if (m_open)
        return;
    m_open = true;
    m_noOrders = false;
    const QDateTime now = m_clock();
    m_firstCheckAt = now.addSecs(kFirstCheck.count());
    m_nextCheckAt = now.addSecs(kCheckInterval.count());
}

void KdsUpdateScheduler::boardClosed()
{
    m_open = false;
    m_noOrders = false;
    m_firstCheckAt.reset();
    // A running install keeps its mark; install() clears it itself on failure.
    if (!m_installing)
        m_pending.reset();
}

void KdsUpdateScheduler::boardRedrawn(bool noOrders)
{
    m_noOrders = noOrders;
    runDueChecks();
    installIfIdle();
}

void KdsUpdateScheduler::runDueChecks()
{
    if (!m_open)
        return;
    const QDateTime now = m_clock();
    bool due = false;
    if (m_firstCheckAt) {
        m_firstCheckAt = keptWithin(*m_firstCheckAt, now, kFirstCheck);
        if (now >= *m_firstCheckAt) {
            m_firstCheckAt.reset();
            due = true;
        }
    }
    m_nextCheckAt = keptWithin(m_nextCheckAt, now, kCheckInterval);
    // Due at 7200 s but first redrawn at 20000 s, the time steps over 14400 to 21600, keeping the
    // rhythm counted from the opening. A first check due in the same redraw shares this one check.
    if (now >= m_nextCheckAt) {
        // One check however many intervals passed unseen.
        while (m_nextCheckAt <= now)
            m_nextCheckAt = m_nextCheckAt.addSecs(kCheckInterval.count());
        due = true;
    }
    if (due)
        startDetached(checkUpdate(), "update check");
}

QCoro::Task<> KdsUpdateScheduler::checkUpdate()
{
    if (!m_open || m_pending || m_checking)
        co_return;
    m_checking = true;
    // The scheduler may be destroyed during the wait, so `self` is tested before a member is
    // touched again.
    QPointer<KdsUpdateScheduler> self(this);
    const std::optional<QString> found = co_await m_service->checkLatest();
    if (!self)
        co_return;
    m_checking = false;
    // The board may have closed during the wait; the version found is then dropped.
    if (!found || !m_open || m_pending)
        co_return;
    m_pending = found;
    installIfIdle();
}

void KdsUpdateScheduler::installIfIdle()
{
    if (!m_pending || !m_open || !m_noOrders || m_installing)
        return;
    // Set before the start, so a redraw during the download cannot begin a second install.
    m_installing = true;
    startDetached(install(*m_pending), "update install");
}

QCoro::Task<> KdsUpdateScheduler::install(QString version)
{
    QPointer<KdsUpdateScheduler> self(this);
    const bool started = co_await m_service->downloadAndInstall(version);
    if (!self || started)
        co_return; // started: the program is ending
    m_installing = false;
    m_pending.reset();
}

} // namespace velmora::kds
