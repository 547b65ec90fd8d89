/*
 * Lists, creates, changes and deletes recipes on the server through an ApiClient. Each request
 * starts with refusal(), so a role without the right sends nothing, and exceptions from the client
 * or from reading the answer are caught and returned as a Failure. Bodies are built by createBody
 * and updateBody, and answers are taken out of their envelope by unwrapList and unwrapObject. The
 * service holds the client by reference, so the client has to outlive it and its running
 * coroutines.
 */
#include "core/inventory/RecipeService.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/api/FriendlyErrors.h"
#include "core/catalog/CatalogRepository.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/sync/SyncJson.h"
#include "platform/i18n/keys/cat.h"

#include <QJsonArray>
#include <QLoggingCategory>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcRecipes, "velmora.recipes")

namespace {

const QString kRecipesPath = QStringLiteral("/inventory/recipes");

Failure recipeFailureOf(const std::exception &error)
{
    // The text found in the error wins; one that is blank after trimming gives way to the friendly
    // message. The status is set only for an ApiException, so a format error carries none.
    const QString text = CatalogRepository::errorText(error).trimmed();
    const auto *api = dynamic_cast<const ApiException *>(&error);
    return Failure{failureKindOf(error), text.isEmpty() ? friendlyMessageOf(error) : text,
                   api ? api->status() : std::nullopt};
}

SyncJson::List recipeLines(const QList<RecipeIngredient> &ingredients)
{
    SyncJson::List lines;
    for (const RecipeIngredient &line : ingredients)
        lines.add(line.toJson());
    return lines;
}

// Adds the lines to the caller's body and returns that same body, so both builders can finish with
// bytes() in one expression.
SyncJson &withRecipeLines(SyncJson &body, const QList<RecipeIngredient> &ingredients)
{
    return body.list(QStringLiteral("ingredients"), recipeLines(ingredients));
}

// Gives nothing when the id cannot be a single path segment, and the callers then stop before
// sending. An id "abc" gives "/inventory/recipes/abc".
std::optional<QString> recipePath(const QString &id)
{
    const std::optional<QString> segment = apiPathSegment(id);
    if (!segment)
        return std::nullopt;
    return kRecipesPath + QLatin1Char('/') + *segment;
}

} // namespace

RecipeService::RecipeService(ApiClient &api, MayManage mayManage)
    : m_api(api)
    , m_mayManage(std::move(mayManage))
{
}

std::optional<Failure> RecipeService::refusal() const
{
    // A service built without a permission function refuses everything; testing it first also
    // avoids calling an empty std::function, which would throw. The function is asked again on
    // every request, so a change of role counts from the next one.
    if (m_mayManage && m_mayManage())
        return std::nullopt;
    qCInfo(lcRecipes) << "recipes refused here: the signed-in role may not manage them";
    return Failure{FailureKind::refused, t(tr::catErrorNotAllowed)};
}

QCoro::Task<Result<QList<Recipe>>> RecipeService::listAll()
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    try {
        // Unwrapping happens inside the try, so a single malformed recipe turns the whole list
        // into a failure rather than a shorter list.
        co_return unwrapList(co_await m_api.get(kRecipesPath));
    } catch (const std::exception &error) {
        qCWarning(lcRecipes) << "recipes not read:" << error.what();
        co_return recipeFailureOf(error);
    }
}

// The parameters are taken by value, so the coroutine owns them while it is suspended.
QCoro::Task<Result<std::optional<Recipe>>>
RecipeService::create(QString productId, StockQuantity yieldQuantity, std::optional<QString> notes,
                      QList<RecipeIngredient> ingredients, QString idempotencyKey)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    // A write whose caller keeps no key of its own still repeats as one.
    ApiRequestOptions options{.idempotent = true};
    // A key from the caller is passed on unchanged, which lets a create with an unknown outcome be
    // repeated under the same key.
    if (!idempotencyKey.isEmpty())
        options.idempotencyKey = idempotencyKey;
    try {
        const QJsonValue answer = co_await m_api.postJsonText(
                kRecipesPath, createBody(productId, yieldQuantity, notes, ingredients), options);
        const std::optional<QJsonObject> record = unwrapObject(answer);
        // The request succeeded but the answer holds no recipe: the result is a success with an
        // empty optional, which callers must check before using it. A record that is there but
        // malformed throws and becomes a failure, so a failure does not prove that nothing was
        // created.
        if (!record)
            co_return std::optional<Recipe>();
        co_return std::optional<Recipe>(Recipe::fromJson(*record));
    } catch (const std::exception &error) {
        qCWarning(lcRecipes) << "recipe not created:" << error.what();
        co_return recipeFailureOf(error);
    }
}

