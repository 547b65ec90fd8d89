/*
 * Reads the loyalty settings, the customers and a customer's paid orders through the API client
 * and turns the replies into records. The three reads end in a `Result`: what the request or the
 * reading of the reply throws is caught inside, logged, and handed on as a `Failure` with a kind
 * and one line for the user. The helpers at the top accept replies of several shapes and make a
 * history entry out of an order.
 */
#include "core/loyalty/LoyaltyRepository.h"

#include "platform/api/ApiAnswer.h"
#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/api/FriendlyErrors.h"
#include "core/loyalty/LoyaltyPoints.h"
#include "orders/Money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrlQuery>

#include <algorithm>
#include <optional>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcLoyaltyReads, "velmora.loyalty.reads")

namespace {

const QString kNeedsManager = QStringLiteral("Loyallıq üçün Menecer/Admin icazəsi lazımdır");

// The list of a reply: "data" as a list, "data"."items", or the body itself.
QJsonArray loyaltyRows(const QJsonValue &body)
{
    if (body.isArray())
        return body.toArray();
    if (!body.isObject())
        return {};
    const QJsonValue data = body.toObject().value(QLatin1String("data"));
    if (data.isArray())
        return data.toArray();
    if (data.isObject() && data.toObject().value(QLatin1String("items")).isArray())
        return data.toObject().value(QLatin1String("items")).toArray();
    // A reply of any other shape reads as an empty list, not as a failure.
    return {};
}

// The settings of a reply: its "data", or the body when it has none; only an
// object counts.
std::optional<QJsonObject> loyaltyPayload(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    QJsonValue payload = body.toObject().value(QLatin1String("data"));
    if (payload.isUndefined() || payload.isNull())
        payload = body;
    // A list or a text under "data" gives nothing, and `getConfig` then answers with the built-in
    // programme.
    if (!payload.isObject())
        return std::nullopt;
    return payload.toObject();
}

// Any other kind of exception, and an ApiException without a status, does not count as "not
// found".
bool isNotFound(const std::exception &error)
{
    const auto *api = dynamic_cast<const ApiException *>(&error);
    return api && api->status() == 404;
}

// An amount may come as a number or as a numeric text. One that cannot be read counts as 0, so the
// order still appears in the history, with no points.
double orderAmount(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

// The first of the two keys that holds a valid ISO time wins. With neither, the present moment is
// used, so such an order normally sorts to the top of the newest-first history.
QDateTime orderTime(const QJsonObject &order)
{
    for (const char *key : {"paidAt", "openedAt"}) {
        const QJsonValue value = order.value(QLatin1String(key));
        if (!value.isString())
            continue;
        const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (parsed.isValid())
            return parsed;
    }
    return QDateTime::currentDateTime();
}

QString orderNumberText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("?");
    if (value.isString())
        return value.toString();
    // With 15 significant digits 1234567 stays "1234567"; the default of 6 would give
    // "1.23457e+06".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    // QJsonDocument writes only a list or an object, so the value is wrapped in a list and the
    // outer brackets are cut off again: [true] gives true.
    return QString::fromUtf8(
            QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

// The points follow from the order's amount and the rate passed in, not from any points the order
// itself may carry. The entry's type stays at the record's default.
LoyaltyHistoryEntry historyEntry(const QJsonObject &order, double rate)
{
    const double amount = orderAmount(order.value(QLatin1String("totalAmount")));
    LoyaltyHistoryEntry entry;
    // Read through a variant, so a numeric id becomes text too, and a missing one gives an empty
    // id instead of a failure.
    entry.id = order.value(QLatin1String("id")).toVariant().toString();
    entry.points = LoyaltyPoints::earned(amount, rate);
    entry.time = orderTime(order);
    entry.description = QStringLiteral("Sifariş #")
            + orderNumberText(order.value(QLatin1String("orderNumber"))) + QStringLiteral(" — ")
            + Money::format(amount) + QStringLiteral("₼ ödəniş");
    return entry;
}

} // namespace

LoyaltyRepository::LoyaltyRepository(ApiClient &api)
    : m_api(api)
{
}

QCoro::Task<Result<LoyaltyConfig>> LoyaltyRepository::getConfig()
{
    std::exception_ptr firstFailure;
    const QStringList paths = {QStringLiteral("/loyalty/config"), QStringLiteral("/crm/config")};
    for (const QString &path : paths) {
        try {
            const QJsonValue answer = co_await m_api.get(path);
            const std::optional<QJsonObject> payload = loyaltyPayload(answer);
            // The first path that answers ends the search, even when its reply holds no settings
            // object; the second path is then not asked.
            co_return payload ? LoyaltyConfig::fromJson(*payload) : LoyaltyConfig::builtIn();
        } catch (const std::exception &error) {
            qCInfo(lcLoyaltyReads)
                    << "loyalty settings not read from" << path << ':' << error.what();
            // The first failure that is not "not found" is the one shown.
            if (!firstFailure && !isNotFound(error))
                firstFailure = std::current_exception();
        }
    }
    // Empty here means that both paths answered 404. If the first gives 404 and the second times
    // out, the timeout is the failure shown.
    if (!firstFailure)
        co_return LoyaltyConfig::builtIn();
    // Thrown again only to get from the stored pointer back to a `std::exception`, which the kind
    // and the text are worked out from.
    try {
        std::rethrow_exception(firstFailure);
    } catch (const std::exception &error) {
        co_return Failure{failureKindOf(error), friendlyError(error)};
    }
}

// `search` is taken by value: a coroutine keeps a reference parameter as a reference, and the
// caller's string could be gone while the request is under way. The copy can also be cut here
// without touching the caller's text.
QCoro::Task<Result<QList<LoyaltyCustomer>>> LoyaltyRepository::listCustomers(QString search)
{
    QUrlQuery query;
    search.truncate(kMaxSearchLength);
    if (!search.isEmpty())
        query.addQueryItem(QStringLiteral("q"), literalQueryValue(search));
    query.addQueryItem(QStringLiteral("limit"), QString::number(kListLimit));
    try {
        const QJsonValue answer = co_await m_api.get(QStringLiteral("/customers"), query);
        QList<LoyaltyCustomer> customers;
        // Rows that are not objects are passed over without a failure.
        for (const QJsonValue &row : loyaltyRows(answer))
            if (row.isObject())
                customers << LoyaltyCustomer::fromJson(row.toObject());
        co_return customers;
    } catch (const std::exception &error) {
        qCWarning(lcLoyaltyReads) << "loyalty customers not read:" << error.what();
        co_return Failure{failureKindOf(error), friendlyError(error)};
    }
}

QCoro::Task<Result<QList<LoyaltyHistoryEntry>>>
LoyaltyRepository::getCustomerHistory(QString customerId, LoyaltyConfig config)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("customerId"), literalQueryValue(customerId));
    query.addQueryItem(QStringLiteral("status"), QStringLiteral("PAID"));
    query.addQueryItem(QStringLiteral("limit"), QString::number(kHistoryLimit));
    try {
        const QJsonValue answer = co_await m_api.get(QStringLiteral("/orders"), query);
        QList<LoyaltyHistoryEntry> entries;
        for (const QJsonValue &row : loyaltyRows(answer))
            if (row.isObject())
                entries << historyEntry(row.toObject(), config.pointsPerManatEarned);
        // The stable sort keeps orders with equal times in the sequence the server sent them.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const LoyaltyHistoryEntry &a, const LoyaltyHistoryEntry &b) {
                             return a.time > b.time;
                         });
        co_return entries;
    } catch (const std::exception &error) {
        qCWarning(lcLoyaltyReads) << "loyalty history not read:" << error.what();
        co_return Failure{failureKindOf(error), friendlyError(error)};
    }
}

// The server's own message comes first, so it wins over the fixed text even for a 403. An
// ApiException without a status goes straight to the general text, and so does one whose body has
// no text message, unless its status is 403.
QString LoyaltyRepository::friendlyError(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&error)) {
        if (api->status()) {
            const QJsonValue body = api->body();
            if (body.isObject()) {
                const QJsonValue message = body.toObject().value(QLatin1String("message"));
                if (message.isString())
                    return message.toString();
            }
            if (*api->status() == 403)
                return kNeedsManager;
        }
    }
    return friendlyMessageOf(error);
}

} // namespace velmora::pos
