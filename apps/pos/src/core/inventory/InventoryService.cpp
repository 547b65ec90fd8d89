/*
 * Reads and changes the back end's stock records for staff who may manage them. Reads go through
 * readList and changes through write; both ask refusal before sending and turn exceptions into a
 * Failure, so the public methods just build paths, queries and bodies. Methods that take free text
 * check its length first, and those that address one record build its path first, so such input
 * fails without a request. The body builders decide which members are left out, which matters
 * because an absent member and an empty one are different requests.
 */
#include "core/inventory/InventoryService.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/api/FriendlyErrors.h"
#include "core/catalog/CatalogRepository.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/sync/SyncJson.h"
#include "platform/i18n/keys/cat.h"
#include "platform/i18n/keys/ops.h"

#include <QLoggingCategory>
#include <QUrlQuery>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcInventory, "velmora.inventory")

namespace {

const QString kStockPath = QStringLiteral("/inventory/stock");

Failure inventoryFailureOf(const std::exception &error)
{
    // The text that CatalogRepository draws from the error is preferred; when it is blank after
    // trimming, the general friendly message takes its place, so the person does not see an empty
    // error.
    const QString text = CatalogRepository::errorText(error).trimmed();
    return Failure{failureKindOf(error), text.isEmpty() ? friendlyMessageOf(error) : text};
}

Failure inventoryRefused(const QString &message)
{
    return Failure{FailureKind::refused, message};
}

bool tooLong(const QString &text, int limit)
{
    // Counts UTF-16 units, as QString does, so an emoji outside the basic plane counts as two. A
    // text of exactly the limit passes.
    return text.size() > limit;
}

// The path of one record, or none when its id cannot be one segment.
std::optional<QString> recordPath(const QString &prefix, const QString &id)
{
    const std::optional<QString> segment = apiPathSegment(id);
    if (!segment)
        return std::nullopt;
    return prefix + QLatin1Char('/') + *segment;
}

bool isNotFound(const std::exception &error)
{
    // The cast gives null for an error that is no ApiException, such as an unreadable reply, and
    // that counts as not a 404.
    const auto *api = dynamic_cast<const ApiException *>(&error);
    return api && api->status() == 404;
}

} // namespace

InventoryService::InventoryService(ApiClient &api, MayManage mayManage)
    : m_api(api)
    , m_mayManage(std::move(mayManage))
{
}

std::optional<Failure> InventoryService::refusal() const
{
    // Without a permission function everything is refused: both the function and its yes are
    // needed. It is asked again on each call, so a change of the signed-in person takes effect at
    // once.
    if (m_mayManage && m_mayManage())
        return std::nullopt;
    qCInfo(lcInventory) << "inventory refused here: the signed-in role may not manage it";
    return inventoryRefused(t(tr::catErrorNotAllowed));
}

// Path and query are taken by value because the coroutine suspends at the request, and references
// to a caller's temporaries could be gone when it resumes. T needs a static fromJson that takes a
// JSON object.
template<class T>
QCoro::Task<Result<QList<T>>> InventoryService::readList(QString path, QUrlQuery query)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    try {
        const QJsonValue answer = co_await m_api.get(path, query);
        const QList<QJsonObject> elements = stockListElements(answer);
        QList<T> records;
        records.reserve(elements.size());
        // An exception from one element drops the whole list and becomes the failure, so a caller
        // gets either all the records or none.
        for (const QJsonObject &element : elements)
            records.append(T::fromJson(element));
        co_return records;
    } catch (const std::exception &error) {
        qCWarning(lcInventory) << "inventory list not read:" << path << error.what();
        co_return inventoryFailureOf(error);
    }
}

QCoro::Task<Result<QList<StockItem>>> InventoryService::listStock()
{
    co_return co_await readList<StockItem>(kStockPath, {});
}

QCoro::Task<Result<QList<StockItem>>> InventoryService::lowStock()
{
    co_return co_await readList<StockItem>(kStockPath + QStringLiteral("/low-stock"), {});
}

