/*
 * Reads the server's JSON into stock items, categories, menu products and movements, and derives
 * stock levels and movement labels. stockListElements unwraps a list body into objects of the kind
 * the fromJson methods take. Those fetch members through stockField and throw DataFormatError,
 * naming the record and key, when a text they require or keep is of the wrong kind; amounts and
 * costs are read leniently and fall back to 0. A movement type's server text, label and direction
 * come from one table, so they cannot drift apart.
 */
#include "core/inventory/StockRecords.h"

#include "platform/api/ApiException.h"

#include <QJsonArray>

#include <algorithm>
#include <array>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

QJsonValue stockField(const QJsonObject &json, const char *key)
{
    // An absent key gives an undefined value, not an error; isNone treats it like null.
    return json.value(QLatin1StringView(key));
}

bool isNone(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

QString requiredStockText(const QJsonObject &json, const char *key, const char *record)
{
    // Only the kind is checked, so an empty text passes as present.
    const QJsonValue value = stockField(json, key);
    if (!value.isString())
        throw DataFormatError(QStringLiteral("%1: \"%2\" must be a text")
                                      .arg(QLatin1String(record), QLatin1String(key))
                                      .toStdString());
    return value.toString();
}

std::optional<QString> optionalStockText(const QJsonObject &json, const char *key,
                                         const char *record)
{
    const QJsonValue value = stockField(json, key);
    if (isNone(value))
        return std::nullopt;
    if (!value.isString())
        throw DataFormatError(QStringLiteral("%1: \"%2\" must be a text when present")
                                      .arg(QLatin1String(record), QLatin1String(key))
                                      .toStdString());
    return value.toString();
}

// A member of a nested object ("category" then "name"): none unless it is an object.
std::optional<QString> nestedStockText(const QJsonObject &json, const char *outer,
                                       const char *inner, const char *record)
{
    // A text or an array in place of the object gives none without an error, yet an inner member
    // of the wrong kind still throws.
    const QJsonValue value = stockField(json, outer);
    if (!value.isObject())
        return std::nullopt;
    return optionalStockText(value.toObject(), inner, record);
}

// A number read leniently: none when absent or null; a number; a decimal text
// with "."; anything else 0.
std::optional<double> stockNumberOf(const QJsonValue &value)
{
    // None stays apart from 0, so a caller can tell a missing number from an unreadable one.
    if (isNone(value))
        return std::nullopt;
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double read = value.toString().toDouble(&ok);
        if (ok && !value.toString().contains(QLatin1Char(',')))
            return read;
    }
    return 0.0;
}

std::optional<double> optionalStockNumber(const QJsonObject &json, const char *key)
{
    return stockNumberOf(stockField(json, key));
}

// The digits of `text` from `at` as a number, -1 when one is not a digit.
int stockDigits(QStringView text, qsizetype at, qsizetype count)
{
    // The caller must have checked that the range lies inside the text. No sign is accepted, so -1
    // cannot be mistaken for a value read.
    int number = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + int(c - u'0');
    }
    return number;
}

// The form the server writes every time in ("2025-01-07T10:30:00.000Z", or
// without the milliseconds), read by hand: Qt's general ISO reader takes most
// of the time of a history page of 200 movements. None for any other form,
// and for a field out of range, which Qt's reader then judges.
std::optional<QDateTime> serverUtcTime(QStringView text)
{
    const qsizetype size = text.size();
    // The size is tested first, which makes the fixed positions below valid: 20 characters for
    // "2025-01-07T10:30:00Z", 24 with ".000" before the "Z".
    if ((size != 20 && size != 24) || text[4] != u'-' || text[7] != u'-' || text[10] != u'T'
        || text[13] != u':' || text[16] != u':' || text[size - 1] != u'Z'
        || (size == 24 && text[19] != u'.'))
        return std::nullopt;
    // Year, month, day, hour, minute, second and milliseconds, the last 0 in the short form.
    const std::array<int, 7> parts{stockDigits(text, 0, 4),
                                   stockDigits(text, 5, 2),
                                   stockDigits(text, 8, 2),
                                   stockDigits(text, 11, 2),
                                   stockDigits(text, 14, 2),
                                   stockDigits(text, 17, 2),
                                   size == 24 ? stockDigits(text, 20, 3) : 0};
    if (std::any_of(parts.begin(), parts.end(), [](int part) { return part < 0; }))
        return std::nullopt;
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5], parts[6]);
    // Digits alone are not enough: "2025-02-30" passes the checks above but is no date.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

