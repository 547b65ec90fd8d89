/*
 * Reads fiscal receipt records from the back end and asks it to submit one again. fetchByOrder is
 * the base of both the single read and the timed wait: it turns the expected troubles into "no
 * record" and throws the rest, which getByOrder and waitForReceipt turn into a Failure at the
 * public edge. The screen's load is built from list, called once for the records and once for each
 * count. A retry passes the permission check before its id is looked at or anything is sent.
 */
#include "core/integrations/ekassa/EkassaService.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/integrations.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrlQuery>

#include <QCoroTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcEkassa, "velmora.integrations.ekassa")

namespace {

const QString kOrderPath = QStringLiteral("/integrations/ekassa/order/");
const QString kReceiptsPath = QStringLiteral("/integrations/ekassa/receipts");
const QString kRetryPath = QStringLiteral("/integrations/ekassa/retry/");

// The payload of a reply: the object under "data" when there is one, else the
// body itself when it is an object.
std::optional<QJsonObject> payloadOf(const QJsonValue &body)
{
    // A reply {"data": {"id": "a"}} yields the inner object and {"id": "a"} yields itself. When
    // "data" is a list or null, the outer object is returned, so callers still have to check the
    // members they need.
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject object = body.toObject();
    const QJsonValue data = object.value(QLatin1String("data"));
    if (data.isObject())
        return data.toObject();
    return object;
}

// Failures of a record fetch that mean "no record for now": the fiscal id must
// never hold up a receipt.
bool meansNoRecord(const ApiException &error)
{
    // Listing each kind without a default lets the compiler point out a kind added later. A 404
    // counts as no record, but a 500 does not and reaches the caller as a failure. The kinds that
    // end in break are failures too: waiting for a record would not cure them.
    switch (error.kind()) {
    case ApiErrorKind::badResponse: return error.status() == 404;
    case ApiErrorKind::connectionError:
    case ApiErrorKind::connectionTimeout:
    case ApiErrorKind::sendTimeout:
    case ApiErrorKind::receiveTimeout:
    case ApiErrorKind::unknown: return true;
    case ApiErrorKind::badCertificate:
    case ApiErrorKind::cancelled:
    case ApiErrorKind::insecureAddress:
    case ApiErrorKind::redirectRefused:
    case ApiErrorKind::replyTooLarge: break;
    }
    return false;
}

Failure failureOf(const std::exception &error)
{
    return Failure{failureKindOf(error), friendlyMessageOf(error)};
}

int wholeTotal(double value)
{
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(value, lowest, highest)));
}

} // namespace

EkassaService::Clock EkassaService::Clock::system()
{
    // The pause is a coroutine that suspends on a timer, so the event loop keeps running during
    // the wait.
    return Clock{
            [] { return std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch()); },
            [](std::chrono::milliseconds pause) -> QCoro::Task<> {
                co_await QCoro::sleepFor(pause);
            },
    };
}

EkassaService::EkassaService(ApiClient &api, Clock clock, MayManage mayManage)
    : m_api(api)
    , m_clock(std::move(clock))
    , m_mayManage(std::move(mayManage))
{
}

QCoro::Task<std::optional<EkassaReceiptEntry>> EkassaService::fetchByOrder(QString orderId)
{
    // An id that cannot stand as one path segment names no order.
    const std::optional<QString> segment = apiPathSegment(orderId);
    // Ends before any request is made, with the same answer as an order that has no record.
    if (!segment)
        co_return std::nullopt;
    // The limits apply to sending and receiving separately, 1500 ms each, so that a slow back end
    // cannot hold one try for long.
    ApiRequestOptions options;
    options.sendTimeoutMs = int(kRequestTimeout.count());
    options.receiveTimeoutMs = int(kRequestTimeout.count());
    QJsonValue body;
    try {
        body = co_await m_api.get(kOrderPath + *segment, {}, options);
    } catch (const ApiException &error) {
        if (meansNoRecord(error))
            co_return std::nullopt;
        // Passes the original exception on; it leaves through the awaiting coroutine, up to the
        // catch in getByOrder or waitForReceipt.
        throw;
    } catch (const std::exception &error) {
        qCInfo(lcEkassa) << "fiscal record not fetched:" << error.what();
        co_return std::nullopt;
    }
    const std::optional<QJsonObject> payload = payloadOf(body);
    // An empty object, or below it one whose id is missing or null, is a back end saying there is
    // no record. Testing this first keeps fromJson from treating it as an unreadable record and
    // logging a warning.
    if (!payload || payload->isEmpty())
        co_return std::nullopt;
    const QJsonValue id = payload->value(QLatin1String("id"));
    if (id.isUndefined() || id.isNull())
        co_return std::nullopt;
    try {
        co_return EkassaReceiptEntry::fromJson(*payload);
    } catch (const std::exception &error) {
        qCWarning(lcEkassa) << "fiscal record not readable:" << error.what();
        co_return std::nullopt;
    }
}

QCoro::Task<Result<std::optional<EkassaReceiptEntry>>> EkassaService::getByOrder(QString orderId)
{
    try {
        co_return co_await fetchByOrder(orderId);
    } catch (const std::exception &error) {
        co_return failureOf(error);
    }
}

