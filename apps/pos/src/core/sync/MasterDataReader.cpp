/*
 * Decodes the server's master data answer into rows for the store, together with the ids that tell
 * which local rows are still listed. read() finds the three lists, splits products into plain
 * products and combos, and passes each list through readList with the reader for its kind. A
 * reader reports a bad field by throwing, which readList turns into a rejection, so one bad
 * element costs only itself. The deleted ids are reduced last, once every list has been read.
 */
#include "core/sync/MasterDataReader.h"

#include "platform/api/ApiException.h"
#include "core/sync/ModifiersGrouped.h"
#include "orders/ServerNumber.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

namespace {

// One element that cannot be read; caught per element.
struct ElementRefused
{
    QString reason;
};

// QJsonObject gives an undefined value for an absent key, so an absent field and an explicit null
// are the same thing to the readers below.
bool isMissing(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

// The fields of one list element, read with the kinds the server must send.
class Element
{
public:
    explicit Element(QJsonObject json)
        : m_json(std::move(json))
    {
    }

    const QJsonObject &json() const { return m_json; }

    // Only the kind is checked: an empty text passes, while absent and null are refused.
    QString text(const char *key) const
    {
        const QJsonValue value = m_json.value(QLatin1String(key));
        if (!value.isString())
            refuse(key, isMissing(value) ? "is missing" : "is not text");
        return value.toString();
    }
    std::optional<QString> textOrNull(const char *key) const
    {
        const QJsonValue value = m_json.value(QLatin1String(key));
        if (isMissing(value))
            return std::nullopt;
        if (!value.isString())
            refuse(key, "is not text");
        return value.toString();
    }
    std::optional<qint64> integerOrNull(const char *key) const
    {
        const QJsonValue value = m_json.value(QLatin1String(key));
        if (isMissing(value))
            return std::nullopt;
        const double number = value.toDouble();
        // The decoded answer keeps no text: 2 and 2.0 read alike, 2.5 is refused.
        if (!value.isDouble() || number != std::trunc(number) || std::abs(number) > 9.0e15)
            refuse(key, "is not a whole number");
        return qint64(number);
    }
    std::optional<bool> booleanOrNull(const char *key) const
    {
        const QJsonValue value = m_json.value(QLatin1String(key));
        if (isMissing(value))
            return std::nullopt;
        if (!value.isBool())
            refuse(key, "is not true or false");
        return value.toBool();
    }
    // A number field: absent or null takes `fallback` when there is one.
    std::optional<double> number(const char *key, std::optional<double> fallback) const
    {
        // The returned optional holds a value whenever this returns, since the only other way out
        // is refuse(); callers rely on that when they dereference it. The fallback covers a
        // missing value only: a present but unreadable one is refused even when there is a
        // fallback.
        const QJsonValue value = m_json.value(QLatin1String(key));
        if (isMissing(value) && fallback)
            return fallback;
        if (const std::optional<double> read = serverNumber(value))
            return read;
        refuse(key, "is not a number");
    }
    std::optional<double> numberOrNull(const char *key) const
    {
        if (isMissing(m_json.value(QLatin1String(key))))
            return std::nullopt;
        // The value is present here, so no fallback is given: an unreadable cost rejects the
        // element instead of turning into null.
        return number(key, std::nullopt);
    }

    // Leaves the reader at the first bad field, so a rejection names that field alone. Being
    // [[noreturn]], it also lets number() end without a return.
    [[noreturn]] static void refuse(const char *key, const char *what)
    {
        throw ElementRefused{
                QStringLiteral("\"%1\" %2").arg(QLatin1String(key), QLatin1String(what))};
    }

private:
    QJsonObject m_json;
};

// An absent list, or one of another kind, fails the whole read. Taken as empty, it would look as
// if the server listed nothing of that kind.
QJsonArray requiredList(const QJsonObject &data, const char *key)
{
    const QJsonValue value = data.value(QLatin1String(key));
    if (!value.isArray())
        throw DataFormatError(QStringLiteral("the master data has no \"%1\" list")
                                      .arg(QLatin1String(key))
                                      .toStdString());
    return value.toArray();
}

// Any "deletedAt" other than null counts, whatever its kind. An element that is not an object is
// not deleted, so it goes on to be counted and rejected.
bool isDeleted(const QJsonValue &element)
{
    return element.isObject() && !isMissing(element.toObject().value(QStringLiteral("deletedAt")));
}

// An id that is absent, empty or not text is dropped, as it names no local row.
template<class Companion>
void noteDeleted(const QJsonValue &element, MasterDataList<Companion> &into)
{
    const QJsonValue id = element.toObject().value(QStringLiteral("id"));
    if (id.isString() && !id.toString().isEmpty())
        into.deletedIds.insert(id.toString());
}

// An id listed both deleted and not is kept: the server still lists it.
template<class Companion>
void keepListedIds(MasterDataList<Companion> &list)
{
    list.deletedIds.subtract(list.listedIds);
}

// Reads the listed elements of one kind with `read`; a refused element is
// noted, and its id (when it has one) still counts as listed.
template<class Companion, class Read>
void readList(const QJsonArray &list, const QString &kind, MasterDataList<Companion> &into,
              QList<MasterDataRejection> &rejected, Read read)
{
    for (const QJsonValue &element : list) {
        if (isDeleted(element)) {
            noteDeleted(element, into);
            continue;
        }
        // Counted before the element is read, so a refused one counts too: one deleted, one good
        // and one bad element give a count of 2 and one row.
        ++into.listedCount;
        // toObject() of a value that is not an object gives an empty object, so such an element
        // simply has no id.
        const QJsonValue idValue = element.toObject().value(QStringLiteral("id"));
        const QString id = idValue.isString() ? idValue.toString() : QString();
        try {
            if (!element.isObject())
                throw ElementRefused{QStringLiteral("the element is not an object")};
            // The reader finishes before append() is called, so a throw leaves no half-filled row
            // behind.
            into.rows.append(read(Element(element.toObject())));
        } catch (const ElementRefused &refused) {
            rejected.append({kind, id, refused.reason});
        } catch (const DataFormatError &error) {
            rejected.append({kind, id, QString::fromUtf8(error.what())});
        }
        // Runs after success and refusal alike. That is what keeps the id of an unreadable element
        // among the listed ones.
        if (id.isEmpty())
            into.hasUnidentified = true;
        else
            into.listedIds.insert(id);
    }
}

// Braced initialisation reads the fields from top to bottom and stops at the first refusal.
// Defaults stand in for absent or null values only; a colour that is a number still rejects the
// category.
CategoriesCompanion readCategory(const Element &e)
{
    return CategoriesCompanion{
            .id = e.text("id"),
            .tenantId = e.text("tenantId"),
            .name = e.text("name"),
            .description = e.textOrNull("description"),
            .imageUrl = e.textOrNull("imageUrl"),
            .color = e.textOrNull("color").value_or(QStringLiteral("#3C6EF5")),
            .iconEmoji = e.textOrNull("iconEmoji"),
            .vatRate = *e.number("vatRate", 0.0),
            .kitchenId = e.textOrNull("kitchenId"),
            .sortOrder = e.integerOrNull("sortOrder").value_or(0),
            .isActive = e.booleanOrNull("isActive").value_or(true),
    };
}

// The price has no default, so a product without one is rejected, while VAT and stock figures
// start at 0. A missing cost stays null and so remains distinct from a cost of 0. Malformed
// modifiers reject the product too, through the exception of buildModifiersGrouped.
ProductsCompanion readProduct(const Element &e)
{
    return ProductsCompanion{
            .id = e.text("id"),
            .tenantId = e.text("tenantId"),
            .categoryId = e.textOrNull("categoryId"),
            .sku = e.textOrNull("sku"),
            .barcode = e.textOrNull("barcode"),
            .name = e.text("name"),
            .description = e.textOrNull("description"),
            .imageUrl = e.textOrNull("imageUrl"),
            .price = *e.number("price", std::nullopt),
            .cost = e.numberOrNull("cost"),
            .vatRate = *e.number("vatRate", 0.0),
            .unit = e.textOrNull("unit"),
            .trackStock = e.booleanOrNull("trackStock").value_or(false),
            .stockQuantity = *e.number("stockQuantity", 0.0),
            .reorderPoint = *e.number("reorderPoint", 0.0),
            .isActive = e.booleanOrNull("isActive").value_or(true),
            .modifiersJson = buildModifiersGrouped(e.json().value(QStringLiteral("modifiers"))),
    };
}

// A list is kept as its JSON text, a non-empty text as it is; anything else
// is the empty list.
QString comboItemsText(const QJsonValue &components)
{
    if (components.isArray())
        return QString::fromUtf8(
                QJsonDocument(components.toArray()).toJson(QJsonDocument::Compact));
    // The text is kept without being parsed, so a reader of the stored items must expect
    // unreadable content, as buildComboPostBody does.
    if (components.isString() && !components.toString().isEmpty())
        return components.toString();
    return QStringLiteral("[]");
}

// The price is required here as it is for a plain product, and the items text is never null
// because comboItemsText falls back to an empty list.
CombosCompanion readCombo(const Element &e)
{
    return CombosCompanion{
            .id = e.text("id"),
            .tenantId = e.text("tenantId"),
            .name = e.text("name"),
            .description = e.textOrNull("description"),
            .imageUrl = e.textOrNull("imageUrl"),
            .price = *e.number("price", std::nullopt),
            .itemsJson = comboItemsText(e.json().value(QStringLiteral("comboComponents"))),
            .isActive = e.booleanOrNull("isActive").value_or(true),
            .sortOrder = e.integerOrNull("sortOrder").value_or(0),
    };
}

RestaurantTablesCompanion readTable(const Element &e)
{
    // "seats" is looked at only when "capacity" is absent or null. A capacity of 0 is kept, and
    // one of 2.5 refuses the table even if "seats" is readable.
    std::optional<qint64> capacity = e.integerOrNull("capacity");
    if (!capacity)
        capacity = e.integerOrNull("seats");
    return RestaurantTablesCompanion{
            .id = e.text("id"),
            .tenantId = e.text("tenantId"),
            .number = e.text("number"),
            .floor = e.textOrNull("floor").value_or(QStringLiteral("Salon")),
            .capacity = capacity.value_or(4),
            .status = e.textOrNull("status").value_or(QStringLiteral("FREE")),
            .qrKey = e.textOrNull("qrKey"),
            .isActive = e.booleanOrNull("isActive").value_or(true),
    };
}

// Does for an element refused before readList what readList does for the ones it refuses itself:
// it counts as listed, and without an id it marks the kind as having an unidentified element.
template<class Companion>
void noteUnreadable(MasterDataList<Companion> &list, const QString &id)
{
    ++list.listedCount;
    if (id.isEmpty())
        list.hasUnidentified = true;
    else
        list.listedIds.insert(id);
}

} // namespace

MasterData MasterData::read(const QJsonValue &answer)
{
    // The lists may sit under "data" or at the top level. An answer that is not an object becomes
    // an empty one and fails at the first requiredList call.
    const QJsonObject whole = answer.toObject();
    const QJsonValue inner = whole.value(QStringLiteral("data"));
    const QJsonObject data = inner.isObject() ? inner.toObject() : whole;
    const QJsonArray categories = requiredList(data, "categories");
    const QJsonArray products = requiredList(data, "products");
    const QJsonArray tables = requiredList(data, "tables");

    MasterData out;
    readList(categories, QStringLiteral("category"), out.categories, out.rejected, readCategory);

    // Products split by "isCombo"; one whose flag cannot be read is refused,
    // and its id spares the local row of either kind.
    QJsonArray plain;
    QJsonArray combos;
    for (const QJsonValue &element : products) {
        if (isDeleted(element)) {
            // The flag of a deleted product is not consulted, so its id goes to both kinds.
            noteDeleted(element, out.products);
            noteDeleted(element, out.combos);
            continue;
        }
        const QJsonValue isCombo = element.toObject().value(QStringLiteral("isCombo"));
        // An element that is not an object joins the plain products on purpose: readList rejects
        // it there with the proper reason. A missing flag also means a plain product.
        if (!element.isObject() || isMissing(isCombo) || isCombo.isBool())
            (isCombo == QJsonValue(true) ? combos : plain).append(element);
        else {
            const QJsonValue id = element.toObject().value(QStringLiteral("id"));
            const QString idText = id.isString() ? id.toString() : QString();
            out.rejected.append({QStringLiteral("product"), idText,
                                 QStringLiteral("\"isCombo\" is not true or false")});
            // Counted in both kinds, so the two counts together can exceed the number of elements
            // in the list.
            noteUnreadable(out.products, idText);
            noteUnreadable(out.combos, idText);
        }
    }
    readList(plain, QStringLiteral("product"), out.products, out.rejected, readProduct);
    readList(combos, QStringLiteral("combo"), out.combos, out.rejected, readCombo);
    readList(tables, QStringLiteral("table"), out.tables, out.rejected, readTable);
    // Must follow all reading, because an id may come first as deleted and later as listed. If
    // "p1" is listed as deleted and again as a plain product, it leaves the deleted ids of the
    // products but stays in those of the combos.
    keepListedIds(out.categories);
    keepListedIds(out.products);
    keepListedIds(out.combos);
    keepListedIds(out.tables);

    if (!out.products.rows.isEmpty())
        out.firstProductTenant = out.products.rows.first().tenantId.value();
    if (!out.combos.rows.isEmpty())
        out.firstComboTenant = out.combos.rows.first().tenantId.value();
    return out;
}

} // namespace velmora::pos
