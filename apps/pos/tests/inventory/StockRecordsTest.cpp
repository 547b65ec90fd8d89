// The inventory's records as read from the server: exact quantities, the
// lenient number reading, levels, the list shapes and the readers' refusals.
#include "platform/api/ApiException.h"
#include "core/inventory/StockRecords.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Gives a list or an object as a plain value, for readers that accept both. Anything else, a bare
// text included, arrives as an empty object.
QJsonValue stockJson(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

StockQuantity q(qint64 thousandths)
{
    return StockQuantity::fromThousandths(thousandths);
}

// Both amounts are in thousandths, so 5000 means a threshold of 5. The unit stays unset, which the
// formatting test uses to get the default one.
StockItem itemAt(qint64 stock, qint64 threshold)
{
    StockItem item;
    item.id = QStringLiteral("i");
    item.name = QStringLiteral("n");
    item.stockQuantity = q(stock);
    item.reorderPoint = q(threshold);
    return item;
}

} // namespace

TEST(StockQuantityTest, ReadsServerValuesToTheNearestThousandthExactly)
{
    struct Case
    {
        const char *what;
        QJsonValue value;
        qint64 thousandths;
    };
    // Halves round away from zero, so 2.0005 becomes 2001 and -2.0005 becomes -2001. The leftovers
    // of binary arithmetic vanish: 0.1 + 0.2 is slightly above 0.3 and still gives 300. What
    // cannot be read gives 0 and not an error, and so does an amount above a trillion, which is
    // not cut down to the largest. A comma makes a text unreadable here, but an exponent does not:
    // "1e2" is 100.
    const QList<Case> cases{
            {"number", QJsonValue(12.5), 12500},
            {"text", QJsonValue(QStringLiteral("12.5")), 12500},
            {"text with a comma", QJsonValue(QStringLiteral("12,5")), 0},
            {"text 2,5", QJsonValue(QStringLiteral("2,5")), 0},
            {"missing", QJsonValue(QJsonValue::Undefined), 0},
            {"null", QJsonValue(QJsonValue::Null), 0},
            {"true", QJsonValue(true), 0},
            {"object", QJsonValue(QJsonObject{}), 0},
            {"1.005 as a double", QJsonValue(1.005), 1005},
            {"half a thousandth up", QJsonValue(2.0005), 2001},
            {"half a thousandth down, negative", QJsonValue(-2.0005), -2001},
            {"just under half", QJsonValue(0.00049), 0},
            {"binary error of a sum", QJsonValue(0.1 + 0.2), 300},
            {"-3.0999999999999996", QJsonValue(7.1 - 10.2), -3100},
            {"1e300", QJsonValue(1e300), 0},
            {"exponent text", QJsonValue(QStringLiteral("1e2")), 100000},
            {"a trillion is the largest", QJsonValue(1e12), 1'000'000'000'000'000},
            {"beyond it", QJsonValue(1.5e12), 0},
            {"words", QJsonValue(QStringLiteral("abc")), 0},
            {"empty text", QJsonValue(QString()), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StockQuantity::fromJson(c.value).thousandths(), c.thousandths);
    }
}

TEST(StockQuantityTest, ShowsWholeNumbersBareAndOthersWithTwoDecimalsRoundedExactly)
{
    // Halves round away from zero, so 1005 (1.005) shows as 1.01 and -5 as -0.01. An amount that
    // rounds to nothing loses its minus: -4 shows as 0.00. Whether decimals appear depends on the
    // exact amount and not on the rounded one, so 999995 carries over to 1000.00 and keeps them,
    // while 12000 shows as 12.
    const QList<std::pair<qint64, QString>> cases{
            {12000, "12"},    {2500, "2.50"},   {-3000, "-3"},    {333, "0.33"},
            {1005, "1.01"},   {-1005, "-1.01"}, {-4, "0.00"},     {-5, "-0.01"},
            {15150, "15.15"}, {0, "0"},         {10010, "10.01"}, {999995, "1000.00"},
    };
    for (const auto &[thousandths, shown] : cases)
        EXPECT_EQ(q(thousandths).display(), shown) << thousandths;
}

TEST(StockQuantityTest, WritesJsonNumbersFromTheThousandths)
{
    // The text has at least one decimal and otherwise no trailing zeros: 7000 gives 7.0 and 15150
    // gives 15.15. For -5 the sign must survive although the whole part is zero.
    const QList<std::pair<qint64, QByteArray>> cases{
            {7000, "7.0"}, {-3100, "-3.1"},  {5, "0.005"},
            {0, "0.0"},    {15150, "15.15"}, {-5, "-0.005"},
    };
    for (const auto &[thousandths, json] : cases)
        EXPECT_EQ(q(thousandths).jsonNumber(), json) << thousandths;
    // Whatever the thousandths, the text reads back as the same amount.
    for (qint64 thousandths : {1LL, 999LL, 123456789LL, -7100LL})
        EXPECT_EQ(StockQuantity::fromJson(
                          QJsonDocument::fromJson("[" + q(thousandths).jsonNumber() + "]")
                                  .array()
                                  .at(0)),
                  q(thousandths));
}

TEST(StockQuantityTest, TakesTypedInputWithAtMostThreeDecimals)
{
    // Typed text follows other rules than server values. A comma works like a point, but signs,
    // spaces and exponents are refused. A fourth decimal is refused and not rounded, so 1.0005
    // gives nothing. One side of the separator may be empty, as in ".5" and "5.", but not both.
    const QList<std::pair<QString, std::optional<qint64>>> cases{
            {"2,5", 2500},  {"2.5", 2500}, {"10.25", 10250}, {"0.001", 1},  {"5", 5000},
            {".5", 500},    {"5.", 5000},  {"", {}},         {".", {}},     {",", {}},
            {"1.0005", {}}, {"-1", {}},    {" 1", {}},       {"1,2,3", {}}, {"abc", {}},
            {"1e3", {}},    {"0", 0},
    };
    for (const auto &[text, thousandths] : cases) {
        // Refused text comes back as no value and not as 0, which keeps it apart from a typed "0".
        const std::optional<StockQuantity> read = StockQuantity::fromInput(text);
        EXPECT_EQ(read.has_value(), thousandths.has_value()) << text.toStdString();
        // The amounts are compared only when both exist; a mismatch in that has been reported
        // above.
        if (read && thousandths)
            EXPECT_EQ(read->thousandths(), *thousandths) << text.toStdString();
    }
}

TEST(StockRecordsTest, DecidesTheLevelFromStockAndThreshold)
{
    struct Case
    {
        qint64 stock;
        qint64 threshold;
        StockLevel level;
    };
    // A threshold of 0 means unset, whatever the stock, even a negative one. With a threshold,
    // stock at or below zero is out, and stock up to and including the threshold is low. With a
    // threshold of 5000, the stock of 10000, exactly twice as much, is still medium, and one
    // thousandth more is good.
    const QList<Case> cases{
            {0, 0, StockLevel::unset},         {-2000, 0, StockLevel::unset},
            {0, 5000, StockLevel::outOfStock}, {-2000, 5000, StockLevel::outOfStock},
            {5000, 5000, StockLevel::low},     {10000, 5000, StockLevel::medium},
            {10010, 5000, StockLevel::good},   {10001, 5000, StockLevel::good},
            {1, 1, StockLevel::low},           {4900, 5000, StockLevel::low},
    };
    for (const Case &c : cases)
        EXPECT_EQ(itemAt(c.stock, c.threshold).level(), c.level) << c.stock << "/" << c.threshold;
}

TEST(StockRecordsTest, FormatsTheStockWithItsUnitOrTheDefault)
{
    StockItem item = itemAt(12000, 0);
    item.unit = QStringLiteral("kq");
    EXPECT_EQ(item.formatStock(), QStringLiteral("12 kq"));
    // No unit was set here, so the default word is used. The number follows the display rules:
    // 2500 keeps two decimals, while a whole -3000 shows as -3.
    EXPECT_EQ(itemAt(2500, 0).formatStock(), QStringLiteral("2.50 ədəd"));
    EXPECT_EQ(itemAt(-3000, 0).formatStock(), QStringLiteral("-3 ədəd"));
    EXPECT_EQ(itemAt(333, 0).formatStock(), QStringLiteral("0.33 ədəd"));
}

TEST(StockRecordsTest, FindsTheListInEveryShapeTheServerSends)
{
    struct Case
    {
        const char *body;
        QStringList ids;
    };
    // Inside "data" the list may be the value itself or stand under "items", "data" or "rows". A
    // null "items" is passed over in favour of "rows", but an "items" of another kind ends the
    // search with an empty list. "items" outside "data" is not looked at, and a body without a
    // list gives no elements and no error.
    const QList<Case> cases{
            {R"([{"id":"a"},{"id":"b"}])", {"a", "b"}},
            {R"({"data":[{"id":"a"},{"id":"b"}]})", {"a", "b"}},
            {R"({"data":{"items":[{"id":"a"},{"id":"b"}]}})", {"a", "b"}},
            {R"({"data":{"data":[{"id":"a"},{"id":"b"}]}})", {"a", "b"}},
            {R"({"data":{"rows":[{"id":"a"},{"id":"b"}]}})", {"a", "b"}},
            {R"({"data":{"items":null,"rows":[{"id":"r"}]}})", {"r"}},
            {R"({"data":{"items":{},"rows":[{"id":"r"}]}})", {}},
            {R"({"items":[{"id":"a"}]})", {}},
            {R"({"data":"x"})", {}},
            {R"("text")", {}},
    };
    for (const Case &c : cases) {
        QStringList ids;
        // An element without a text id would add an empty string here, so the comparison also
        // covers how many elements were found.
        for (const QJsonObject &element : stockListElements(stockJson(c.body)))
            ids << element.value(QLatin1String("id")).toString();
        EXPECT_EQ(ids, c.ids) << c.body;
    }
    // One element that is not an object fails the whole list; it is not skipped, although the
    // first element is fine.
    EXPECT_THROW(stockListElements(stockJson(R"({"data":[{"id":"a"},1]})")), DataFormatError);
}

TEST(StockRecordsTest, ReadsItemsAndRefusesThoseWithoutRequiredFields)
{
    // The numbers come in mixed forms on purpose: the stock and the cost as texts, the reorder
    // point as a number. All three must be read.
    const StockItem item = StockItem::fromJson(stockJson(R"({"id":"i1","name":"Un","sku":"U-1",
        "unit":"kq","stockQuantity":"12.5","reorderPoint":5,"cost":"1.2",
        "category":{"name":"Quru"},"updatedAt":"2025-01-01T00:00:00Z"})")
                                                       .toObject());
    EXPECT_EQ(item.stockQuantity, q(12500));
    EXPECT_EQ(item.reorderPoint, q(5000));
    // Cost is held as a double, unlike the exact quantities above, so it is compared with a
    // tolerance.
    EXPECT_DOUBLE_EQ(item.cost, 1.2);
    EXPECT_EQ(item.categoryName, QStringLiteral("Quru"));
    EXPECT_EQ(item.sku, QStringLiteral("U-1"));

    // Id and name are required and must be texts. A category must be an object and updatedAt a
    // text when they are given.
    for (const char *bad :
         {R"({"name":"x"})", R"({"id":1,"name":"x"})", R"({"id":"i"})",
          R"({"id":"i","name":"x","category":"Quru"})", R"({"id":"i","name":"x","updatedAt":5})"})
        EXPECT_THROW(StockItem::fromJson(stockJson(bad).toObject()), DataFormatError) << bad;
    // A null category counts as no category, whereas the plain text "Quru" in the list above is
    // refused.
    EXPECT_NO_THROW(
            StockItem::fromJson(stockJson(R"({"id":"i","name":"x","category":null})").toObject()));
}