QCoro::Task<Result<QList<StockCategory>>> InventoryService::listStockCategories()
{
    co_return co_await readList<StockCategory>(kStockPath + QStringLiteral("/categories"), {});
}

QCoro::Task<Result<QList<StockMenuProduct>>> InventoryService::listMenuProducts()
{
    co_return co_await readList<StockMenuProduct>(QStringLiteral("/menu/products"), {});
}

QCoro::Task<Result<QList<StockMovement>>> InventoryService::movements(MovementsQuery query)
{
    QUrlQuery parameters;
    // Without a type the parameter is left out altogether, so the request does not narrow by type.
    if (query.type)
        parameters.addQueryItem(QStringLiteral("type"),
                                StockMovementTypes::serverText(*query.type));
    parameters.addQueryItem(QStringLiteral("limit"), QString::number(query.limit));
    co_return co_await readList<StockMovement>(kStockPath + QStringLiteral("/movements"),
                                               parameters);
}

QCoro::Task<Result<QJsonValue>> InventoryService::write(QByteArray method, QString path,
                                                        QByteArray body, QString idempotencyKey,
                                                        std::optional<QString> conflictMessage)
{
    // Comes before the request is built, so a refused write leaves no trace on the back end.
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    // A write whose caller keeps no key of its own still repeats as one.
    ApiRequestOptions options{.idempotent = true};
    // A key from the caller lets a later call with the same key be recognised as the same write,
    // for example when a person presses save again after a time-out. An empty key leaves the
    // option unset.
    if (!idempotencyKey.isEmpty())
        options.idempotencyKey = idempotencyKey;
    try {
        if (method == "POST")
            co_return co_await m_api.postJsonText(path, body, options);
        if (method == "PATCH")
            co_return co_await m_api.patchJsonText(path, body, options);
        // Any method other than POST and PATCH ends up here as a delete, and the body is not sent.
        // A new kind of write needs its own branch above.
        co_return co_await m_api.del(path, {}, options);
    } catch (const std::exception &error) {
        // A record that is already gone is what the delete wanted, so a 404 is a success with a
        // null value. This lets a delete be repeated after its first answer was lost. For POST and
        // PATCH a 404 stays a failure.
        if (method == "DELETE" && isNotFound(error))
            co_return QJsonValue();
        // A 409 gets the caller's own words if it passed some, and is then reported as refused.
        // Without them it falls through to the general failure below, with the log line.
        if (const auto *api = dynamic_cast<const ApiException *>(&error);
            api && api->status() == 409 && conflictMessage)
            co_return inventoryRefused(*conflictMessage);
        qCWarning(lcInventory) << "inventory write not taken:" << method << path << error.what();
        co_return inventoryFailureOf(error);
    }
}

QCoro::Task<Result<StockCategory>> InventoryService::createStockCategory(StockCategoryForm form,
                                                                         QString idempotencyKey)
{
    // The limits are tested before write is called, so a text that is too long is reported even to
    // someone who would be refused for their role.
    if (tooLong(form.name, kMaxNameLength) || tooLong(form.description, kMaxTextLength))
        co_return inventoryRefused(t(tr::opsTextTooLong));
    const Result<QJsonValue> answer =
            co_await write("POST", kStockPath + QStringLiteral("/categories"),
                           categoryCreateBody(form), idempotencyKey);
    if (!answer)
        co_return answer.failure();
    // The record may be wrapped: {"data": {"name": "Milk"}} yields the inner object, {"name":
    // "Milk"} yields itself. A "data" that is present but no object is still picked, and then
    // fails the check below.
    const QJsonValue body = answer.value();
    QJsonValue record = body;
    if (body.isObject()) {
        const QJsonValue data = body.toObject().value(QLatin1String("data"));
        if (!data.isNull() && !data.isUndefined())
            record = data;
    }
    // The server has already accepted the write here, so a failure from this block means that the
    // answer could not be read, not that no category was made.
    try {
        if (!record.isObject())
            throw DataFormatError("stock category: the answer holds no record");
        co_return StockCategory::fromJson(record.toObject());
    } catch (const std::exception &error) {
        qCWarning(lcInventory) << "created category not read:" << error.what();
        co_return inventoryFailureOf(error);
    }
}