std::optional<QDateTime> stockDateTimeOf(const QString &text)
{
    if (std::optional<QDateTime> fast = serverUtcTime(text))
        return fast;
    // Takes the other ISO forms, such as an offset of "+04:00" in place of "Z". A text without a
    // zone is read as local time.
    const QDateTime read = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!read.isValid())
        return std::nullopt;
    return read;
}

std::optional<QDateTime> stockDateTime(const QJsonValue &value)
{
    // For times that may be missing: a value that is no text gives none, as an unreadable text
    // does, and nothing throws.
    if (!value.isString())
        return std::nullopt;
    return stockDateTimeOf(value.toString());
}

// The check of optionalStockText without making the text: for members that
// must be texts when present but are not kept.
void checkOptionalStockText(const QJsonObject &json, const char *key, const char *record)
{
    const QJsonValue value = stockField(json, key);
    if (!isNone(value) && !value.isString())
        throw DataFormatError(QStringLiteral("%1: \"%2\" must be a text when present")
                                      .arg(QLatin1String(record), QLatin1String(key))
                                      .toStdString());
}

// One movement type with everything the lookups below need. The server texts are plain ASCII and
// read as Latin-1; the labels hold Azerbaijani letters and must be read as UTF-8.
struct MovementTypeRow
{
    StockMovementType type;
    const char *server;
    const char *label;
    // 1 for the types that bring stock in, -1 for those that take it out, 0 for an adjustment,
    // whose type alone settles neither.
    int direction;
};

const std::array<MovementTypeRow, 8> &movementTypeRows()
{
    // The adjustment row has to stay at index 2, where movementTypeRow takes its fallback. The
    // table is static, so references to its rows stay valid.
    static const std::array<MovementTypeRow, 8> rows{{
            {StockMovementType::purchase, "PURCHASE", "Alındı", 1},
            {StockMovementType::sale, "SALE", "Satış", -1},
            {StockMovementType::adjustment, "ADJUSTMENT", "Düzəliş", 0},
            {StockMovementType::waste, "WASTE", "İtki / Boşa", -1},
            {StockMovementType::transferIn, "TRANSFER_IN", "Daxili gələn", 1},
            {StockMovementType::transferOut, "TRANSFER_OUT", "Daxili çıxan", -1},
            {StockMovementType::production, "PRODUCTION", "İstehsal", 1},
            {StockMovementType::ret, "RETURN", "Qaytarma", 1},
    }};
    return rows;
}

const MovementTypeRow &movementTypeRow(StockMovementType type)
{
    for (const MovementTypeRow &row : movementTypeRows())
        if (row.type == type)
            return row;
    // Reached only by a type without a row; it is then treated as an adjustment.
    return movementTypeRows().at(2);
}

} // namespace

QString defaultStockUnit()
{
    return QStringLiteral("ədəd");
}

StockItem StockItem::fromJson(const QJsonObject &json)
{
    // Lookups by a Latin-1 key: the object keeps its keys sorted, so each is a
    // binary search that allocates nothing, where walking the members would
    // make a QString of every key of thousands of items.
    const QJsonValue id = stockField(json, "id");
    const QJsonValue name = stockField(json, "name");
    const QJsonValue sku = stockField(json, "sku");
    const QJsonValue unit = stockField(json, "unit");
    const QJsonValue imageUrl = stockField(json, "imageUrl");
    const QJsonValue stock = stockField(json, "stockQuantity");
    const QJsonValue reorder = stockField(json, "reorderPoint");
    const QJsonValue cost = stockField(json, "cost");
    const QJsonValue category = stockField(json, "category");
    const QJsonValue updatedAt = stockField(json, "updatedAt");
    StockItem item;
    if (!id.isString())
        throw DataFormatError("stock item: \"id\" must be a text");
    if (!name.isString())
        throw DataFormatError("stock item: \"name\" must be a text");
    item.id = id.toString();
    item.name = name.toString();
    // Works on the value already fetched, so there is no second lookup; `key` serves only the
    // error text.
    const auto optionalText = [](const QJsonValue &value,
                                 const char *key) -> std::optional<QString> {
        if (isNone(value))
            return std::nullopt;
        if (!value.isString())
            throw DataFormatError(QStringLiteral("stock item: \"%1\" must be a text when present")
                                          .arg(QLatin1String(key))
                                          .toStdString());
        return value.toString();
    };
    item.sku = optionalText(sku, "sku");
    item.unit = optionalText(unit, "unit");
    item.imageUrl = optionalText(imageUrl, "imageUrl");
    item.stockQuantity = StockQuantity::fromJson(stock);
    // An absent or unreadable threshold reads 0, which level() reports as unset.
    item.reorderPoint = StockQuantity::fromJson(reorder);
    // Absent and null become 0 here, so an unknown cost looks the same as a cost of 0. Movements
    // keep the difference.
    item.cost = stockNumberOf(cost).value_or(0.0);
    // Stricter than nestedStockText: a category that is neither an object nor null fails the item.
    // Absent, null or an object without a name leaves categoryName empty, and the item falls into
    // the uncategorised group.
    if (!isNone(category) && !category.isObject())
        throw DataFormatError("stock item: \"category\" must be an object or null");
    if (category.isObject())
        item.categoryName = optionalStockText(category.toObject(), "name", "stock item");
    // The time is checked but not kept, so the text is made only when there is an error to throw.
    if (!isNone(updatedAt) && !updatedAt.isString())
        optionalText(updatedAt, "updatedAt"); // throws its error
    return item;
}

