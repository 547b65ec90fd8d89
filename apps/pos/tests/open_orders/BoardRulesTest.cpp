/*
 * Checks the rules behind the open-tables board as plain function calls, with no window or
 * database: floor grouping, column count, staleness, waiter line, totals, the strip of orders
 * without a card, status colours and number texts. Tests describe orders as short BoardOrder rows,
 * which boardOrder and boardTable turn into the entities the rules take. Ages are counted back
 * from one fixed moment, so results do not depend on the clock. The display language is shared
 * program state, which the fixture sets before and after each test.
 */
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OpenTablesBoard.h"
#include "theme/AppTheme.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;

namespace {
// The "now" of these tests. An order opened 5 minutes ago was therefore opened at 13:55.
const QDateTime kBoardNow(QDate(2024, 6, 1), QTime(14, 0, 0));

// One order in short form, with defaults for an open, unpaid dine-in order. The tests fill it by
// position, so the field order is part of its use: {"a", "OPEN", 0, 1, 0, "Aysel"} means opened
// now, total 1, nothing paid, waiter Aysel. A field inserted in the middle would shift the later
// values.
struct BoardOrder
{
    const char *id;
    const char *status = "OPEN";
    int minutesAgo = 0;
    double total = 10;
    double paid = 0;
    // In the text fields that default to nullptr, nullptr means the value is absent, while "" is a
    // value that is present but empty. The tests use both.
    const char *waiter = nullptr;
    const char *type = "DINE_IN";
    const char *number = nullptr;
    const char *channel = nullptr;
    // Stands for some table. It does not match the ids that boardTable makes, such as "t-7", so a
    // test that needs an order without a table must pass nullptr or a blank text.
    const char *table = "t";
};

// Keeps absent and empty apart: nullptr gives no value, "" gives an empty text.
std::optional<QString> textOrNone(const char *text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

OrderEntity boardOrder(const BoardOrder &row)
{
    return OrderEntity(OrderEntity::Data{.id = QString::fromUtf8(row.id),
                                         .tenantId = QStringLiteral("tenant"),
                                         .orderNumber = textOrNone(row.number),
                                         .orderType = QString::fromUtf8(row.type),
                                         .salesChannelName = textOrNone(row.channel),
                                         .status = QString::fromUtf8(row.status),
                                         .tableId = textOrNone(row.table),
                                         .waiterName = textOrNone(row.waiter),
                                         .totalAmount = row.total,
                                         .paidAmount = row.paid,
                                         .openedAt = kBoardNow.addSecs(-60 * row.minutesAgo)});
}

// Without a list of orders the table gets one default order, enough for tests that look only at
// the table or its floor. The orders keep the sequence in which they are given.
OccupiedTable boardTable(const char *number, const char *floor,
                         std::initializer_list<BoardOrder> orders = {{"o1"}})
{
    OccupiedTable table{RestaurantTableEntity(RestaurantTableEntity::Data{
                                .id = QStringLiteral("t-") + QString::fromUtf8(number),
                                .tenantId = QStringLiteral("tenant"),
                                .number = QString::fromUtf8(number),
                                .floor = QString::fromUtf8(floor)}),
                        {}};
    for (const BoardOrder &row : orders)
        table.orders.append(boardOrder(row));
    return table;
}

// The texts of these rules are the Azerbaijani ones the restaurant reads.
class BoardRulesTest : public ::testing::Test
{
protected:
    // Set explicitly because the language outlives a single test.
    void SetUp() override { translationsProvider().setLanguage(QStringLiteral("az")); }
    // Some tests switch the language and leave it so; this puts it back even when one of them
    // stops at a failed ASSERT.
    void TearDown() override { translationsProvider().setLanguage(QStringLiteral("az")); }
};

TEST_F(BoardRulesTest, FloorsGroupTrimmedNamesInPlainTextOrderAndKeepTheTablesOrder)
{
    // The name given to tables without a floor is translated, and this test expects the English
    // "Other area".
    translationsProvider().setLanguage(QStringLiteral("en"));
    // The floors keep the occupied-tables list's order within them.
    const QList<OccupiedTable> tables = {boardTable("1", "Terrace"),  boardTable("10", " Bar "),
                                         boardTable("2", "Terrace "), boardTable("3", "   "),
                                         boardTable("4", ""),         boardTable("5", "bar")};
    // Tables 3 and 4 have a blank or empty floor and share one group, which is sorted by its
    // displayed name like the rest: "Bar", "Other area", "Terrace", "bar". "Terrace " is trimmed
    // and joins "Terrace", while "bar" stays apart from "Bar".
    const QList<FloorGroup> groups = floorGroups(tables);
    QStringList seen;
    for (const FloorGroup &group : groups) {
        QStringList numbers;
        for (const OccupiedTable &table : group.tables)
            numbers << table.table.number();
        seen << group.name + QStringLiteral(": ") + numbers.join(QLatin1Char(' '));
    }
    // Upper case sorts before lower case: plain text, not natural or folded order.
    EXPECT_EQ(seen.join(QStringLiteral(" | ")),
              QStringLiteral("Bar: 10 | Other area: 3 4 | Terrace: 1 2 | bar: 5"));
}

TEST_F(BoardRulesTest, ColumnsFollowTheWidth)
{
    // Pairs on both sides of each step: 539 still gives 4 columns and 540 gives 6, with further
    // steps at 800, 1100 and 1500. A width of 0 still gives 4, and beyond 1500 the number stays at
    // 12.
    const std::pair<int, int> cases[] = {{0, 4},    {539, 4},   {540, 6},   {799, 6},   {800, 8},
                                         {1099, 8}, {1100, 10}, {1499, 10}, {1500, 12}, {3000, 12}};
    for (const auto &[width, columns] : cases) {
        SCOPED_TRACE(width);
        EXPECT_EQ(boardColumns(width), columns);
    }
}

// An order's age counts while its status is a known open one and something is left to pay; the
// table takes the highest such age, or 0 when no order qualifies.
TEST_F(BoardRulesTest, StalenessCountsTheOldestOpenUnpaidOrder)
{
    struct Case
    {
        const char *name;
        OccupiedTable table;
        int age;
        StaleLevel level;
        const char *badge; // nullptr: no badge
    };
    // The steps are inclusive: 30 minutes is already a warning and 60 already urgent. In the mixed
    // case the order of 200 minutes is settled, 10 of 10, so the one of 45 minutes with 8 still
    // due decides. Status words are matched exactly, which is why lower-case "open" adds nothing.
    const Case cases[] = {
            {"29 minutes", boardTable("1", "S", {{"a", "OPEN", 29}}), 29, StaleLevel::fresh,
             nullptr},
            {"30 minutes", boardTable("1", "S", {{"a", "PREPARING", 30}}), 30, StaleLevel::warning,
             "30d"},
            {"60 minutes", boardTable("1", "S", {{"a", "READY", 60}}), 60, StaleLevel::urgent,
             "1s"},
            {"61 minutes", boardTable("1", "S", {{"a", "SERVED", 61}}), 61, StaleLevel::urgent,
             "1s 1d"},
            {"125 minutes", boardTable("1", "S", {{"a", "OPEN", 125}}), 125, StaleLevel::critical,
             "2s 5d"},
            {"the oldest unpaid one counts, not the oldest",
             boardTable("1", "S", {{"paid", "SERVED", 200, 10, 10}, {"b", "OPEN", 45, 10, 2}}), 45,
             StaleLevel::warning, "45d"},
            {"fully paid but open: age 0", boardTable("1", "S", {{"a", "SERVED", 300, 12.5, 12.5}}),
             0, StaleLevel::fresh, nullptr},
            {"overpaid counts as paid", boardTable("1", "S", {{"a", "OPEN", 90, 10, 11}}), 0,
             StaleLevel::fresh, nullptr},
            {"an unknown status does not count",
             boardTable("1", "S", {{"a", "open", 90}, {"b", "CANCELLED", 90}}), 0,
             StaleLevel::fresh, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int age = oldestUnpaidAgeMinutes(c.table, kBoardNow);
        EXPECT_EQ(age, c.age);
        EXPECT_EQ(staleLevelOf(age), c.level);
        // Rows without a badge text do not ask for the format, as their ages lie below the warning
        // step.
        if (c.badge)
            EXPECT_EQ(formatStaleAge(age), QString::fromUtf8(c.badge));
    }
}

TEST_F(BoardRulesTest, StaleAgeTextsAtTheirEdges)
{
    // A part that would be zero is left out: 60 is "1s" and 120 is "2s". Hours are not capped or
    // folded into days' notation here: 605 minutes are 10 hours and 5 minutes, "10s 5d".
    const std::pair<int, const char *> cases[] = {{45, "45d"},    {59, "59d"}, {60, "1s"},
                                                  {75, "1s 15d"}, {120, "2s"}, {605, "10s 5d"}};
    for (const auto &[minutes, text] : cases) {
        SCOPED_TRACE(minutes);
        EXPECT_EQ(formatStaleAge(minutes), QString::fromUtf8(text));
    }
}

TEST_F(BoardRulesTest, WaiterLineNamesTheFirstAndCountsTheOthers)
{
    struct Case
    {
        const char *name;
        OccupiedTable table;
        const char *line;
    };
    // Different names are counted, not orders: Aysel on two orders stays "Aysel". An absent or
    // empty name is skipped, so Aysel, Murad, a blank and Leyla give "Aysel +2", not "+3".
    const Case cases[] = {
            {"none", boardTable("1", "S", {{"a"}, {"b", "OPEN", 0, 1, 0, ""}}), ""},
            {"one, twice",
             boardTable("1", "S",
                        {{"a", "OPEN", 0, 1, 0, "Aysel"}, {"b", "OPEN", 0, 1, 0, "Aysel"}}),
             "Aysel"},
            {"three",
             boardTable("1", "S",
                        {{"a", "OPEN", 0, 1, 0, "Aysel"},
                         {"b", "OPEN", 0, 1, 0, "Murad"},
                         {"c", "OPEN", 0, 1, 0, ""},
                         {"d", "OPEN", 0, 1, 0, "Leyla"}}),
             "Aysel +2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(waiterLine(c.table), QString::fromUtf8(c.line));
    }
}

TEST_F(BoardRulesTest, SummaryCountsOccupiedTablesAndAnOverpaidOrderLowersTheUnpaidSum)
{
    // No occupied table gives no summary at all, rather than one full of zeros.
    EXPECT_FALSE(boardSummary({}).has_value());
    const std::optional<BoardSummary> summary =
            boardSummary({boardTable("1", "S", {{"a", "OPEN", 0, 10, 0}, {"b", "OPEN", 0, 5, 2}}),
                          boardTable("2", "S", {{"c", "SERVED", 0, 10, 14}})});
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->tables, 2);
    EXPECT_EQ(summary->orders, 3);
    // 10 is due on the first order and 3 on the second, and the third is overpaid by 4: 10 + 3 - 4
    // = 9.
    EXPECT_DOUBLE_EQ(summary->unpaid, 9.0);

    const std::optional<BoardSummary> below =
            boardSummary({boardTable("2", "S", {{"c", "SERVED", 0, 10, 14}})});
    ASSERT_TRUE(below.has_value());
    // The sum is not held at zero: a single order of 10 with 14 paid gives -4.
    EXPECT_DOUBLE_EQ(below->unpaid, -4.0);
}

// Two calls on the same orders: first with the table cards known, then without them. In the second
// call "gone" drops out too, because it names a table and nothing yet shows that the table has no
// card, so five chips remain.
TEST_F(BoardRulesTest, StripShowsOrdersThatAreNotDineInAndDineInOrdersAtNoTableCard)
{
    // The rows vary one thing at a time: type, order number, sales channel and table id. A table
    // id of nullptr or a single blank both count as no table.
    const QList<OrderEntity> open = {
            boardOrder({"dine", "OPEN", 5, 10, 0, nullptr, "DINE_IN", "7"}),
            boardOrder({"abcdefghij", "OPEN", 5, 12.5, 0, nullptr, "TAKEAWAY"}),
            boardOrder({"abc", "READY", 5, 3, 0, nullptr, "DELIVERY", nullptr, " Wolt "}),
            boardOrder({"x", "OPEN", 5, 4, 0, nullptr, "EXPRESS", "42", "  "}),
            boardOrder({"notable", "OPEN", 5, 6, 0, nullptr, "DINE_IN", "43", nullptr, nullptr}),
            boardOrder({"blank", "OPEN", 5, 7, 0, nullptr, "DINE_IN", "44", nullptr, " "}),
            // At a table the restaurant no longer lists: no card shows it.
            boardOrder({"gone", "SERVED", 5, 8, 0, nullptr, "DINE_IN", "45", nullptr, "t-deleted"}),
            boardOrder(
                    {"gonepaid", "PAID", 5, 9, 9, nullptr, "DINE_IN", "46", nullptr, "t-deleted"}),
    };
    // "dine" sits at its table's card.
    const QList<StripChip> chips =
            stripChips(open, QList<OccupiedTable>{boardTable("7", "S", {{"dine"}})});
    // Eight orders less two: "dine" has a card, and "gonepaid" is already paid. The card is
    // recognised by the order it holds, since the order's table id "t" differs from the card's
    // "t-7". The check is fatal because the loop below indexes the chips.
    ASSERT_EQ(chips.size(), 6);
    struct Expected
    {
        bool takeaway;
        const char *label;
        const char *reference;
        const char *total;
    };
    // Without an order number the reference is the start of the id in capitals, at most six
    // characters: "abcdefghij" gives "#ABCDEF" and "abc" gives "#ABC". A channel name is trimmed
    // and put before the type, and a blank one is dropped. The unfamiliar type EXPRESS is labelled
    // as a delivery, and dine-in orders carry the takeaway flag.
    const Expected expected[] = {
            {true, "Al Apar", "#ABCDEF", "12.50 ₼"}, {false, "Wolt · Çatdırılma", "#ABC", "3.00 ₼"},
            {false, "Çatdırılma", "#42", "4.00 ₼"},  {true, "Restoranda", "#43", "6.00 ₼"},
            {true, "Restoranda", "#44", "7.00 ₼"},   {true, "Restoranda", "#45", "8.00 ₼"}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chips[i].takeaway, expected[i].takeaway);
        EXPECT_EQ(chips[i].typeLabel, QString::fromUtf8(expected[i].label));
        EXPECT_EQ(chips[i].reference, QString::fromUtf8(expected[i].reference));
        EXPECT_EQ(chips[i].total, QString::fromUtf8(expected[i].total));
        // Each of these orders was opened 5 minutes, or 300 seconds, before the fixed moment, so
        // each chip shows 13:55.
        EXPECT_EQ(chips[i].openedAt, kBoardNow.addSecs(-300).toString(QStringLiteral("HH:mm")));
    }
    // Before the cards are known, an order with a table is not guessed to sit
    // at none: only those without a table join the strip.
    EXPECT_EQ(stripChips(open, std::nullopt).size(), 5);
    // The heading is raised by the rules of the language it is shown in.
    const std::pair<const char *, const char *> headings[] = {
            {"tr", "PAKET / TESLİMAT (3)"},
            {"az", "AL APAR / ÇATDIRILMA (3)"},
            {"ru", "С СОБОЙ / ДОСТАВКА (3)"},
            {"en", "TAKEAWAY / DELIVERY (3)"},
    };
    // The Turkish row is the telling one: its small "i" must become the dotted "İ" in "TESLİMAT",
    // where language-neutral capitals would give a plain "I".
    for (const auto &[language, heading] : headings) {
        translationsProvider().setLanguage(QLatin1String(language));
        EXPECT_EQ(stripHeading(3), QString::fromUtf8(heading)) << language;
    }
}

TEST_F(BoardRulesTest, FirstUnpaidOrderSkipsPaidAndVoidOrders)
{
    struct Case
    {
        const char *name;
        OccupiedTable table;
        const char *first;
    };
    // An order with part of its total paid, 3 of 10, still counts as unpaid. When nothing is left
    // to pay, the rule falls back to the table's first order, so a table with orders still gets an
    // answer.
    const Case cases[] = {
            {"older paid, newer unpaid",
             boardTable("1", "S", {{"old", "SERVED", 50, 10, 10}, {"new", "OPEN", 5, 10, 0}}),
             "new"},
            {"a void one is skipped",
             boardTable("1", "S", {{"void", "VOID", 50, 10, 0}, {"open", "OPEN", 5, 10, 3}}),
             "open"},
            {"all paid: the first",
             boardTable("1", "S", {{"a", "SERVED", 50, 10, 10}, {"b", "SERVED", 5, 3, 3}}), "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<OrderEntity> first = firstUnpaidOrder(c.table);
        // Fatal, because the next line reads the value.
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->id(), QString::fromUtf8(c.first));
    }
}

TEST_F(BoardRulesTest, StatusColoursFollowTheThemeAndUnknownWordsAreMuted)
{
    // The expected colours are taken from the theme, so a changed palette does not break this
    // table. The words are matched exactly: "open" in lower case, CANCELLED and an empty text all
    // get the muted colour.
    const std::pair<const char *, QColor> cases[] = {
            {"OPEN", AppTheme::color(Semantic::warning)},
            {"PREPARING", AppTheme::primaryDark()},
            {"READY", AppTheme::accent()},
            {"SERVED", AppTheme::primary()},
            {"PAID", AppTheme::accent()},
            {"VOID", AppTheme::color(Semantic::danger)},
            {"open", AppTheme::textMuted()},
            {"CANCELLED", AppTheme::textMuted()},
            {"", AppTheme::textMuted()},
    };
    for (const auto &[word, colour] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(orderStatusColor(QString::fromUtf8(word)), colour);
    }
    // These two are pinned to fixed values, as the table above would follow any change in the
    // theme without failing.
    EXPECT_EQ(AppTheme::color(Semantic::warning), QColor(QStringLiteral("#F59E0B")));
    EXPECT_EQ(AppTheme::color(Semantic::danger), QColor(QStringLiteral("#E94D6A")));
}

TEST_F(BoardRulesTest, QuantityBadgesAndMoney)
{
    // A whole quantity is shown without decimals, and a fraction keeps just the digits it needs.
    EXPECT_EQ(quantityBadge(2), QStringLiteral("2×"));
    EXPECT_EQ(quantityBadge(1.5), QStringLiteral("1.5×"));
    // Amounts have two decimals even when the last is zero, and a negative one keeps its minus
    // sign in front, as the unpaid sum of an overpaid table needs.
    EXPECT_EQ(moneyText(7.5), QStringLiteral("7.50 ₼"));
    EXPECT_EQ(moneyText(-4), QStringLiteral("-4.00 ₼"));
}

} // namespace
