/*
 * Reads the seed file and inserts its rows into an AppDatabase; loadInto() chains reading, loading
 * and waiting for the end. Reading is strict: a file that can't be opened or isn't a JSON object
 * throws. Loading is lenient about the fields it reads itself: a missing list adds no rows, and a
 * missing value becomes an empty string, 0 or false. The exceptions are isActive, which defaults
 * to true, and the optional texts, which become nullopt.
 */
#pragma once

// The demo catalog (tools/demo-backend/seed/catalog.json, the file the demo
// back end serves too) written into a local store, for tests that need a
// realistic menu and floor plan.

#include "core/catalog/ComboItem.h"
#include "core/database/AppDatabase.h"

#include "DemoBackendDir.h"
#include "TaskWait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace CatalogSeed {

inline QString path()
{
    return demoBackendDir() + QStringLiteral("/seed/catalog.json");
}

// The seed as the server would send it; a missing or damaged file throws.
inline QJsonObject read()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("catalog seed not readable: " + path().toStdString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Covers two cases, as a parse error yields a null document, which is no object either. For
    // valid JSON of another kind, such as a top-level array, the error text appended below reports
    // no error.
    if (!document.isObject())
        throw std::runtime_error("catalog seed is not a JSON object: "
                                 + error.errorString().toStdString());
    return document.object();
}

namespace detail {
// Keeps "absent" apart from "empty": `"sku": ""` gives an empty string, while a missing key, null
// or a number gives nullopt. A plain toString() would turn them all into an empty string.
inline std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}
// A missing key or a value that isn't an array gives an empty array, so the caller's loop simply
// doesn't run.
inline QJsonArray items(const QJsonObject &seed, const char *key)
{
    return seed.value(QLatin1String(key)).toArray();
}
} // namespace detail

// Writes every category, combo category, product, combo and table of the
// seed in one transaction.
inline QCoro::Task<> load(AppDatabase &db, QJsonObject seed)
{
    // The closure holds its own copy of the seed, cheap because QJsonObject shares its data, but
    // only a reference to the database, which must outlive the task.
    co_await db.transaction([&db, seed](Session &s) {
        using detail::items;
        using detail::optionalText;
        // One tenant id, read from the top level of the seed, goes into every row below.
        const QString tenant = seed.value(QStringLiteral("tenantId")).toString();
        // Categories go in before the products, whose categoryId can refer to them; keep that
        // order in case the store enforces the reference.
        for (const QJsonValue &entry : items(seed, "categories")) {
            // const matters here: operator[] on a non-const QJsonObject would insert a null for a
            // missing key.
            const QJsonObject c = entry.toObject();
            db.categories().insert(
                    s,
                    CategoriesCompanion::insert(
                            c[QStringLiteral("id")].toString(), tenant,
                            c[QStringLiteral("name")].toString(),
                            {.color = c[QStringLiteral("color")].toString(),
                             .iconEmoji = optionalText(c, QStringLiteral("iconEmoji")),
                             .vatRate = c[QStringLiteral("vatRate")].toDouble(),
                             .kitchenId = optionalText(c, QStringLiteral("kitchenId")),
                             .sortOrder = qint64(c[QStringLiteral("sortOrder")].toInt()),
                             .isActive = c[QStringLiteral("isActive")].toBool(true)}));
        }
        // sortOrder goes through toInt(), which gives 0 for a number that isn't whole: 2.5 is
        // stored as 0, not 2.
        for (const QJsonValue &entry : items(seed, "comboCategories")) {
            const QJsonObject c = entry.toObject();
            db.comboCategories().insert(
                    s,
                    ComboCategoriesCompanion::insert(
                            c[QStringLiteral("id")].toString(), tenant,
                            c[QStringLiteral("name")].toString(),
                            {.color = c[QStringLiteral("color")].toString(),
                             .isActive = c[QStringLiteral("isActive")].toBool(true),
                             .sortOrder = qint64(c[QStringLiteral("sortOrder")].toInt())}));
        }
        // A product's vatRate is read from the product alone: without one it is stored as 0, not
        // as its category's rate. A missing trackStock means false, unlike isActive.
        for (const QJsonValue &entry : items(seed, "products")) {
            const QJsonObject p = entry.toObject();
            db.products().insert(
                    s,
                    ProductsCompanion::insert(
                            p[QStringLiteral("id")].toString(), tenant,
                            p[QStringLiteral("name")].toString(),
                            p[QStringLiteral("price")].toDouble(),
                            {.categoryId = optionalText(p, QStringLiteral("categoryId")),
                             .sku = optionalText(p, QStringLiteral("sku")),
                             .barcode = optionalText(p, QStringLiteral("barcode")),
                             .cost = p[QStringLiteral("cost")].toDouble(),
                             .vatRate = p[QStringLiteral("vatRate")].toDouble(),
                             .trackStock = p[QStringLiteral("trackStock")].toBool(),
                             .stockQuantity = p[QStringLiteral("stockQuantity")].toDouble(),
                             .sortOrder = qint64(p[QStringLiteral("sortOrder")].toInt()),
                             .isActive = p[QStringLiteral("isActive")].toBool(true)}));
        }
        for (const QJsonValue &entry : items(seed, "combos")) {
            const QJsonObject c = entry.toObject();
            // The components get no rows of their own here: they are parsed in seed order and
            // encoded into a single value of the combo's row.
            QList<ComboItem> components;
            for (const QJsonValue &item : c[QStringLiteral("items")].toArray())
                components.append(ComboItem::fromJson(item.toObject()));
            db.combos().insert(
                    s,
                    CombosCompanion::insert(
                            c[QStringLiteral("id")].toString(), tenant,
                            c[QStringLiteral("name")].toString(),
                            c[QStringLiteral("price")].toDouble(), encodeComboItems(components),
                            {.categoryId = optionalText(c, QStringLiteral("categoryId")),
                             .description = optionalText(c, QStringLiteral("description")),
                             .isActive = c[QStringLiteral("isActive")].toBool(true),
                             .sortOrder = qint64(c[QStringLiteral("sortOrder")].toInt())}));
        }
        // The table number is text and toString() doesn't convert: `"12"` is stored as 12, but a
        // bare JSON 12 would become an empty string.
        for (const QJsonValue &entry : items(seed, "tables")) {
            const QJsonObject t = entry.toObject();
            db.restaurantTables().insert(
                    s,
                    RestaurantTablesCompanion::insert(
                            t[QStringLiteral("id")].toString(), tenant,
                            t[QStringLiteral("number")].toString(),
                            {.floor = t[QStringLiteral("floor")].toString(),
                             .capacity = qint64(t[QStringLiteral("capacity")].toInt()),
                             .status = t[QStringLiteral("status")].toString(),
                             .isActive = t[QStringLiteral("isActive")].toBool(true)}));
        }
    });
}

// The same, run to its end (failures rethrown).
inline void loadInto(AppDatabase &db)
{
    // read() runs first, as an argument of load(), so a damaged seed throws before the database is
    // touched.
    waitOrThrow(load(db, read()));
}

} // namespace CatalogSeed
