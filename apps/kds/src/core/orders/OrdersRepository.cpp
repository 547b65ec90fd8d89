#include "core/orders/OrdersRepository.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::kds {

OrdersRepository::OrdersRepository(ApiClient &api, Clock clock)
    : m_api(api)
    , m_clock(std::move(clock))
{
}

QString OrdersRepository::fromDateOf(const QDateTime &now)
{
    // The appended "Z" claims UTC, so the conversion must come before the formatting: 14:30 at
    // +04:00 becomes 02:30:00.000Z.
    return now.addSecs(-kWindowHours * 3600)
                   .toUTC()
                   .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
            + QLatin1Char('Z');
}

QList<KdsOrder> OrdersRepository::parseOrdersPayload(const QJsonValue &body, const QDateTime &now)
{
    QList<KdsOrder> orders;
    if (!body.isObject())
        return orders;
    const QJsonValue data = body.toObject().value(QStringLiteral("data"));
    QJsonArray entries;
    // toArray gives an empty array when "items" is missing or not a list, so such an answer yields
    // no orders rather than an error.
    if (data.isObject())
        entries = data.toObject().value(QStringLiteral("items")).toArray();
    else if (data.isArray())
        entries = data.toArray();
    for (const QJsonValue &entry : entries) {
        if (!entry.isObject())
            continue;
        // Caught per entry, so that one unreadable order does not hide the rest.
        try {
            orders.append(KdsOrder::fromJson(entry.toObject(), now));
        } catch (const OrderParseError &error) {
            qWarning().noquote() << "Order parse skipped:" << error.what();
        }
    }
    // Stable, so orders opened at the same instant keep the order in which the server listed them.
    std::stable_sort(orders.begin(), orders.end(),
                     [](const KdsOrder &a, const KdsOrder &b) { return a.openedAt < b.openedAt; });
    return orders;
}

QCoro::Task<QList<KdsOrder>> OrdersRepository::fetchActive()
{
    const QDateTime now = m_clock();
    QUrlQuery query;
    QStringList openWords;
    for (const OrderStatus status : kOpenOrderStatuses)
        openWords << orderStatusWord(status);
    query.addQueryItem(QStringLiteral("status"), openWords.join(QLatin1Char(',')));
    query.addQueryItem(QStringLiteral("limit"), QString::number(kListLimit));
    query.addQueryItem(QStringLiteral("includeItems"), QStringLiteral("true"));
    query.addQueryItem(QStringLiteral("fromDate"), fromDateOf(now));
    query.addQueryItem(QStringLiteral("excludePendingAccept"), QStringLiteral("true"));
    // Paid orders the kitchen has not served yet are still its work.
    query.addQueryItem(QStringLiteral("includePaidInKitchen"), QStringLiteral("true"));
    const ApiRequestOptions options{.silent = true,
                                    .maxReplyBytes = ApiClient::kFullListMaxReplyBytes};
    QJsonValue body;
    // C++ does not allow co_await inside a catch block, so the handler only sets this flag and the
    // second request is made after it.
    bool refusedParameters = false;
    try {
        body = co_await m_api.get(QStringLiteral("/orders"), query, options);
    } catch (const ApiException &failure) {
        // A server that does not know the list's parameters: its plain list of
        // open orders, without the window.
        if (failure.status() != 400)
            throw;
        refusedParameters = true;
    }
    // A failure of this second request is not caught and reaches the caller.
    if (refusedParameters)
        body = co_await m_api.get(QStringLiteral("/orders/open"), {}, options);
    co_return parseOrdersPayload(body, now);
}

QCoro::Task<QList<Kitchen>> OrdersRepository::fetchKitchens()
{
    QList<Kitchen> kitchens;
    try {
        const QJsonValue answer = co_await m_api.get(QStringLiteral("/menu/kitchens"), {},
                                                     ApiRequestOptions{.silent = true});
        const QJsonValue data = answer.toObject().value(QStringLiteral("data"));
        if (data.isArray())
            for (const QJsonValue &entry : data.toArray())
                if (entry.isObject())
                    kitchens.append(Kitchen::fromJson(entry.toObject()));
    } catch (const std::exception &error) {
        qWarning().noquote() << "Mətbəxləri yükləmək alınmadı:" << error.what();
        // Kitchens read before a bad entry are already in the list. Clearing it makes the result
        // all or nothing, unlike the order list, which keeps its readable entries.
        kitchens.clear();
    }
    co_return kitchens;
}

// The id is taken by value because the coroutine outlives the call expression; a reference could
// dangle once the request is awaited.
QCoro::Task<std::optional<KdsOrder>> OrdersRepository::updateStatus(QString orderId,
                                                                    OrderStatus status)
{
    const std::optional<QString> segment = apiPathSegment(orderId);
    // Thrown before the request, so nothing is sent for such an id.
    if (!segment)
        throw OrderParseError("the order id cannot name an order");
    const QJsonValue answer =
            co_await m_api.patch(QStringLiteral("/orders/%1/status").arg(*segment),
                                 QJsonObject{{QStringLiteral("status"), orderStatusWord(status)}});
    const QJsonValue data = answer.toObject().value(QStringLiteral("data"));
    // None means the request succeeded but brought no order back. An order that is there but
    // cannot be read throws instead, after the server has already answered the change.
    if (!data.isObject())
        co_return std::nullopt;
    co_return KdsOrder::fromJson(data.toObject(), m_clock());
}

} // namespace velmora::kds
