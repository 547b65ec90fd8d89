// The stock list's model and the history's days against what Qt's own case
// mapping and local time make of the same items, on awkward names and times;
// and the readers' answers to members of the wrong kind.
#include "platform/api/ApiException.h"
#include "core/inventory/MovementHistory.h"
#include "core/inventory/StockListModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// The name doubles as the id. A SKU without a value and an empty SKU are kept apart, because the
// search test needs both.
StockItem listedItem(const QString &name, std::optional<QString> sku,
                     std::optional<QString> category)
{
    StockItem item;
    item.id = name;
    item.name = name;
    item.sku = std::move(sku);
    item.categoryName = std::move(category);
    return item;
}

// Text that is malformed or not an object silently becomes an empty object, so a case that expects
// a refusal must be well-formed for its result to mean anything.
QJsonObject readingJson(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(StockListReadingTest, SearchFindsWhatQtsLowerCaseFinds)
{
    // The names aim at the edges of case mapping. The characters @ [ ` { sit directly beside A-Z
    // and a-z in ASCII, which catches a range that is one too wide. İ, Σ and ǅ need Unicode's
    // mapping, and ǅ is a title-case letter that is neither upper nor lower case. Missing and
    // empty SKUs and an empty name are there as well.
    const QList<StockItem> items{
            listedItem("Xammal 01", "SKU-49", "Quru"),
            listedItem("SÜD MƏHSULU", std::nullopt, {}),
            listedItem("İçki", QString(), "İçkilər"),
            listedItem("ÇAY yarpağı", "çay-1", "Quru"),
            listedItem("süd", "SüD-2", {}),
            listedItem("UN", "un", "Quru"),
            listedItem("a[Z]@`{", "AZaz09", "x"),
            listedItem(QString(), std::nullopt, {}),
            listedItem("ΣΊΣΥΦΟΣ", "ǅ", {}),
    };
    StockListModel model;
    // The items are set once and only the search changes, so each result must replace the one
    // before it, also when the new needle matches more items than the last.
    model.setItems(items);
    for (const QString needle : {"x", "XAMMAL", "sku-4", "süd", "SÜD", "i", "i̇", "ç", "Ə", "un",
                                 "[z]", "@`{", "azaz", "σ", "ǆ", "ς", "9"}) {
        model.setSearch(needle);
        const QString lowered = needle.toLower();
        // Worked out from Qt's lower case alone, as the measure for the model. "sku-4" gives only
        // item 0, through SKU-49, and "9" gives items 0 and 6. An item that matches by both name
        // and SKU, such as UN, is listed once.
        QList<int> expected;
        for (int i = 0; i < int(items.size()); ++i) {
            const StockItem &item = items.at(i);
            if (item.name.toLower().contains(lowered)
                || (item.sku && !item.sku->isEmpty() && item.sku->toLower().contains(lowered)))
                expected.append(i);
        }
        // A row carries the index of its item in the list that was set. The lists are compared in
        // order, so matches must also keep the order of the items.
        QList<int> found;
        for (int row = 0; row < model.rowCount(); ++row)
            found.append(model.row(row).index);
        EXPECT_EQ(found, expected) << needle.toStdString();
    }
}

TEST(StockListReadingTest, GroupsKeepFirstAppearanceAndSortByLowerCaseName)
{
    // "__uncat__" is used as an ordinary category name here and must not be merged with the items
    // that have no category.
    const QList<std::optional<QString>> categories{"Süd",        std::nullopt, "abc",       "süd",
                                                   "ABD",        "Süd",        "__uncat__", "abc",
                                                   std::nullopt, "Äb",         "Z"};
    QList<StockItem> items;
    for (int i = 0; i < int(categories.size()); ++i)
        items.append(listedItem(QString::number(i), std::nullopt, categories.at(i)));
    const QList<StockGroup> groups = StockGrouping::groupsOf(items);
    // Names are grouped exactly but sorted by lower case, so "Süd" and "süd" stay two groups, and
    // as equals in the sort they keep the order in which they first appeared. The order goes by
    // character code: the underscore comes before a, and ä after z. Items without a category come
    // last. The numbers are positions in the list above.
    const QList<std::pair<std::optional<QString>, QList<int>>> expected{
            {"__uncat__", {6}}, {"abc", {2, 7}}, {"ABD", {4}}, {"Süd", {0, 5}},
            {"süd", {3}},       {"Z", {10}},     {"Äb", {9}},  {std::nullopt, {1, 8}},
    };
    // Asserted first, because the loop indexes the expected list by the number of groups.
    ASSERT_EQ(groups.size(), expected.size());
    for (int i = 0; i < int(groups.size()); ++i) {
        EXPECT_EQ(groups.at(i).category, expected.at(i).first) << i;
        EXPECT_EQ(groups.at(i).items, expected.at(i).second) << i;
        EXPECT_EQ(groups.at(i).counts.total, int(expected.at(i).second.size())) << i;
    }
}

TEST(StockListReadingTest, DaysAreTheLocalDatesOfEachMovementsTime)
{
    // The two times fall on different local dates depending on the zone. 21:30 UTC is already 4
    // March in Baku, four hours ahead, while 01:00 UTC is still 2 March in Los Angeles, eight
    // hours behind.
    const QDateTime late(QDate(2025, 3, 3), QTime(21, 30), Qt::UTC);
    const QDateTime early(QDate(2025, 3, 3), QTime(1, 0), Qt::UTC);
    // The same moment as late, held in another zone where the date reads 4 March. It has to land
    // on the same day as late, whatever zone the value carries.
    const QDateTime sameInstant = late.toTimeZone(QTimeZone("Asia/Tokyo"));
    QList<StockMovement> movements;
    const auto add = [&](QDateTime created, std::optional<QDateTime> occurred) {
        StockMovement movement;
        movement.id = QString::number(movements.size());
        movement.createdAt = created;
        movement.occurredAt = occurred;
        movements.append(movement);
    };
    add(late, std::nullopt);
    add(late, std::nullopt);
    // The time it occurred wins over the time it was created, so this one belongs with late, and
    // the later pair of late and early belongs with early.
    add(early, late);
    // A time that is present but invalid counts as absent, so the creation time is used.
    add(late, QDateTime());
    add(early, std::nullopt);
    add(sameInstant, std::nullopt);
    add(late, early);
    add(late.addDays(-1), std::nullopt);
    add(early, early);
    for (const QByteArray zone : {"Asia/Baku", "America/Los_Angeles", "UTC"}) {
        const QByteArray saved = qgetenv("TZ");
        // Local time follows the process's TZ variable, and tzset() makes the C library read it
        // again. The setting is shared by the whole process, so the former value is put back at
        // the end of each round.
        qputenv("TZ", zone);
        tzset();
        // In UTC, for instance, movement 7 is alone on 2 March and the other eight fall on 3
        // March.
        QMap<QDate, QList<int>> byDay;
        for (int i = 0; i < int(movements.size()); ++i)
            byDay[movements.at(i).occurredAt && movements.at(i).occurredAt->isValid()
                          ? movements.at(i).occurredAt->toLocalTime().date()
                          : movements.at(i).createdAt.toLocalTime().date()]
                    .append(i);
        const QList<MovementHistory::Day> days = MovementHistory::daysOf(movements);
        ASSERT_EQ(days.size(), byDay.size()) << zone.constData();
        // The map runs from the oldest date to the newest, while the history lists the newest day
        // first, so it is walked backwards from its end. The equal sizes asserted above keep the
        // iterator from passing the beginning.
        auto expected = byDay.cend();
        for (const MovementHistory::Day &day : days) {
            --expected;
            EXPECT_EQ(day.date, expected.key()) << zone.constData();
            // Within a day the movements keep the order of the list they came from and are not
            // sorted by time.
            EXPECT_EQ(day.movements, expected.value()) << zone.constData();
        }
        qputenv("TZ", saved);
        tzset();
    }
}

TEST(StockListReadingTest, ReadersTakeOrRefuseEachMemberByItsKind)
{
    // Item members: whether the item is read, and its SKU and category when it is.
    const QList<std::tuple<const char *, bool, std::optional<QString>, std::optional<QString>>>
            itemCases{
                    {R"({"id":"i","name":"x","sku":null,"category":{}})", true, {}, {}},
                    {R"({"id":"i","name":"x","sku":"","category":{"name":null}})", true, "", {}},
                    {R"({"zz":1,"name":"x","id":"i","category":{"name":"Q","id":5}})",
                     true,
                     {},
                     "Q"},
                    {R"({"id":"i","name":"x","updatedAt":null})", true, {}, {}},
                    {R"({"id":"i","name":"x","updatedAt":"dünən"})", true, {}, {}},
                    {R"({"id":"i","name":"x","updatedAt":true})", false, {}, {}},
                    {R"({"id":"i","name":"x","sku":5})", false, {}, {}},
                    {R"({"id":"i","name":"x","unit":{}})", false, {}, {}},
                    {R"({"id":"i","name":"x","imageUrl":[]})", false, {}, {}},
                    {R"({"id":"i","name":"x","category":{"name":5}})", false, {}, {}},
                    {R"({"id":"i","name":null})", false, {}, {}},
            };
    // A null SKU becomes no value, while an empty one stays an empty text. An updatedAt that is
    // null or an unreadable text does not stop the item from being read, but one of another kind,
    // such as true, does. The SKU and category of a refused row are placeholders and are not
    // compared.
    for (const auto &[body, read, sku, category] : itemCases) {
        if (!read) {
            EXPECT_THROW(StockItem::fromJson(readingJson(body)), DataFormatError) << body;
            continue;
        }
        const StockItem item = StockItem::fromJson(readingJson(body));
        EXPECT_EQ(item.sku, sku) << body;
        EXPECT_EQ(item.categoryName, category) << body;
    }
    // Caught by hand and not with EXPECT_THROW, because the wording of the error is checked too.
    try {
        StockItem::fromJson(readingJson(R"({"id":"i","name":"x","updatedAt":1})"));
        ADD_FAILURE() << "a numeric updatedAt was read";
    } catch (const DataFormatError &error) {
        EXPECT_STREQ(error.what(), "stock item: \"updatedAt\" must be a text when present");
    }

    // Movement members, each over a movement that is read as it stands.
    const QJsonObject base = readingJson(R"({"id":"m","productId":"p","type":"SALE",
        "quantity":1,"createdAt":"2025-01-07T10:30:00Z"})");
    // The value is JSON text, and a null error means that the movement must be read. Required
    // members are refused with "must be a text", optional ones with "when present" added. For a
    // member inside "product" the message names only the inner key. A product that is a plain text
    // is let through.
    const QList<std::tuple<const char *, const char *, const char *>> movementCases{
            {"productId", "null", "stock movement: \"productId\" must be a text"},
            {"productId", "5", "stock movement: \"productId\" must be a text"},
            {"createdAt", "5", "stock movement: \"createdAt\" must be a text"},
            {"referenceId", "5", "stock movement: \"referenceId\" must be a text when present"},
            {"referenceType", "{}",
             "stock movement: \"referenceType\" must be a text when present"},
            {"supplierId", "false", "stock movement: \"supplierId\" must be a text when present"},
            {"product", R"({"name":5})", "stock movement: \"name\" must be a text when present"},
            {"product", R"({"unit":[]})", "stock movement: \"unit\" must be a text when present"},
            {"referenceType", R"("ORDER")", nullptr},
            {"performedBy", "null", nullptr},
            {"product", R"("Un")", nullptr},
            {"product", R"({"name":"Un","unit":null})", nullptr},
    };
    for (const auto &[key, value, error] : movementCases) {
        QJsonObject json = base;
        // QJsonDocument parses only a list or an object at the top level, so a bare value such as
        // null is wrapped in a list and taken out again. The insertion replaces a member of the
        // same name in this case's own copy of the base.
        json.insert(QLatin1String(key),
                    QJsonDocument::fromJson("[" + QByteArray(value) + "]").array().at(0));
        const std::string label = std::string(key) + "=" + value;
        if (!error) {
            EXPECT_NO_THROW(StockMovement::fromJson(json)) << label;
            continue;
        }
        try {
            StockMovement::fromJson(json);
            // Reached only when the reader returned without throwing.
            ADD_FAILURE() << label << " was read";
        } catch (const DataFormatError &thrown) {
            EXPECT_STREQ(thrown.what(), error) << label;
        }
    }
    QJsonObject named = base;
    named.insert("product", readingJson(R"({"name":"Un","unit":"kq"})"));
    const StockMovement movement = StockMovement::fromJson(named);
    EXPECT_EQ(movement.productName, QStringLiteral("Un"));
    EXPECT_EQ(movement.unit, QStringLiteral("kq"));
    // Replaces the product object with a plain text: the movement is still read, but the text is
    // not taken as the product's name.
    named.insert("product", QStringLiteral("Un"));
    EXPECT_FALSE(StockMovement::fromJson(named).productName.has_value());
}
