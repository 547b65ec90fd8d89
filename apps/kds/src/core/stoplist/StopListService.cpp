/*
 * Fetches the stop list and its filter choices through the given API client and sends the limit
 * edits. Loads and edits meet in m_accepted: the newest load and each accepted edit write limits
 * there, and a refused edit reads its product's limit back for the screen. A counter tells
 * overlapping loads apart, while a gate per product queues the edits. Failed requests come back as
 * values, not as exceptions.
 */
#include "core/stoplist/StopListService.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/async/SerialGate.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QDebug>
#include <QJsonObject>
#include <QUrlQuery>

using namespace velmora::platform;

namespace velmora::kds {

using stoplist::Category;
using stoplist::StopListFormatError;
using stoplist::StopProduct;

namespace {

const QString kProductsPath = QStringLiteral("/menu/products/stop-list");

// A format error already carries the translated text for the cook, so it is passed on unchanged;
// other errors get their wording from friendlyMessageOf.
QString descriptionOf(const std::exception &error)
{
    if (dynamic_cast<const StopListFormatError *>(&error))
        return QString::fromStdString(error.what());
    return friendlyMessageOf(error);
}

// `path` is taken by value so the coroutine keeps its own copy while the request is awaited. `api`
// is only referenced and must outlive the task.
template<typename T>
QCoro::Task<std::optional<QList<T>>> loadChoices(ApiClient &api, QString path)
{
    try {
        const QJsonValue answer = co_await api.get(path, {}, ApiRequestOptions{.silent = true});
        co_return stoplist::readList<T>(answer);
    } catch (const std::exception &error) {
        qWarning().noquote() << "stop list: the choices of" << path
                             << "were not read:" << error.what();
    }
    co_return std::nullopt;
}

} // namespace

StopListService::StopListService(ApiClient &api)
    : m_api(api)
{
}

StopListService::~StopListService() = default;

QCoro::Task<std::optional<Result<QList<StopProduct>>>> StopListService::loadProducts(Filter filter)
{
    // Taken before the first wait. If this load gets 1 and another starts meanwhile, m_lastLoad is
    // 2 when the answer arrives and this load gives nothing.
    const quint64 load = ++m_lastLoad;
    QUrlQuery query;
    if (const QString search = filter.search.trimmed(); !search.isEmpty())
        query.addQueryItem(QStringLiteral("search"), search);
    if (filter.categoryId)
        query.addQueryItem(QStringLiteral("categoryId"), *filter.categoryId);
    if (filter.kitchenId)
        query.addQueryItem(QStringLiteral("kitchenId"), *filter.kitchenId);
    std::optional<Failure> failure;
    QList<StopProduct> products;
    try {
        const QJsonValue answer = co_await m_api.get(
                kProductsPath, query,
                ApiRequestOptions{.silent = true,
                                  .maxReplyBytes = ApiClient::kFullListMaxReplyBytes});
        products = stoplist::readList<StopProduct>(answer);
    } catch (const std::exception &error) {
        failure = Failure{failureKindOf(error), descriptionOf(error)};
    }
    // Checked before the failure is looked at, so an overtaken load reports neither products nor
    // an error and leaves m_accepted as it was.
    if (load != m_lastLoad)
        co_return std::nullopt;
    if (failure)
        co_return Result<QList<StopProduct>>(*failure);
    // Entries are added or overwritten but the table is not emptied first: a filtered list names
    // only some products, and the others must keep their last known limit.
    for (const StopProduct &product : products)
        m_accepted.insert(product.id, product.stopLimit);
    co_return Result<QList<StopProduct>>(products);
}

QCoro::Task<std::optional<QList<Category>>> StopListService::loadCategories()
{
    return loadChoices<Category>(m_api, QStringLiteral("/menu/categories"));
}

QCoro::Task<std::optional<QList<stoplist::Kitchen>>> StopListService::loadKitchens()
{
    return loadChoices<stoplist::Kitchen>(m_api, QStringLiteral("/menu/kitchens"));
}

// Creates the gate on a product's first edit. The caller gets its own shared pointer, because the
// reference into the hash can become invalid when another product is inserted.
std::shared_ptr<SerialGate> StopListService::gateOf(const QString &productId)
{
    auto &gate = m_gates[productId];
    if (!gate)
        gate = std::make_shared<SerialGate>();
    return gate;
}

QCoro::Task<StopListService::LimitAnswer> StopListService::setLimit(QString productId,
                                                                    std::optional<qint64> limit)
{
    // An id that gives no path segment is answered without a request and before a gate is made for
    // it.
    const std::optional<QString> segment = apiPathSegment(productId);
    if (!segment) {
        co_return LimitAnswer{.result =
                                      Failure{FailureKind::unexpected, t(tr::kdsStopLimitNotSaved)},
                              .kept = m_accepted.value(productId)};
    }
    const std::shared_ptr<SerialGate> gate = gateOf(productId);
    // Held until the coroutine ends, so m_accepted is already updated when the next edit of this
    // product gets its turn. Declared after `gate`, it is also destroyed before it.
    const auto turn = co_await gate->enter();
    // No limit is sent as an explicit JSON null, so the "stopLimit" key is in the body either way.
    const QJsonValue body = limit ? QJsonValue(static_cast<double>(*limit)) : QJsonValue();
    std::optional<Failure> failure;
    try {
        co_await m_api.patch(QStringLiteral("/menu/products/%1").arg(*segment),
                             QJsonObject{{QStringLiteral("stopLimit"), body}});
    } catch (const std::exception &error) {
        failure = Failure{failureKindOf(error),
                          t(tr::kdsStopLimitNotSavedPrefix) + friendlyMessageOf(error)};
    }
    // A product not in m_accepted yet gives an empty `kept`, the same as one without a limit.
    if (failure)
        co_return LimitAnswer{.result = *failure, .kept = m_accepted.value(productId)};
    m_accepted.insert(productId, limit);
    co_return LimitAnswer{.result = {}, .kept = limit};
}

} // namespace velmora::kds