QCoro::Task<Result<>> InventoryService::updateStockCategory(QString id, StockCategoryForm form)
{
    if (tooLong(form.name, kMaxNameLength) || tooLong(form.description, kMaxTextLength))
        co_return inventoryRefused(t(tr::opsTextTooLong));
    // The id becomes part of the path, so one that cannot stand as a single segment must stop here
    // instead of addressing another resource.
    const std::optional<QString> path = recordPath(kStockPath + QStringLiteral("/categories"), id);
    if (!path)
        co_return inventoryFailureOf(DataFormatError("stock category: the id cannot be sent"));
    // No key is passed, so the write relies on the idempotent mark alone; the answer's body is not
    // read.
    const Result<QJsonValue> answer = co_await write("PATCH", *path, categoryUpdateBody(form), {});
    if (!answer)
        co_return answer.failure();
    co_return Result<>{};
}

QCoro::Task<Result<>> InventoryService::deleteStockCategory(QString id)
{
    const std::optional<QString> path = recordPath(kStockPath + QStringLiteral("/categories"), id);
    if (!path)
        co_return inventoryFailureOf(DataFormatError("stock category: the id cannot be sent"));
    // A category that no longer exists comes back from write as a success, so deleting twice gives
    // the same result.
    const Result<QJsonValue> answer = co_await write("DELETE", *path, {}, {});
    if (!answer)
        co_return answer.failure();
    co_return Result<>{};
}

QCoro::Task<Result<>> InventoryService::updateConfig(QString productId, StockQuantity reorderPoint,
                                                     std::optional<bool> trackStock,
                                                     std::optional<QString> unit)
{
    const std::optional<QString> path =
            recordPath(kStockPath + QStringLiteral("/config"), productId);
    if (!path)
        co_return inventoryFailureOf(
                DataFormatError("stock config: the product id cannot be sent"));
    // The answer's body is ignored, so a caller that shows the settings has to read the list
    // again.
    const Result<QJsonValue> answer =
            co_await write("PATCH", *path, configBody(reorderPoint, trackStock, unit), {});
    if (!answer)
        co_return answer.failure();
    co_return Result<>{};
}

QCoro::Task<Result<>> InventoryService::createStockProduct(StockProductForm form,
                                                           QString idempotencyKey)
{
    if (tooLong(form.name, kMaxNameLength) || tooLong(form.sku, kMaxTextLength))
        co_return inventoryRefused(t(tr::opsTextTooLong));
    // The new product is not returned: success says that the server took it, and its record comes
    // with the next reading of the stock.
    const Result<QJsonValue> answer =
            co_await write("POST", kStockPath + QStringLiteral("/products"), stockProductBody(form),
                           idempotencyKey);
    if (!answer)
        co_return answer.failure();
    co_return Result<>{};
}

QCoro::Task<Result<>> InventoryService::recordMovement(StockMovementForm form,
                                                       QString idempotencyKey)
{
    if (tooLong(form.reason, kMaxTextLength) || tooLong(form.notes, kMaxTextLength))
        co_return inventoryRefused(t(tr::opsTextTooLong));
    // A count against a stock that moved meanwhile is said in our words, so
    // the person counts again whatever the server wrote.
    const std::optional<QString> conflict = form.expectedStockQuantity
            ? std::optional<QString>(t(tr::opsStockChangedRecount))
            : std::nullopt;
    // The conflict text is set just for a movement that carries an expected quantity. If 10 was
    // expected and the server answers 409, the person is told to count again; a movement without
    // that quantity shows the ordinary error text.
    const Result<QJsonValue> answer =
            co_await write("POST", kStockPath + QStringLiteral("/movements"), movementBody(form),
                           idempotencyKey, conflict);
    if (!answer)
        co_return answer.failure();
    co_return Result<>{};
}