StockLevel StockItem::level() const
{
    const StockQuantity zero;
    // Tested before the stock, so an item without a threshold is unset even when nothing is left.
    if (reorderPoint <= zero)
        return StockLevel::unset;
    if (stockQuantity <= zero)
        return StockLevel::outOfStock;
    // Each upper bound belongs to the lower level. With a threshold of 5, a stock of 5 is low,
    // 5.001 to 10 is medium, and 10.001 is good.
    if (stockQuantity <= reorderPoint)
        return StockLevel::low;
    if (stockQuantity <= reorderPoint + reorderPoint)
        return StockLevel::medium;
    return StockLevel::good;
}

QString StockItem::unitText() const
{
    // Only a missing unit gets the default; an empty text from the server stays empty.
    return unit.value_or(defaultStockUnit());
}

QString StockItem::formatStock() const
{
    // A stock of 12.5 without a unit gives "12.50 ədəd".
    return stockQuantity.display() + QLatin1Char(' ') + unitText();
}

StockCategory StockCategory::fromJson(const QJsonObject &json)
{
    StockCategory category;
    category.id = requiredStockText(json, "id", "stock category");
    category.name = requiredStockText(json, "name", "stock category");
    category.description = optionalStockText(json, "description", "stock category");
    category.iconEmoji = optionalStockText(json, "iconEmoji", "stock category");
    category.color = optionalStockText(json, "color", "stock category");
    const QJsonValue count = stockField(json, "_count");
    // A "_count" that is no object is passed over, and productCount keeps its initial value.
    if (count.isObject()) {
        const QJsonValue products = count.toObject().value(QLatin1String("products"));
        if (products.isDouble())
            category.productCount = products.toInt();
        else if (!products.isNull() && !products.isUndefined())
            throw DataFormatError("stock category: \"_count.products\" must be a whole number");
    }
    // Checked for its kind only; the value is not kept.
    const QJsonValue active = stockField(json, "isActive");
    if (!isNone(active) && !active.isBool())
        throw DataFormatError("stock category: \"isActive\" must be true or false");
    return category;
}

StockMenuProduct StockMenuProduct::fromJson(const QJsonObject &json)
{
    StockMenuProduct product;
    product.id = requiredStockText(json, "id", "menu product");
    product.name = requiredStockText(json, "name", "menu product");
    product.sku = optionalStockText(json, "sku", "menu product");
    product.imageUrl = optionalStockText(json, "imageUrl", "menu product");
    product.categoryName = nestedStockText(json, "category", "name", "menu product");
    // Only a JSON true counts: absent, null, 1 and the text "true" all read as not tracked.
    product.trackStock = stockField(json, "trackStock") == QJsonValue(true);
    return product;
}

QList<StockMenuProduct> StockMenuProduct::untracked(QList<StockMenuProduct> products)
{
    // The list came by value, so removing and sorting leave the caller's own list alone.
    products.removeIf([](const StockMenuProduct &product) { return product.trackStock; });
    // Names compare by code unit, so "Z" sorts before "a"; equal names keep the order they came
    // in.
    std::stable_sort(
            products.begin(), products.end(),
            [](const StockMenuProduct &a, const StockMenuProduct &b) { return a.name < b.name; });
    return products;
}

