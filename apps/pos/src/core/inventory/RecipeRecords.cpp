/*
 * Turns the server's JSON into recipes and their ingredient lines, and writes a line back as JSON.
 * Texts are read strictly and throw DataFormatError, while numbers go through recipeNumber, which
 * falls back instead of throwing. Recipe::fromJson reads its lines through
 * RecipeIngredient::fromJson, so one malformed line rejects the whole recipe.
 */
#include "core/inventory/RecipeRecords.h"

#include "platform/api/ApiException.h"
#include "core/sync/SyncJson.h"

#include <QJsonArray>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

bool recipeFieldIsNone(const QJsonValue &value)
{
    // A key that is absent reads as undefined and an explicit null as null; both count as no
    // value.
    return value.isUndefined() || value.isNull();
}

QString requiredRecipeText(const QJsonObject &json, const char *key, const char *record)
{
    // An absent key fails the check below as well, but an empty text passes it.
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isString())
        throw DataFormatError(QStringLiteral("%1: \"%2\" must be a text")
                                      .arg(QLatin1String(record), QLatin1String(key))
                                      .toStdString());
    return value.toString();
}

std::optional<QString> optionalRecipeText(const QJsonObject &json, const char *key,
                                          const char *record)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (recipeFieldIsNone(value))
        return std::nullopt;
    if (!value.isString())
        throw DataFormatError(QStringLiteral("%1: \"%2\" must be a text when present")
                                      .arg(QLatin1String(record), QLatin1String(key))
                                      .toStdString());
    return value.toString();
}

} // namespace

StockQuantity recipeNumber(const QJsonValue &value, StockQuantity fallback)
{
    std::optional<StockQuantity> read;
    if (value.isDouble())
        read = StockQuantity::fromDouble(value.toDouble());
    else if (value.isString())
        read = StockQuantity::fromServerText(value.toString());
    // The fallback also covers a number or text whose conversion gave nothing, so a caller cannot
    // tell an unreadable value from one equal to the fallback.
    return read.value_or(fallback);
}

RecipeIngredient RecipeIngredient::fromJson(const QJsonObject &json)
{
    RecipeIngredient line;
    line.productId = requiredRecipeText(json, "productId", "recipe ingredient");
    line.quantity = recipeNumber(json.value(QLatin1String("quantity")));
    line.unit = optionalRecipeText(json, "unit", "recipe ingredient");
    return line;
}

SyncJson RecipeIngredient::toJson() const
{
    SyncJson json;
    json.text(QStringLiteral("productId"), productId)
            .number(QStringLiteral("quantity"), quantity.jsonNumber());
    if (unit && !unit->isEmpty())
        json.text(QStringLiteral("unit"), *unit);
    return json;
}

Recipe Recipe::fromJson(const QJsonObject &json)
{
    Recipe recipe;
    recipe.id = requiredRecipeText(json, "id", "recipe");
    recipe.productId = requiredRecipeText(json, "productId", "recipe");
    // Without a readable yield the quantities count as those of one unit. A yield that reads as 0
    // is kept, since the fallback only replaces a missing result.
    recipe.yieldQuantity =
            recipeNumber(json.value(QLatin1String("yieldQuantity")), StockQuantity::units(1));
    recipe.notes = optionalRecipeText(json, "notes", "recipe");
    const QJsonValue lines = json.value(QLatin1String("ingredients"));
    // A recipe without ingredients is valid and keeps its empty list; only a value of another type
    // is an error.
    if (recipeFieldIsNone(lines))
        return recipe;
    if (!lines.isArray())
        throw DataFormatError("recipe: \"ingredients\" must be a list");
    // Lines keep the server's order, and two lines for the same product stay separate.
    for (const QJsonValue &line : lines.toArray()) {
        if (!line.isObject())
            throw DataFormatError("recipe: every ingredient must be an object");
        recipe.ingredients.append(RecipeIngredient::fromJson(line.toObject()));
    }
    return recipe;
}

} // namespace velmora::pos
