/*
 * Keeps the loyalty settings and the customer lists that screens watch, and reads them again from
 * the repository on demand. Both notifiers work alike: `watch` and `invalidate` mark the notifier
 * as watched and run `m_reload`, which calls `loadOnce`; that builds the next state and emits
 * `changed` only when it differs from the present one. The family hands out one shared notifier
 * per search text and trims the oldest ones after each request.
 */
#include "core/loyalty/LoyaltyHolders.h"

#include "platform/async/Detached.h"
#include "core/loyalty/LoyaltyRepository.h"

using namespace velmora::platform;

namespace velmora::pos {

LoyaltyConfigNotifier::LoyaltyConfigNotifier(LoyaltyRepository &repository, QObject *parent)
    : Observable(parent)
    , m_repository(repository)
{
}

void LoyaltyConfigNotifier::watch()
{
    if (m_watched)
        return;
    m_watched = true;
    startDetached(m_reload.run(), "loyalty settings load");
}

QCoro::Task<> LoyaltyConfigNotifier::invalidate()
{
    // Set before the load, so a `watch` that comes during or after this reload does not start
    // another one.
    m_watched = true;
    co_await m_reload.run();
}

QCoro::Task<> LoyaltyConfigNotifier::loadOnce()
{
    const Result<LoyaltyConfig> answer = co_await m_repository.getConfig();
    State next =
            answer ? State::loaded(answer.value()) : m_state.failedWith(answer.failure().message);
    if (next == m_state)
        co_return;
    m_state = std::move(next);
    emit changed();
}

LoyaltyCustomersNotifier::LoyaltyCustomersNotifier(LoyaltyRepository &repository, QString search,
                                                   QObject *parent)
    : Observable(parent)
    , m_repository(repository)
    , m_search(std::move(search))
{
}

void LoyaltyCustomersNotifier::watch()
{
    if (m_watched)
        return;
    m_watched = true;
    startDetached(m_reload.run(), "loyalty customers load");
}

QCoro::Task<> LoyaltyCustomersNotifier::invalidate()
{
    m_watched = true;
    co_await m_reload.run();
}

QCoro::Task<> LoyaltyCustomersNotifier::loadOnce()
{
    const Result<QList<LoyaltyCustomer>> answer = co_await m_repository.listCustomers(m_search);
    State next =
            answer ? State::loaded(answer.value()) : m_state.failedWith(answer.failure().message);
    if (next == m_state)
        co_return;
    m_state = std::move(next);
    emit changed();
}

LoyaltyCustomersFamily::LoyaltyCustomersFamily(LoyaltyRepository &repository)
    : m_repository(repository)
{
}

std::shared_ptr<LoyaltyCustomersNotifier> LoyaltyCustomersFamily::of(const QString &search)
{
    // Moves the text to the end, the place of the latest used; without the removal a repeated text
    // would stand in the list twice.
    m_latest.removeOne(search);
    m_latest << search;
    std::shared_ptr<LoyaltyCustomersNotifier> &holder = m_holders[search];
    if (!holder)
        holder = std::make_shared<LoyaltyCustomersNotifier>(m_repository, search);
    // This copy must be made before the trimming. It lifts the use count to at least 2, so the
    // holder just asked for cannot be dropped, and `holder`, a reference into the hash, is not
    // touched after entries are removed.
    std::shared_ptr<LoyaltyCustomersNotifier> given = holder;
    letGoOfOldest();
    return given;
}

void LoyaltyCustomersFamily::letGoOfOldest()
{
    // A holder someone watches, or one still loading, stays: its load must
    // not outlive it.
    for (qsizetype i = 0; i < m_latest.size() && m_holders.size() > kMaxKept;) {
        const QString text = m_latest.at(i);
        const auto found = m_holders.constFind(text);
        // A use count above 1 means someone besides the hash holds it. Such holders are passed
        // over, so the hash may stay above kMaxKept: with 51 holders all in use, none goes.
        if (found != m_holders.constEnd() && (found->use_count() > 1 || (*found)->isLoading())) {
            ++i;
            continue;
        }
        m_holders.remove(text);
        // `i` stays as it is, because the next text has moved into this place.
        m_latest.removeAt(i);
    }
}

} // namespace velmora::pos