QString StockMovementTypes::serverText(StockMovementType type)
{
    return QString::fromLatin1(movementTypeRow(type).server);
}

StockMovementType StockMovementTypes::fromApi(const QString &text)
{
    // The match is exact, including case. An unknown text, "sale" in lower case too, becomes an
    // adjustment with direction 0 instead of failing the record.
    for (const MovementTypeRow &row : movementTypeRows())
        if (text == QLatin1String(row.server))
            return row.type;
    return StockMovementType::adjustment;
}

QString StockMovementTypes::label(StockMovementType type)
{
    return QString::fromUtf8(movementTypeRow(type).label);
}

int StockMovementTypes::direction(StockMovementType type)
{
    return movementTypeRow(type).direction;
}

StockMovement StockMovement::fromJson(const QJsonObject &json)
{
    StockMovement movement;
    movement.id = requiredStockText(json, "id", "stock movement");
    // The product id is required but not kept. The usual case makes no text; the call below runs
    // only to throw the common error.
    if (!stockField(json, "productId").isString())
        requiredStockText(json, "productId", "stock movement"); // throws its error
    // A missing type throws, while an unknown one reads as an adjustment.
    movement.type = StockMovementTypes::fromApi(requiredStockText(json, "type", "stock movement"));
    movement.quantity = StockQuantity::fromJson(stockField(json, "quantity"));
    // Both costs stay none when absent or null, unlike the cost of a stock item.
    movement.unitCost = optionalStockNumber(json, "unitCost");
    movement.totalCost = optionalStockNumber(json, "totalCost");
    movement.reason = optionalStockText(json, "reason", "stock movement");
    const std::optional<QDateTime> created =
            stockDateTimeOf(requiredStockText(json, "createdAt", "stock movement"));
    // The creation time must be readable or the movement fails; occurredAt below is simply left
    // empty.
    if (!created)
        throw DataFormatError("stock movement: \"createdAt\" is no date and time");
    movement.createdAt = *created;
    movement.occurredAt = stockDateTime(stockField(json, "occurredAt"));
    movement.supplierName = nestedStockText(json, "supplier", "name", "stock movement");
    movement.notes = optionalStockText(json, "notes", "stock movement");
    const QJsonValue product = stockField(json, "product");
    // Without a product object the name and unit stay none; inside one, a member of the wrong kind
    // still throws.
    if (product.isObject()) {
        const QJsonObject productObject = product.toObject();
        movement.productName = optionalStockText(productObject, "name", "stock movement");
        movement.unit = optionalStockText(productObject, "unit", "stock movement");
    }
    // These are not kept, yet one of the wrong kind fails the movement like the texts that are.
    for (const char *key : {"referenceType", "referenceId", "performedBy", "supplierId"})
        checkOptionalStockText(json, key, "stock movement");
    return movement;
}

QList<QJsonObject> stockListElements(const QJsonValue &body)
{
    // Stays empty unless a known shape is found: a bare array, an array under "data", or one under
    // "items", "data" or "rows" inside a "data" object. Another shape therefore gives an empty
    // list, not an error.
    QJsonArray array;
    if (body.isArray()) {
        array = body.toArray();
    } else if (body.isObject()) {
        const QJsonValue data = body.toObject().value(QLatin1String("data"));
        if (data.isArray()) {
            array = data.toArray();
        } else if (data.isObject()) {
            const QJsonObject inner = data.toObject();
            QJsonValue found;
            for (const char *key : {"items", "data", "rows"}) {
                // The first key that is neither absent nor null settles it, array or not: with
                // "items" as 5 and "rows" as an array, the result is empty.
                found = inner.value(QLatin1String(key));
                if (!isNone(found))
                    break;
            }
            if (found.isArray())
                array = found.toArray();
        }
    }
    QList<QJsonObject> elements;
    elements.reserve(array.size());
    for (const QJsonValue &element : array) {
        // One bad element fails the whole list, so no entry goes missing unnoticed.
        if (!element.isObject())
            throw DataFormatError("an element of the list is no object");
        elements.append(element.toObject());
    }
    return elements;
}

} // namespace velmora::pos
