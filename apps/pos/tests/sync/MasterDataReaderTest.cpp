/*
 * Tests MasterData::read, which turns the server's answer into rows ready to store and keeps what
 * the pull needs to decide on deletions: the listed ids, elements without an id, and the tenant of
 * the first product and combo. The large test puts one field of one element at a time through it
 * and looks at the column that comes out. The other two read several elements together and answers
 * that lack their lists. A bad element is set aside and the rest is read; a missing list makes the
 * whole read throw.
 */
#include "platform/api/ApiException.h"
#include "core/database/RecordSupport.h"
#include "core/sync/MasterDataReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// How the pull reads each kind of field of the server's master data: a good
// value, null, absent and a value of the wrong kind, field kind by field kind.
namespace {

// Invalid JSON gives an empty object without an error.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Each base element holds just what its kind requires, so taking a field out tests the refusal and
// leaving an optional one out tests its default. A combo is a product with isCombo set.
const char *kCategory = R"({"id":"c1","tenantId":"t1","name":"Salatlar"})";
const char *kProduct = R"({"id":"p1","tenantId":"t1","name":"Ayran","price":2})";
const char *kCombo = R"({"id":"k1","tenantId":"t1","name":"Nahar","price":17,"isCombo":true})";
const char *kTable = R"({"id":"tb1","tenantId":"t1","number":"1"})";

// The answer with one element of `kind` (the base element with the field
// set to `value`, or taken out when `value` is null).
QJsonObject answerWith(const QString &kind, const QString &field, const char *value)
{
    // A kind that is none of the first three falls through to the table.
    const char *base = kind == "category" ? kCategory
            : kind == "product"           ? kProduct
            : kind == "combo"             ? kCombo
                                          : kTable;
    QJsonObject element = object(base);
    // A JSON document must be an array or an object, so a bare 5 or null is parsed inside brackets
    // and taken out again. The text "null" puts a JSON null into the element, whereas a null
    // pointer removes the key: two inputs that the reader may treat differently.
    if (value)
        element.insert(field,
                       QJsonDocument::fromJson(QByteArray("[") + value + "]").array().first());
    else
        element.remove(field);
    // The three lists have to be there even when empty, or the read would throw.
    QJsonObject data{
            {"categories", QJsonArray()}, {"products", QJsonArray()}, {"tables", QJsonArray()}};
    // Combos have no list of their own; they travel among the products.
    const QString list = kind == "category" ? "categories"
            : kind == "table"               ? "tables"
                                            : "products";
    data.insert(list, QJsonArray{element});
    return QJsonObject{{"data", data}};
}

// The stored value of one column as text: "<null>", "<absent>" or the value.
template<class Companion>
QString columnText(const Companion &row, const QString &column)
{
    // toColumns gives the columns that the row sets. One that is left out keeps its stored value
    // on an update, whereas a null would overwrite it, so the two get different texts.
    for (const auto &[name, value] : RecordSupport::toColumns(row)) {
        if (name == column)
            return value.isNull() ? QStringLiteral("<null>") : value.toString();
    }
    return QStringLiteral("<absent>");
}

QString storedText(const MasterData &data, const QString &kind, const QString &column)
{
    // value(0) gives an empty row when there is none, instead of reading out of range. Check
    // rowCount() first, or a refused element looks like one with absent columns.
    if (kind == "category")
        return columnText(data.categories.rows.value(0), column);
    if (kind == "product")
        return columnText(data.products.rows.value(0), column);
    if (kind == "combo")
        return columnText(data.combos.rows.value(0), column);
    return columnText(data.tables.rows.value(0), column);
}

int rowCount(const MasterData &data, const QString &kind)
{
    if (kind == "category")
        return data.categories.rows.size();
    if (kind == "product")
        return data.products.rows.size();
    if (kind == "combo")
        return data.combos.rows.size();
    return data.tables.rows.size();
}

// `field` is the key in the JSON and `column` the one in the database. They can differ in more
// than spelling: "sortOrder" is stored in "sort_order", but "seats" in "capacity".
struct FieldCase
{
    const char *kind;
    const char *field;
    const char *value; // JSON text; nullptr: the key is absent
    const char *column;
    const char *stored; // the stored value's text; nullptr: the element is refused
};

// A wrong value in one field refuses the whole element, even where null or an absent key would
// have been given a default.
TEST(MasterDataReader, EachKindOfFieldTakesItsValuesAndRefusesOthers)
{
    // Prices, rates and stock accept a number or text holding one, with blanks around it or an
    // exponent: "1e1" is 10. A decimal comma, empty text and "NaN" are refused. Whole numbers are
    // stricter: sortOrder takes 3 but neither 2.5 nor the text "3". True and false are stored as 1
    // and 0, and a 1 sent for them is refused.
    const QList<FieldCase> cases{
            // text
            {"category", "name", R"("Şorbalar")", "name", "Şorbalar"},
            {"category", "name", "null", "name", nullptr},
            {"category", "name", nullptr, "name", nullptr},
            {"category", "name", "5", "name", nullptr},
            {"product", "tenantId", "true", "tenant_id", nullptr},
            {"table", "number", "5", "number", nullptr}, // numbers come as text
            {"table", "id", nullptr, "id", nullptr},
            // text or null
            {"category", "description", R"("İsti")", "description", "İsti"},
            {"category", "description", "null", "description", "<null>"},
            {"category", "description", nullptr, "description", "<null>"},
            {"category", "description", "[]", "description", nullptr},
            {"product", "barcode", "4760000000017", "barcode", nullptr},
            // text or null, with a default
            {"category", "color", R"("#E94D6A")", "color", "#E94D6A"},
            {"category", "color", "null", "color", "#3C6EF5"},
            {"category", "color", nullptr, "color", "#3C6EF5"},
            {"category", "color", "{}", "color", nullptr},
            {"table", "floor", nullptr, "floor", "Salon"},
            {"table", "floor", R"("Teras")", "floor", "Teras"},
            {"table", "status", "null", "status", "FREE"},
            {"table", "status", R"("RESERVED")", "status", "RESERVED"},
            // whole number or null
            {"category", "sortOrder", "3", "sort_order", "3"},
            {"category", "sortOrder", "null", "sort_order", "0"},
            {"category", "sortOrder", nullptr, "sort_order", "0"},
            {"category", "sortOrder", "2.5", "sort_order", nullptr},
            {"category", "sortOrder", R"("3")", "sort_order", nullptr},
            {"combo", "sortOrder", "-1", "sort_order", "-1"},
            // true/false or null
            {"category", "isActive", "false", "is_active", "0"},
            {"category", "isActive", "null", "is_active", "1"},
            {"category", "isActive", nullptr, "is_active", "1"},
            {"category", "isActive", R"("true")", "is_active", nullptr},
            {"product", "trackStock", "true", "track_stock", "1"},
            {"product", "trackStock", nullptr, "track_stock", "0"},
            {"product", "trackStock", "1", "track_stock", nullptr},
            // number, required
            {"product", "price", "12.5", "price", "12.5"},
            {"product", "price", R"("12.50")", "price", "12.5"},
            {"product", "price", R"(" 7 ")", "price", "7"},
            {"product", "price", R"("1e1")", "price", "10"},
            {"product", "price", R"("12,50")", "price", nullptr},
            {"product", "price", R"("")", "price", nullptr},
            {"product", "price", R"("NaN")", "price", nullptr},
            {"product", "price", "null", "price", nullptr},
            {"product", "price", nullptr, "price", nullptr},
            {"product", "price", "true", "price", nullptr},
            {"combo", "price", R"("17.00")", "price", "17"},
            {"combo", "price", nullptr, "price", nullptr},
            // number with a default, and one that may be null
            {"category", "vatRate", R"("18")", "vat_rate", "18"},
            {"category", "vatRate", nullptr, "vat_rate", "0"},
            {"category", "vatRate", "null", "vat_rate", "0"},
            {"category", "vatRate", R"("abc")", "vat_rate", nullptr},
            {"product", "stockQuantity", R"("2.5")", "stock_quantity", "2.5"},
            {"product", "reorderPoint", "[1]", "reorder_point", nullptr},
            {"product", "cost", R"("3.10")", "cost", "3.1"},
            {"product", "cost", "null", "cost", "<null>"},
            {"product", "cost", nullptr, "cost", "<null>"},
            {"product", "cost", R"("3,10")", "cost", nullptr},
            // the grouped modifiers
            {"product", "modifiers", "null", "modifiers_json", "<null>"},
            {"product", "modifiers", R"("none")", "modifiers_json", "<null>"},
            {"product", "modifiers", R"([{"modifier":{"id":7,"name":"A"}}])", "modifiers_json",
             nullptr},
            // a combo's components
            {"combo", "comboComponents",
             R"([{"productId":"p1","quantity":1},{"productId":"p2","quantity":2}])", "items_json",
             R"([{"productId":"p1","quantity":1},{"productId":"p2","quantity":2}])"},
            {"combo", "comboComponents", nullptr, "items_json", "[]"},
            {"combo", "comboComponents", R"("")", "items_json", "[]"},
            {"combo", "comboComponents", R"("[{\"productId\":\"p1\"}]")", "items_json",
             R"([{"productId":"p1"}])"},
            {"combo", "comboComponents", "5", "items_json", "[]"},
            // a combo's category is the pull's to choose
            {"combo", "categoryId", R"("cat-x")", "category_id", "<absent>"},
            // seats stand in for a missing capacity, then 4
            {"table", "capacity", "2", "capacity", "2"},
            {"table", "capacity", nullptr, "capacity", "4"},
            {"table", "capacity", "null", "capacity", "4"},
            {"table", "capacity", "2.5", "capacity", nullptr},
            {"table", "seats", "6", "capacity", "6"},
            {"table", "seats", "6.5", "capacity", nullptr},
    };
    // The nested fields are more lenient than the plain ones. Modifiers that are not a list become
    // null, and components that cannot be used become "[]", both without a refusal. Components may
    // also come as text holding a JSON list. Inside a modifier the strict rules hold again: an id
    // of 7 refuses the product.
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 = %3")
                             .arg(c.kind, c.field, c.value ? c.value : "(absent)")
                             .toStdString());
        // The answer holds a single element, so whatever is counted below comes from the field
        // under test.
        const MasterData data = MasterData::read(answerWith(c.kind, c.field, c.value));
        if (!c.stored) {
            EXPECT_EQ(rowCount(data, c.kind), 0);
            // A refused element must leave a trace: one rejection that names its kind.
            ASSERT_EQ(data.rejected.size(), 1);
            EXPECT_EQ(data.rejected.first().kind.toStdString(), c.kind);
            continue;
        }
        EXPECT_TRUE(data.rejected.isEmpty()) << data.rejected.value(0).reason.toStdString();
        // Ends the test here if the row is missing, before storedText() would read an empty one.
        ASSERT_EQ(rowCount(data, c.kind), 1);
        // Compared as text, so a number appears in its short form: "12.50" is read as a number and
        // comes out as "12.5".
        EXPECT_EQ(storedText(data, c.kind, c.column).toStdString(), std::string(c.stored));
    }
}

TEST(MasterDataReader, SkippedElementsStillCountAsListed)
{
    // Each list mixes good elements with unusable or deleted ones. A row that is skipped must
    // still count as listed, or the pull would delete the stored copy of an element that the
    // server still has.
    const MasterData data = MasterData::read(object(R"({"data":{
        "categories":[{"id":"c1","tenantId":"t1","name":"A"},
                      {"id":"c2","tenantId":"t1","name":null},
                      {"id":"c3","tenantId":"t1","name":"C","deletedAt":"2025-01-01T00:00:00Z"}],
        "products":[{"id":"p1","tenantId":"t1","name":"A","price":"12,50"},
                    {"id":"p2","tenantId":"t1","name":"B","price":1,"isCombo":"yes"},
                    {"id":"k1","tenantId":"t2","name":"K","price":3,"isCombo":true},
                    {"id":"p3","tenantId":"t3","name":"C","price":2,"isCombo":null},
                    {"id":"k2","tenantId":"t1","name":"D","price":4,"isCombo":true,"deletedAt":"x"}],
        "tables":[7, {"id":"tb1","tenantId":"t1","number":"1"}]}})"));

