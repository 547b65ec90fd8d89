#pragma once

#include "core/inventory/StockQuantity.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

// What the inventory screens read from the server's stock interface. Each
// reader throws DataFormatError when a required field is missing or of
// the wrong kind, which fails the whole list it belongs to; numbers are read
// leniently (StockQuantity::fromJson).

// The unit shown when an item has none.
QString defaultStockUnit();

// An item against its threshold, decided from the two numbers each time.
enum class StockLevel { good, medium, low, outOfStock, unset };

struct StockItem
{
    QString id;
    QString name;
    std::optional<QString> sku;
    std::optional<QString> unit;
    std::optional<QString> imageUrl;
    StockQuantity stockQuantity; // may be negative
    StockQuantity reorderPoint;  // 0 or less: no threshold
    double cost = 0;
    std::optional<QString> categoryName;

    static StockItem fromJson(const QJsonObject &json);

    StockLevel level() const;
    // The unit, or the default one.
    QString unitText() const;
    // "12 kq", "2.50 ədəd", "-3 ədəd".
    QString formatStock() const;

    friend bool operator==(const StockItem &, const StockItem &) = default;
};

struct StockCategory
{
    QString id;
    QString name;
    std::optional<QString> description;
    std::optional<QString> iconEmoji;
    std::optional<QString> color;
    int productCount = 0;

    static StockCategory fromJson(const QJsonObject &json);

    friend bool operator==(const StockCategory &, const StockCategory &) = default;
};

enum class StockMovementType {
    purchase,
    sale,
    adjustment,
    waste,
    transferIn,
    transferOut,
    production,
    ret
};

namespace StockMovementTypes {
// The server's word for the type ("PURCHASE").
QString serverText(StockMovementType type);
// The type whose word is exactly `text`; any other text is an adjustment.
StockMovementType fromApi(const QString &text);
// The same fixed name in every language ("Alındı").
QString label(StockMovementType type);
// +1 adds, -1 removes, 0 an adjustment (its quantity carries the sign).
int direction(StockMovementType type);
} // namespace StockMovementTypes

struct StockMovement
{
    QString id;
    StockMovementType type = StockMovementType::adjustment;
    StockQuantity quantity;
    std::optional<double> unitCost;
    std::optional<double> totalCost;
    std::optional<QString> reason;
    QDateTime createdAt;
    std::optional<QDateTime> occurredAt;
    std::optional<QString> supplierName;
    std::optional<QString> notes;
    std::optional<QString> productName;
    std::optional<QString> unit;

    static StockMovement fromJson(const QJsonObject &json);

    friend bool operator==(const StockMovement &, const StockMovement &) = default;
};

// A menu product as the stock picker reads it from "/menu/products".
struct StockMenuProduct
{
    QString id;
    QString name;
    std::optional<QString> sku;
    std::optional<QString> imageUrl;
    std::optional<QString> categoryName;
    bool trackStock = false; // only the JSON truth value true

    static StockMenuProduct fromJson(const QJsonObject &json);
    // The untracked ones, by name in plain character-code order.
    static QList<StockMenuProduct> untracked(QList<StockMenuProduct> products);

    friend bool operator==(const StockMenuProduct &, const StockMenuProduct &) = default;
};

// The key of one movement list: equal when the types are.
struct MovementsQuery
{
    std::optional<StockMovementType> type;
    int limit = 200;

    friend bool operator==(const MovementsQuery &a, const MovementsQuery &b)
    {
        return a.type == b.type;
    }
};

inline size_t qHash(const MovementsQuery &query, size_t seed = 0)
{
    return qHashMulti(seed, query.type ? int(*query.type) : -1);
}

// The elements of a list answer: a bare array, or under "data" (an array, or
// an object with "items", else "data", else "rows"); any other shape holds
// nothing. Throws DataFormatError for an element that is no object.
QList<QJsonObject> stockListElements(const QJsonValue &body);

} // namespace velmora::pos
