#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

namespace velmora::pos {

// What this terminal printed itself lately, so that the server's echo of it
// prints nothing a second time: the kitchen tickets of an order (by order id)
// and the cancellation chits of an order's line (by order and product). A
// print is held for a minute; older ones are dropped whenever a map is read
// or written.
//
// One per program, made by the services owner and handed to whoever prints
// (the cart's Send, the cancellations) and to the notification holder that
// hears the echoes.
class RecentLocalPrints
{
public:
    using Clock = std::function<QDateTime()>;
    static constexpr qint64 kWindowMs = 60 * 1000;

    // Without a clock, the current UTC time.
    explicit RecentLocalPrints(Clock clock = {});
    RecentLocalPrints(const RecentLocalPrints &) = delete;
    RecentLocalPrints &operator=(const RecentLocalPrints &) = delete;

    void registerKot(const QString &orderId);
    bool holdsKot(const QString &orderId);

    void registerCancelChit(const QString &orderId, const QString &productId);
    bool holdsCancelChit(const QString &orderId, const QString &productId);
    // A chit claimed here that did not print after all.
    void forgetCancelChit(const QString &orderId, const QString &productId);

private:
    using Map = QHash<QString, QDateTime>;
    void expire(Map &map) const;
    bool holds(Map &map, const QString &key) const;
    void set(Map &map, const QString &key) const;

    Clock m_clock;
    Map m_kot;
    Map m_cancelChits;
};

} // namespace velmora::pos