TEST(StockRecordsTest, ReadsCategoriesWithTheirProductCount)
{
    // The count is optional in every form: a null number, a "_count" that is not an object and a
    // missing one all give 0 and leave the category readable.
    const QList<std::pair<const char *, int>> cases{
            {R"({"id":"c","name":"Q","_count":{"products":3}})", 3},
            {R"({"id":"c","name":"Q","_count":{"products":null}})", 0},
            {R"({"id":"c","name":"Q","_count":5})", 0},
            {R"({"id":"c","name":"Q"})", 0},
    };
    for (const auto &[body, count] : cases)
        EXPECT_EQ(StockCategory::fromJson(stockJson(body).toObject()).productCount, count) << body;
    // The leniency ends with the count: a text for isActive and a missing name are both refused.
    EXPECT_THROW(StockCategory::fromJson(
                         stockJson(R"({"id":"c","name":"Q","isActive":"yes"})").toObject()),
                 DataFormatError);
    EXPECT_THROW(StockCategory::fromJson(stockJson(R"({"id":"c"})").toObject()), DataFormatError);
}

TEST(StockRecordsTest, MapsMovementTypesByTheirExactServerWord)
{
    // The match is exact and depends on case, so "purchase" is not PURCHASE. Any word outside the
    // known ones, the empty text included, becomes an adjustment and does not fail the movement.
    const QList<std::pair<QString, StockMovementType>> cases{
            {"PURCHASE", StockMovementType::purchase},
            {"SALE", StockMovementType::sale},
            {"WASTE", StockMovementType::waste},
            {"TRANSFER_IN", StockMovementType::transferIn},
            {"TRANSFER_OUT", StockMovementType::transferOut},
            {"PRODUCTION", StockMovementType::production},
            {"RETURN", StockMovementType::ret},
            {"purchase", StockMovementType::adjustment},
            {"TRANSFER", StockMovementType::adjustment},
            {"", StockMovementType::adjustment},
    };
    for (const auto &[text, type] : cases)
        EXPECT_EQ(StockMovementTypes::fromApi(text), type) << text.toStdString();
    EXPECT_EQ(StockMovementTypes::label(StockMovementType::waste), QStringLiteral("İtki / Boşa"));
    // The enum value is called ret because return is a reserved word in C++; the text for the
    // server is still the full word.
    EXPECT_EQ(StockMovementTypes::serverText(StockMovementType::ret), QStringLiteral("RETURN"));
}

