#pragma once

#include "core/models/KdsOrder.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::kds {

// The display's REST access to orders and kitchens; keeps no state. Requests
// go through the shared client, so they are signed and renewed there.
class OrdersRepository
{
public:
    // The board holds the orders opened in this window.
    static constexpr int kWindowHours = 8;
    static constexpr int kListLimit = 200;

    OrdersRepository(velmora::platform::ApiClient &api, Clock clock = systemClock());

    // The active orders of the last eight hours, with the paid ones the
    // kitchen has not served, oldest first; a server that refuses the
    // parameters (400) is asked for "/orders/open" instead. Throws on failure.
    QCoro::Task<QList<KdsOrder>> fetchActive();
    // Never throws: a failure gives no kitchens.
    QCoro::Task<QList<Kitchen>> fetchKitchens();
    // The order as the server answers it, or none for an answer without one.
    // Throws on failure (also for an id that cannot be one path segment).
    QCoro::Task<std::optional<KdsOrder>> updateStatus(QString orderId,
                                                      velmora::orders::OrderStatus status);

    // {"data": {"items": [...]}} or {"data": [...]}; an order that cannot be
    // read is skipped, anything else gives none. Oldest first.
    static QList<KdsOrder> parseOrdersPayload(const QJsonValue &body, const QDateTime &now);
    // The list's lower bound: `now` less eight hours, UTC, with milliseconds.
    static QString fromDateOf(const QDateTime &now);

private:
    velmora::platform::ApiClient &m_api;
    Clock m_clock;
};

} // namespace velmora::kds