QCoro::Task<Result<>> RecipeService::update(QString recipeId, StockQuantity yieldQuantity,
                                            QString notes, QList<RecipeIngredient> ingredients)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    const std::optional<QString> path = recipePath(recipeId);
    // Fails before any request, with the same kind of Failure an unreadable answer would give.
    if (!path)
        co_return recipeFailureOf(DataFormatError("recipe: the id cannot be sent"));
    try {
        // The answer's content is ignored: success means only that the client did not throw, and a
        // caller that needs the stored recipe has to read it again.
        co_await m_api.patchJsonText(*path, updateBody(yieldQuantity, notes, ingredients),
                                     {.idempotent = true});
        co_return Result<>{};
    } catch (const std::exception &error) {
        qCWarning(lcRecipes) << "recipe not changed:" << error.what();
        co_return recipeFailureOf(error);
    }
}

QCoro::Task<Result<>> RecipeService::remove(QString recipeId)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    const std::optional<QString> path = recipePath(recipeId);
    if (!path)
        co_return recipeFailureOf(DataFormatError("recipe: the id cannot be sent"));
    try {
        co_await m_api.del(*path, {}, {.idempotent = true});
        co_return Result<>{};
    } catch (const std::exception &error) {
        qCWarning(lcRecipes) << "recipe not deleted:" << error.what();
        co_return recipeFailureOf(error);
    }
}

QByteArray RecipeService::createBody(const QString &productId, StockQuantity yieldQuantity,
                                     const std::optional<QString> &notes,
                                     const QList<RecipeIngredient> &ingredients)
{
    SyncJson body;
    body.text(QStringLiteral("productId"), productId)
            .number(QStringLiteral("yieldQuantity"), yieldQuantity.jsonNumber());
    // Absent and empty notes are treated alike here, and the key is left out.
    if (notes && !notes->isEmpty())
        body.text(QStringLiteral("notes"), *notes);
    return withRecipeLines(body, ingredients).bytes();
}

QByteArray RecipeService::updateBody(StockQuantity yieldQuantity, const QString &notes,
                                     const QList<RecipeIngredient> &ingredients)
{
    SyncJson body;
    // Notes are sent even when empty, unlike in createBody, so the server can see that they were
    // emptied.
    body.number(QStringLiteral("yieldQuantity"), yieldQuantity.jsonNumber())
            .text(QStringLiteral("notes"), notes);
    return withRecipeLines(body, ingredients).bytes();
}

QList<Recipe> RecipeService::unwrapList(const QJsonValue &answer)
{
    // Takes a bare array or one under "data". Other shapes, such as {"success":true}, leave this
    // empty and give an empty list, not a failure.
    QJsonArray elements;
    if (answer.isArray())
        elements = answer.toArray();
    else if (answer.isObject() && answer.toObject().value(QLatin1String("data")).isArray())
        elements = answer.toObject().value(QLatin1String("data")).toArray();
    QList<Recipe> recipes;
    for (const QJsonValue &element : elements) {
        if (!element.isObject())
            throw DataFormatError("recipes: every element must be an object");
        recipes.append(Recipe::fromJson(element.toObject()));
    }
    return recipes;
}

std::optional<QJsonObject> RecipeService::unwrapObject(const QJsonValue &answer)
{
    if (!answer.isObject())
        return std::nullopt;
    const QJsonObject object = answer.toObject();
    // The order of the checks matters. An object under "data" wins; next, an answer with "success"
    // but no data counts as having no record, even if it also has an "id"; only then is an object
    // with an "id" taken as the recipe itself. So {"success":true,"id":"r1"} gives nothing, while
    // {"id":"r1","productId":"p1"} is returned whole.
    const QJsonValue data = object.value(QLatin1String("data"));
    if (data.isObject())
        return data.toObject();
    if ((data.isUndefined() || data.isNull()) && object.contains(QLatin1String("success")))
        return std::nullopt;
    if (object.contains(QLatin1String("id")))
        return object;
    return std::nullopt;
}

} // namespace velmora::pos