TEST(StockRecordsTest, ReadsMovementsKeepingAnUnreadableOccurredAtAsNone)
{
    // Three optional members are tested in awkward forms: a null unitCost must give no value and
    // not a cost of 0, an unreadable occurredAt is dropped, and the supplier's name is taken out
    // of its nested object.
    const StockMovement read = StockMovement::fromJson(stockJson(R"({"id":"m","productId":"p",
        "type":"WASTE","quantity":"2.5","unitCost":null,"createdAt":"2025-01-07T10:30:00.000Z",
        "occurredAt":"dünən","supplier":{"name":"Baza"},"product":{"name":"Un","unit":"kq"}})")
                                                               .toObject());
    EXPECT_EQ(read.type, StockMovementType::waste);
    EXPECT_EQ(read.quantity, q(2500));
    EXPECT_FALSE(read.unitCost.has_value());
    EXPECT_FALSE(read.occurredAt.has_value());
    EXPECT_EQ(read.supplierName, QStringLiteral("Baza"));
    EXPECT_EQ(read.unit, QStringLiteral("kq"));
    EXPECT_EQ(read.createdAt, QDateTime(QDate(2025, 1, 7), QTime(10, 30), Qt::UTC));

    // An unreadable time is forgiven only for occurredAt. A movement needs a createdAt that can be
    // read, so "x" is refused there, as are a missing createdAt or product id and a performedBy
    // that is not a text.
    for (const char *bad :
         {R"({"id":"m","productId":"p","type":"SALE"})",
          R"({"id":"m","productId":"p","type":"SALE","createdAt":"x"})",
          R"({"id":"m","type":"SALE","createdAt":"2025-01-07T10:30:00Z"})",
          R"({"id":"m","productId":"p","type":"SALE","createdAt":"2025-01-07T10:30:00Z","performedBy":1})"})
        EXPECT_THROW(StockMovement::fromJson(stockJson(bad).toObject()), DataFormatError) << bad;
}