    EXPECT_EQ(data.categories.rows.size(), 1);
    EXPECT_EQ(data.categories.listedIds, QSet<QString>({"c1", "c2"})); // c3 is deleted
    // c2 counts although its name is null and no row came of it; c3 does not, being deleted.
    EXPECT_EQ(data.categories.listedCount, 2);
    // A null isCombo reads as a plain product, so p3 is accepted.
    EXPECT_EQ(data.products.rows.size(), 1); // p3 only
    EXPECT_EQ(data.products.listedIds, QSet<QString>({"p1", "p2", "p3"}));
    EXPECT_EQ(data.combos.listedIds, QSet<QString>({"p2", "k1"})); // either kind kept for p2
    // The tenants come from the first accepted row of each kind. p1 and p2 are passed over because
    // they were refused, which leaves p3 with t3 and k1 with t2.
    EXPECT_EQ(data.firstProductTenant, QStringLiteral("t3"));
    EXPECT_EQ(data.firstComboTenant, QStringLiteral("t2"));
    // tb1 in the same list is good, but one element without an id is enough to set the flag.
    EXPECT_TRUE(data.tables.hasUnidentified); // 7 has no id
    EXPECT_FALSE(data.categories.hasUnidentified);

    QStringList rejected;
    for (const MasterDataRejection &r : data.rejected)
        rejected << r.kind + QLatin1Char(' ') + r.id + QStringLiteral(": ") + r.reason;
    // Not sorted, so the order counts: p2 comes before p1 because telling combos from products
    // precedes reading their other fields. The element 7 has no id, hence the gap before the
    // colon.
    EXPECT_EQ(rejected,
              QStringList({R"(category c2: "name" is missing)",
                           R"(product p2: "isCombo" is not true or false)",
                           R"(product p1: "price" is not a number)",
                           R"(table : the element is not an object)"}));
}

TEST(MasterDataReader, AnAnswerWithoutItsListsFails)
{
    // A list that is absent, a list that is an object, and an answer that is itself an array. None
    // of them can be read in part.
    const QList<std::pair<const char *, const char *>> cases{
            {"no tables", R"({"data":{"categories":[],"products":[]}})"},
            {"products not a list", R"({"data":{"categories":[],"products":{},"tables":[]}})"},
            {"not an object", R"([1,2])"},
    };
    for (const auto &[name, json] : cases) {
        SCOPED_TRACE(name);
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
        // read() takes a JSON value, because the answer may be something other than an object, as
        // in the third case.
        const QJsonValue answer =
                document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        // This stops the pull before it writes anything, unlike a bad element, which is merely
        // added to `rejected`.
        EXPECT_THROW(MasterData::read(answer), DataFormatError);
    }
    // The lists may stand at the top when "data" is not an object.
    const MasterData top =
            MasterData::read(object(R"({"data":"x","categories":[],"products":[],"tables":[]})"));
    // Empty lists are a valid answer, so the read succeeds and counts nothing.
    EXPECT_EQ(top.categories.listedCount, 0);
}

} // namespace