QByteArray InventoryService::categoryCreateBody(const StockCategoryForm &form)
{
    SyncJson body;
    body.text(QStringLiteral("name"), form.name);
    // For a new category, empty optional fields are left out, so the server sees them as not given
    // instead of as empty texts.
    if (!form.description.isEmpty())
        body.text(QStringLiteral("description"), form.description);
    if (!form.iconEmoji.isEmpty())
        body.text(QStringLiteral("iconEmoji"), form.iconEmoji);
    if (!form.color.isEmpty())
        body.text(QStringLiteral("color"), form.color);
    return body.bytes();
}

QByteArray InventoryService::categoryUpdateBody(const StockCategoryForm &form)
{
    SyncJson body;
    // Unlike the create body, all four members are sent even when empty, so that a description the
    // person has cleared reaches the server as "" and is not mistaken for an unchanged one.
    body.text(QStringLiteral("name"), form.name)
            .text(QStringLiteral("description"), form.description)
            .text(QStringLiteral("iconEmoji"), form.iconEmoji)
            .text(QStringLiteral("color"), form.color);
    return body.bytes();
}

QByteArray InventoryService::configBody(StockQuantity reorderPoint, std::optional<bool> trackStock,
                                        const std::optional<QString> &unit)
{
    SyncJson body;
    // An absent option is left out, so the request says nothing about it; false is a value and is
    // sent. The reorder point has no absent form and goes out each time.
    if (trackStock)
        body.boolean(QStringLiteral("trackStock"), *trackStock);
    body.number(QStringLiteral("reorderPoint"), reorderPoint.jsonNumber());
    if (unit)
        body.text(QStringLiteral("unit"), *unit);
    return body.bytes();
}

QByteArray InventoryService::stockProductBody(const StockProductForm &form)
{
    SyncJson body;
    body.text(QStringLiteral("name"), form.name);
    if (form.categoryId)
        body.text(QStringLiteral("categoryId"), *form.categoryId);
    body.text(QStringLiteral("unit"), form.unit);
    // The test is whether a quantity was given, not whether it is above zero: an initial stock of
    // 0 is sent as 0, an empty one is left out.
    if (form.initialStock)
        body.number(QStringLiteral("initialStock"), form.initialStock->jsonNumber());
    if (form.reorderPoint)
        body.number(QStringLiteral("reorderPoint"), form.reorderPoint->jsonNumber());
    if (form.cost)
        body.amount(QStringLiteral("cost"), *form.cost);
    if (!form.sku.isEmpty())
        body.text(QStringLiteral("sku"), form.sku);
    return body.bytes();
}

QByteArray InventoryService::movementBody(const StockMovementForm &form)
{
    SyncJson body;
    body.text(QStringLiteral("productId"), form.productId)
            .text(QStringLiteral("type"), StockMovementTypes::serverText(form.type))
            .number(QStringLiteral("quantity"), form.quantity.jsonNumber());
    // These two are sent independently of each other. The expected quantity is what lets the
    // server notice that the stock has moved since it was read, and recordMovement ties its
    // conflict text to the same field.
    if (form.countedQuantity)
        body.number(QStringLiteral("countedQuantity"), form.countedQuantity->jsonNumber());
    if (form.expectedStockQuantity)
        body.number(QStringLiteral("expectedStockQuantity"),
                    form.expectedStockQuantity->jsonNumber());
    if (form.unitCost)
        body.amount(QStringLiteral("unitCost"), *form.unitCost);
    if (!form.reason.isEmpty())
        body.text(QStringLiteral("reason"), form.reason);
    // Sent in UTC, so the moment does not depend on the terminal's time zone.
    body.text(QStringLiteral("occurredAt"), utcText(form.occurredAt));
    if (!form.notes.isEmpty())
        body.text(QStringLiteral("notes"), form.notes);
    return body.bytes();
}

QString InventoryService::utcText(const QDateTime &when)
{
    // The quotes make T and Z literal characters of the format. The Z is fixed text, so the
    // conversion to UTC has to come first or the label would be false: 14:30:05.007 at UTC+04:00
    // is written with the time 10:30:05.007Z.
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

} // namespace velmora::pos