TEST(StockRecordsTest, MovementQueriesAreEqualByTypeAlone)
{
    // The second member, 200 against 50, plays no part in equality, so two queries that differ
    // only in it stand for the same list.
    EXPECT_EQ((MovementsQuery{StockMovementType::waste, 200}),
              (MovementsQuery{StockMovementType::waste, 50}));
    EXPECT_NE((MovementsQuery{StockMovementType::waste}), (MovementsQuery{}));
    // As keys of a QHash, equal queries must also hash alike, so a hash that took in the second
    // member would break the lookup. The query without a type is a key of its own.
    QHash<MovementsQuery, int> lists;
    lists[MovementsQuery{}] = 1;
    lists[MovementsQuery{StockMovementType::purchase}] = 2;
    EXPECT_EQ(lists.value(MovementsQuery{}), 1);
    EXPECT_EQ(lists.value(MovementsQuery{StockMovementType::purchase}), 2);
}

// The server's own timestamps are read without Qt's general reader; whatever
// the text, a movement's time is what that reader makes of it.
TEST(StockRecordsTest, ReadsMovementTimesAsTheIsoReaderDoes)
{
    // Tested through occurredAt because an unreadable text there gives no value; in createdAt it
    // would make the reader throw, and the two readers' verdicts could not be compared.
    const auto occurredAt = [](const QString &text) {
        QJsonObject json = stockJson(R"({"id":"m","productId":"p","type":"SALE","quantity":1,
            "createdAt":"2025-01-07T10:30:00Z"})")
                                   .toObject();
        json.insert("occurredAt", text);
        return StockMovement::fromJson(json).occurredAt;
    };
    // These three have fixed answers, so they hold independently of Qt's reader: milliseconds are
    // kept, 29 February exists in 2024, and 10:30 at four hours ahead of UTC is 06:30 UTC.
    EXPECT_EQ(occurredAt("2025-03-03T21:30:00.123Z"),
              QDateTime(QDate(2025, 3, 3), QTime(21, 30, 0, 123), Qt::UTC));
    EXPECT_EQ(occurredAt("2024-02-29T23:59:59Z"),
              QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC));
    EXPECT_EQ(occurredAt("2025-01-07T10:30:00+04:00"),
              QDateTime(QDate(2025, 1, 7), QTime(6, 30), Qt::UTC));
    // Each text differs from a good timestamp in one respect: a day, month, hour, minute or second
    // out of range, a fraction of one or five digits, a space or slashes as separators, no zone,
    // or a stray character among the digits. No results are written down, since the answer is
    // whatever Qt gives for the same text.
    for (const char *text :
         {"2025-01-07T10:30:00.000Z", "2025-01-07T10:30:00Z", "2025-02-29T10:00:00Z",
          "2025-13-07T10:30:00Z", "2025-01-32T10:30:00Z", "2025-01-07T25:30:00Z",
          "2025-01-07T10:60:00Z", "2025-01-07T10:30:60Z", "2025-01-07T24:00:00Z",
          "2025-01-07T10:30:00.5Z", "2025-01-07T10:30:00.12345Z", "2025-01-07 10:30:00Z",
          "2025-01-07T10:30:00", "-025-01-07T10:30:00Z", "2025-0a-07T10:30:00Z",
          "2025-01-07T10:30:00.1a3Z", "2025/01/07T10:30:00Z", "0000-01-07T10:30:00Z", ""}) {
        const QDateTime qt = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
        const std::optional<QDateTime> read = occurredAt(QString::fromLatin1(text));
        // Both readers must first agree on whether the text is a time at all; the values are
        // compared only when both have one.
        EXPECT_EQ(read.has_value(), qt.isValid()) << text;
        if (read && qt.isValid()) {
            EXPECT_EQ(*read, qt) << text;
            // Compares the moment itself in milliseconds, so a fraction such as .5 or .12345 must
            // come out as the same number.
            EXPECT_EQ(read->toMSecsSinceEpoch(), qt.toMSecsSinceEpoch()) << text;
        }
    }
}
