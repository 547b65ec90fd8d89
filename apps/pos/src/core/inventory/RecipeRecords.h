#pragma once

#include "core/inventory/StockQuantity.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

class SyncJson;

// One line of a recipe: a stock item and how much of it, in the item's unit,
// the whole recipe takes.
struct RecipeIngredient
{
    QString productId;
    StockQuantity quantity;
    std::optional<QString> unit;

    // Throws DataFormatError when "productId" is no text or "unit" is
    // present and no text; the quantity is read leniently (0 when unreadable).
    static RecipeIngredient fromJson(const QJsonObject &json);
    // "productId", "quantity" as a floating-point number, then "unit" only
    // when it has one that is not empty.
    SyncJson toJson() const;

    friend bool operator==(const RecipeIngredient &, const RecipeIngredient &) = default;
};

// A sold product and the stock its recipe uses up; the quantities are those
// of the whole yield (a pot of ten portions lists what the pot takes).
// Recipes live on the server only: the terminal reads them and never builds
// one itself.
struct Recipe
{
    QString id;
    QString productId;
    StockQuantity yieldQuantity = StockQuantity::units(1);
    std::optional<QString> notes;
    QList<RecipeIngredient> ingredients;

    // Throws DataFormatError when "id" or "productId" is no text, "notes" is
    // present and no text, or "ingredients" is present, not null and not a
    // list of objects. A yield that cannot be read is 1.
    static Recipe fromJson(const QJsonObject &json);

    friend bool operator==(const Recipe &, const Recipe &) = default;
};

// A recipe number read leniently: a JSON number, or a decimal text with "."
// (a comma is no separator here); anything else, null and absent included,
// gives `fallback`.
StockQuantity recipeNumber(const QJsonValue &value, StockQuantity fallback = {});

} // namespace velmora::pos
