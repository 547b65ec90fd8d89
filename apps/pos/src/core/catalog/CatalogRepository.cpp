/*
 * Sends catalog changes and pictures to the server and turns each outcome into a Result. The
 * create, update and delete calls check amounts or the id, build path and body, and meet in
 * write(), which checks the permission, sends the request, reports a saved category position and
 * then runs the master-data pull. Exceptions from the request become a Failure with a text for the
 * editor, while a failed pull is only noted in an otherwise successful result. Picture uploads
 * take their own path, with the same permission check but no pull.
 */
#include "core/catalog/CatalogRepository.h"

#include "platform/api/ApiAnswer.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "core/catalog/CatalogBodies.h"
#include "core/catalog/CatalogImages.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/cat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcCatalogWrites, "velmora.catalog.writes")

namespace {

// No trailing slash: updates and deletes append "/" and the id segment, as in /menu/categories/42.
const QString kCategoriesPath = QStringLiteral("/menu/categories");
const QString kProductsPath = QStringLiteral("/menu/products");
const QString kUploadPath = QStringLiteral("/storage/upload");

// Keeps the kind for callers that branch on it, and prefers the server's own message for the text.
Failure catalogFailureOf(const std::exception &error)
{
    return Failure{failureKindOf(error), CatalogRepository::errorText(error)};
}

// Uses the same kind as a missing permission, so callers tell the two apart only by the text.
Failure invalidInput(const QString &message)
{
    return Failure{FailureKind::refused, message};
}

// The price is looked at first, so when both amounts are bad the price text is the one shown.
// Categories have no price and pass none, which leaves only the VAT check.
std::optional<Failure> badAmounts(std::optional<qint64> priceCents, double vatRate)
{
    if (priceCents && !isSendablePrice(*priceCents))
        return invalidInput(t(tr::catErrorPriceInvalid));
    if (!isSendableVat(vatRate))
        return invalidInput(t(tr::catErrorVatInvalid));
    return std::nullopt;
}

} // namespace

CatalogRepository::CatalogRepository(ApiClient &api, Neighbours neighbours)
    : m_api(api)
    , m_neighbours(std::move(neighbours))
{
}

// The coroutines take their arguments by value: they can be suspended while the request runs, when
// references to the caller's objects might no longer hold.
QCoro::Task<Result<CatalogWritten>> CatalogRepository::createCategory(CategoryForm form,
                                                                      QString idempotencyKey)
{
    // This runs before the permission check in write(), so a bad rate is reported first even to
    // staff who may not edit.
    if (const std::optional<Failure> bad = badAmounts(std::nullopt, form.vatRate))
        co_return *bad;
    co_return co_await write("POST", kCategoriesPath, categoryCreateBody(form), idempotencyKey,
                             WriteKind::create);
}

QCoro::Task<Result<CatalogWritten>> CatalogRepository::updateCategory(QString id, CategoryForm form)
{
    if (const std::optional<Failure> bad = badAmounts(std::nullopt, form.vatRate))
        co_return *bad;
    // The id becomes part of the URL, so it must fit into one path segment; otherwise it could
    // address another resource.
    const std::optional<QString> segment = apiPathSegment(id);
    // The error object is built only to get its kind and text; it is not thrown, and nothing is
    // sent.
    if (!segment)
        co_return catalogFailureOf(DataFormatError("category: the id cannot be sent"));
    // The segment serves the path only; the position carries the id as given. No idempotency key
    // is passed, since only creates take one from the caller.
    co_return co_await write("PATCH", kCategoriesPath + QLatin1Char('/') + *segment,
                             categoryUpdateBody(form), std::nullopt, WriteKind::change,
                             CategoryPosition{id, form.sortOrder});
}

QCoro::Task<Result<CatalogWritten>> CatalogRepository::deleteCategory(QString id)
{
    const std::optional<QString> segment = apiPathSegment(id);
    if (!segment)
        co_return catalogFailureOf(DataFormatError("category: the id cannot be sent"));
    // WriteKind::remove is what lets write() accept a 404 as success.
    co_return co_await write("DELETE", kCategoriesPath + QLatin1Char('/') + *segment, std::nullopt,
                             std::nullopt, WriteKind::remove);
}

QCoro::Task<Result<CatalogWritten>> CatalogRepository::createProduct(ProductForm form,
                                                                     QString idempotencyKey)
{
    if (const std::optional<Failure> bad = badAmounts(form.priceCents, form.vatRate))
        co_return *bad;
    co_return co_await write("POST", kProductsPath, productCreateBody(form), idempotencyKey,
                             WriteKind::create);
}

QCoro::Task<Result<CatalogWritten>> CatalogRepository::updateProduct(QString id, ProductForm form)
{
    if (const std::optional<Failure> bad = badAmounts(form.priceCents, form.vatRate))
        co_return *bad;
    const std::optional<QString> segment = apiPathSegment(id);
    if (!segment)
        co_return catalogFailureOf(DataFormatError("product: the id cannot be sent"));
    // No position is passed, as products have no sort order to report.
    co_return co_await write("PATCH", kProductsPath + QLatin1Char('/') + *segment,
                             productUpdateBody(form), std::nullopt, WriteKind::change);
}

QCoro::Task<Result<CatalogWritten>> CatalogRepository::deleteProduct(QString id)
{
    const std::optional<QString> segment = apiPathSegment(id);
    if (!segment)
        co_return catalogFailureOf(DataFormatError("product: the id cannot be sent"));
    co_return co_await write("DELETE", kProductsPath + QLatin1Char('/') + *segment, std::nullopt,
                             std::nullopt, WriteKind::remove);
}

