/*
 * Remembers for a short time which tickets and chits were printed here. Both maps go from a key to
 * the time of the print and share set and holds, which call expire first, so no timer is needed to
 * empty them.
 */
#include "core/orders/RecentLocalPrints.h"

namespace velmora::pos {

namespace {

QString recentChitKey(const QString &orderId, const QString &productId)
{
    return orderId + QStringLiteral("::") + productId;
}

} // namespace

// An empty std::function tests false, which selects the UTC clock.
RecentLocalPrints::RecentLocalPrints(Clock clock)
    : m_clock(clock ? std::move(clock) : [] { return QDateTime::currentDateTimeUtc(); })
{
}

void RecentLocalPrints::registerKot(const QString &orderId)
{
    set(m_kot, orderId);
}

bool RecentLocalPrints::holdsKot(const QString &orderId)
{
    return holds(m_kot, orderId);
}

void RecentLocalPrints::registerCancelChit(const QString &orderId, const QString &productId)
{
    set(m_cancelChits, recentChitKey(orderId, productId));
}

bool RecentLocalPrints::holdsCancelChit(const QString &orderId, const QString &productId)
{
    return holds(m_cancelChits, recentChitKey(orderId, productId));
}

void RecentLocalPrints::forgetCancelChit(const QString &orderId, const QString &productId)
{
    m_cancelChits.remove(recentChitKey(orderId, productId));
}

void RecentLocalPrints::expire(Map &map) const
{
    // Only strictly older entries go: a print at 12:00:00 is still held at exactly 12:01:00.
    const QDateTime oldest = m_clock().addMSecs(-kWindowMs);
    for (auto it = map.begin(); it != map.end();) {
        if (it.value() < oldest)
            it = map.erase(it);
        else
            ++it;
    }
}

bool RecentLocalPrints::holds(Map &map, const QString &key) const
{
    expire(map);
    return map.contains(key);
}

void RecentLocalPrints::set(Map &map, const QString &key) const
{
    expire(map);
    // Replaces an earlier time under the same key, so printing again restarts the minute.
    map.insert(key, m_clock());
}

} // namespace velmora::pos