QCoro::Task<std::optional<EkassaReceiptEntry>> EkassaService::waitOrThrow(QString orderId)
{
    // With answers that take 100 ms, tries start at 0, 500, 1000, 1500, 2000 and 2500 ms; at 3000
    // the loop ends and the closing try runs. The whole wait can therefore outlast the window by
    // the length of a request.
    const std::chrono::milliseconds deadline = m_clock.now() + kWaitWindow;
    while (m_clock.now() < deadline) {
        std::optional<EkassaReceiptEntry> entry = co_await fetchByOrder(orderId);
        // A record without a fiscal id is not enough to stop: the wait goes on until the id is
        // there, though the closing try may return such a record.
        if (entry && entry->hasFiscalId())
            co_return entry;
        co_await m_clock.pause(kPauseBetweenTries);
    }
    // The window only decides whether a new try starts: the last one always runs.
    co_return co_await fetchByOrder(orderId);
}

QCoro::Task<Result<std::optional<EkassaReceiptEntry>>>
EkassaService::waitForReceipt(QString orderId)
{
    try {
        co_return co_await waitOrThrow(orderId);
    } catch (const std::exception &error) {
        qCWarning(lcEkassa) << "the wait for the fiscal record failed:" << error.what();
        co_return failureOf(error);
    }
}

QCoro::Task<Result<EkassaReceiptList>> EkassaService::list(std::optional<QString> status, int limit)
{
    QUrlQuery query;
    if (status)
        query.addQueryItem(QStringLiteral("status"), literalQueryValue(*status));
    // A limit of zero or less is raised to 1, so the request never asks for an empty page.
    query.addQueryItem(QStringLiteral("limit"), QString::number(std::max(1, limit)));
    query.addQueryItem(QStringLiteral("offset"), QStringLiteral("0"));
    try {
        const QJsonValue body = co_await m_api.get(kReceiptsPath, query);
        const std::optional<QJsonObject> payload = payloadOf(body);
        if (!payload)
            throw DataFormatError("fiscal receipts: the reply is no object");
        EkassaReceiptList result;
        const QJsonValue items = payload->value(QLatin1String("items"));
        // A missing or null "items" is an empty list, while any other type fails the read. One
        // unreadable item fails the whole list, so no shortened list is passed off as complete.
        if (!items.isUndefined() && !items.isNull()) {
            if (!items.isArray())
                throw DataFormatError("fiscal receipts: \"items\" is no list");
            for (const QJsonValue &item : items.toArray()) {
                if (!item.isObject())
                    throw DataFormatError("fiscal receipts: an item is no object");
                result.items.append(EkassaReceiptEntry::fromJson(item.toObject()));
            }
        }
        const QJsonValue total = payload->value(QLatin1String("total"));
        // Without a total, the number of items received stands in for it: three items give 3.
        if (total.isUndefined() || total.isNull())
            result.total = int(result.items.size());
        else if (total.isDouble())
            result.total = wholeTotal(total.toDouble());
        else
            throw DataFormatError("fiscal receipts: \"total\" is no number");
        co_return result;
    } catch (const std::exception &error) {
        qCWarning(lcEkassa) << "fiscal receipts not listed:" << error.what();
        co_return failureOf(error);
    }
}

QCoro::Task<int> EkassaService::countOf(QString status, std::optional<Failure> *failed)
{
    Result<EkassaReceiptList> counted = co_await list(std::move(status), 1);
    // The failure goes out through the pointer because the return value is a plain number; the 0
    // returned with it means nothing. The pointed-to object must live until this coroutine ends.
    if (!counted) {
        *failed = counted.failure();
        co_return 0;
    }
    co_return counted.value().total;
}

QCoro::Task<Result<EkassaReceiptsLoad>> EkassaService::loadReceipts(std::optional<QString> filter)
{
    Result<EkassaReceiptList> listed = co_await list(std::move(filter), kListLimit);
    // When the records cannot be read, the counts are not asked for, and the failure keeps its own
    // kind.
    if (!listed)
        co_return listed.failure();
    EkassaReceiptsLoad load;
    load.items = listed.value().items;
    std::optional<Failure> failed;
    // The counts run one after another and share one failure slot, so a later failure replaces an
    // earlier one and a later success does not clear it.
    load.sent = co_await countOf(QStringLiteral("sent"), &failed);
    load.pending = co_await countOf(QStringLiteral("pending"), &failed);
    load.failed = co_await countOf(QStringLiteral("failed"), &failed);
    if (failed)
        co_return Failure{FailureKind::unexpected, failed->message};
    co_return load;
}

QCoro::Task<Result<>> EkassaService::retry(QString id)
{
    // The empty function is tested first, because calling an empty std::function throws.
    if (!m_mayManage || !m_mayManage()) {
        qCInfo(lcEkassa) << "fiscal retry refused here: the signed-in role may not submit";
        co_return Failure{FailureKind::refused, t(tr::integrationsOwnersOnly)};
    }
    const std::optional<QString> segment = apiPathSegment(id);
    if (!segment) {
        co_return failureOf(DataFormatError("fiscal receipt: the record id cannot be sent"));
    }
    try {
        // The request is marked idempotent, as a repeated submission of the same record must count
        // as one.
        co_await m_api.post(kRetryPath + *segment, {}, {.idempotent = true});
    } catch (const std::exception &error) {
        qCWarning(lcEkassa) << "fiscal receipt not submitted again:" << error.what();
        co_return failureOf(error);
    }
    co_return Result<>{};
}

} // namespace velmora::pos