// Order matters here: permission, request, saved position, pull. Everything after the request runs
// only once the server took the change, or when a delete found the record gone.
QCoro::Task<Result<CatalogWritten>>
CatalogRepository::write(QByteArray method, QString path, std::optional<QByteArray> body,
                         std::optional<QString> idempotencyKey, WriteKind kind,
                         std::optional<CategoryPosition> position)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    // A write whose caller keeps no key of its own still repeats as one.
    ApiRequestOptions options{.idempotent = true};
    // An empty key counts as none, so that unrelated writes do not end up sharing the same empty
    // key.
    if (idempotencyKey && !idempotencyKey->isEmpty())
        options.idempotencyKey = idempotencyKey;
    try {
        // Whatever is neither POST nor PATCH is sent as a delete, so another method needs its own
        // branch here.
        if (method == "POST")
            co_await m_api.postJsonText(path, body.value_or(QByteArray()), options);
        else if (method == "PATCH")
            co_await m_api.patchJsonText(path, body.value_or(QByteArray()), options);
        else
            co_await m_api.del(path, {}, options);
    } catch (const ApiException &error) {
        // A record already gone is what the delete wanted.
        const bool goneAlready = kind == WriteKind::remove
                && error.kind() == ApiErrorKind::badResponse && error.status() == 404;
        // A 404 on an update is still a failure, as the change was not stored. For a delete the
        // code goes on below, so the pull also runs and can bring the local tables in line.
        if (!goneAlready) {
            qCWarning(lcCatalogWrites) << "catalog write not taken:" << method << error.what();
            co_return catalogFailureOf(error);
        }
    } catch (const std::exception &error) {
        qCWarning(lcCatalogWrites) << "catalog write not taken:" << method << error.what();
        co_return catalogFailureOf(error);
    }

    // The server holds the change now; a pull that fails leaves the local copy
    // behind until the next one, which is no reason to write again.
    CatalogWritten written;
    // Only updateCategory passes a position, so creates and deletes skip this.
    if (position && m_neighbours.savedCategoryPosition)
        co_await m_neighbours.savedCategoryPosition(position->categoryId, position->sortOrder);
    if (m_neighbours.pullMasterData) {
        try {
            co_await m_neighbours.pullMasterData();
        } catch (const std::exception &error) {
            // The exception stops here on purpose: passing it on would make a stored change look
            // failed and invite a second create.
            qCWarning(lcCatalogWrites) << "the catalog pull after a write failed:" << error.what();
            // Takes the friendly text directly rather than errorText, because this failure
            // concerns the refresh and not the values the editor sent.
            written.refreshFailure = Failure{failureKindOf(error), friendlyMessageOf(error)};
        }
    }
    co_return written;
}

QCoro::Task<Result<QString>> CatalogRepository::uploadImage(QByteArray bytes, QString mimeType,
                                                            QString fileName)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    // The limit itself is accepted: 4 194 304 bytes pass, one more does not.
    if (bytes.size() > kMaxImageBytes)
        co_return invalidInput(t(tr::catImageTooBig));
    // Must come before the bytes are moved into the multipart file below, which leaves this
    // variable without them.
    const std::optional<QByteArray> kind = pictureTypeOf(bytes);
    // The given type only has to be well formed; which pictures are accepted depends on the bytes.
    if (!isMediaType(mimeType) || !kind)
        co_return invalidInput(t(tr::catImageUnsupported));
    // The part says what the bytes are: a JPEG saved as ".png" is still a
    // JPEG, and a server comparing the two would refuse it.
    MultipartFile file{QStringLiteral("file"), uploadFileName(fileName), *kind, std::move(bytes)};
    QJsonValue answer;
    try {
        answer = co_await m_api.postMultipart(kUploadPath, std::move(file));
    } catch (const std::exception &error) {
        qCWarning(lcCatalogWrites) << "picture not uploaded:" << error.what();
        co_return catalogFailureOf(error);
    }
    const std::optional<QString> address = uploadedPictureAddress(answer);
    // The request itself succeeded, but without an address there is nothing a record could refer
    // to, so the caller gets a failure.
    if (!address) {
        qCWarning(lcCatalogWrites) << "the upload answer holds no usable picture address";
        co_return Failure{FailureKind::unexpected, t(tr::catImageNoAddress)};
    }
    co_return *address;
}

QString CatalogRepository::errorText(const std::exception &error)
{
    // Only an API error with a status has a reply body worth reading. All other errors, and
    // replies without a message, fall through to the friendly text.
    if (const auto *api = dynamic_cast<const ApiException *>(&error); api && api->status())
        if (const std::optional<QString> message = serverMessageOf(api->body()))
            return *message;
    return friendlyMessageOf(error);
}

// Asks again on every call, so a change of role takes effect at the next write. A missing callback
// refuses, so a repository set up without one cannot write.
std::optional<Failure> CatalogRepository::refusal() const
{
    if (m_neighbours.mayEditCatalog && m_neighbours.mayEditCatalog())
        return std::nullopt;
    qCInfo(lcCatalogWrites) << "catalog write refused here: the signed-in role may not edit it";
    return Failure{FailureKind::refused, t(tr::catErrorNotAllowed)};
}

} // namespace velmora::pos
