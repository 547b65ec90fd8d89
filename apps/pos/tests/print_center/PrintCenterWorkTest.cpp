// The print centre's rules over plain values: which tab the route opens, the
// printers the tools offer, the duplicate prints, the day report's figures and
// the raster test page.
#include "TaskWait.h"

#include "features/printcenter/PrintCenterWork.h"
#include "features/printcenter/PrintEventsTab.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// Pins the tab range to 0 through 6: tab=9 comes down to 6 and tab=-2 comes up to 0. An empty
// query and the unreadable tab=x both open tab 0 rather than failing.
TEST(PrintCenterWorkTest, TheTabQueryOpensAClampedTab)
{
    const QList<QPair<QString, int>> cases{{"", 0},      {"tab=9", 6}, {"tab=-2", 0},
                                           {"tab=x", 0}, {"tab=4", 4}, {"tab=6", 6}};
    for (const auto &[query, tab] : cases) {
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(PrintCenterWork::tabOf(QUrlQuery(query)), tab);
    }
}

TEST(PrintCenterWorkTest, NamedTargetsKeepTheFirstNameOfEachPrinter)
{
    PrintRoutingConfig routing;
    // No case below gives "bar" a printer of its own, so "Bar" must not appear in any expected
    // list.
    routing.stations = {{"grill", "Qril"}, {"bar", "Bar"}, {"cold", "Soyuq"}};
    struct Case
    {
        const char *name;
        HardwareConfig config;
        QList<PrintCenterWork::NamedTarget> expected;
    };
    HardwareConfig mainOnly;
    mainOnly.printerMode = PrinterMode::network;
    mainOnly.printerTarget = "10.0.0.5";
    HardwareConfig stations = mainOnly;
    stations.kitchenPrinterTarget = " network:10.0.0.6 ";
    // Grill and cold share one printer, so only "Qril" survives and "Soyuq" is dropped.
    stations.stationPrinters = {{"grill", "network:10.0.0.7"}, {"cold", "network:10.0.0.7"}};
    HardwareConfig none;
    none.printerMode = PrinterMode::bridge;
    // A target of nothing but spaces counts as not set, so this configuration gives an empty list.
    none.printerTarget = "  ";
    const QList<Case> cases{
            {"nothing set up", none, {}},
            {"only the main printer: the kitchen falls back to it and is dropped",
             mainOnly,
             {{"Kassa", "network:10.0.0.5:9100"}}},
            {"two stations on one printer give one entry, the first station's",
             stations,
             {{"Kassa", "network:10.0.0.5:9100"},
              {"Mətbəx (əsas)", "network:10.0.0.6"},
              {"Qril", "network:10.0.0.7"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrintCenterWork::namedTargets(c.config, routing), c.expected);
    }
}

QJsonObject event(const char *orderId, const char *station, const char *docType)
{
    QJsonObject out{{"station", station}, {"docType", docType}, {"trigger", "LOCAL_SEND"}};
    // A null orderId leaves the key out of the object altogether instead of storing an empty text.
    if (orderId)
        out.insert("orderId", orderId);
    return out;
}

TEST(PrintCenterWorkTest, DuplicatesAreOneOrderOneStationOneKindOfDocument)
{
    struct Case
    {
        const char *name;
        QList<QJsonObject> events;
        // Counts distinct keys seen more than once, not events: in the last case o1 prints three
        // times and o2 twice, which gives 2 here although five events are flagged.
        int repeatedKeys;
        QList<bool> duplicate;
    };
    const QList<Case> cases{
            {"two tickets of one order at one station, from two terminals",
             {event("o1", "Bar", "KOT"), event("o1", "Bar", "KOT")},
             1,
             {true, true}},
            {"one order at two stations",
             {event("o1", "Bar", "KOT"), event("o1", "Qril", "KOT")},
             0,
             {false, false}},
            {"a receipt and a ticket at one station",
             {event("o1", "Bar", "RECEIPT"), event("o1", "Bar", "KOT")},
             0,
             {false, false}},
            {"events without an order never count",
             {event(nullptr, "Bar", "KOT"), event(nullptr, "Bar", "KOT")},
             0,
             {false, false}},
            {"three prints of one and two of another",
             {event("o1", "Bar", "KOT"), event("o2", "Bar", "KOT"), event("o1", "Bar", "KOT"),
              event("o2", "Bar", "KOT"), event("o1", "Bar", "KOT"), event("o3", "Bar", "KOT")},
             2,
             {true, true, true, true, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QHash<QString, int> counts = PrintEventsTab::_dupCounts(c.events);
        // Iterating a QHash yields its values, so n is the number of events under one key.
        EXPECT_EQ(std::count_if(counts.cbegin(), counts.cend(), [](int n) { return n > 1; }),
                  c.repeatedKeys);
        QList<bool> duplicate;
        for (const QJsonObject &e : c.events) {
            const std::optional<QString> key = PrintCenterWork::dupKeyOf(e);
            // An event without an order has no key; the check comes first so that the empty
            // optional is never dereferenced.
            duplicate << (key && counts.value(*key) > 1);
        }
        EXPECT_EQ(duplicate, c.duplicate);
    }
}

TEST(PrintCenterWorkTest, AnswersOfOtherShapesGiveNoEvents)
{
    // The 7 in the middle is not an object and must be skipped, leaving two events out of three
    // elements.
    const QJsonArray list{QJsonObject{{"station", "Bar"}}, 7, QJsonObject{{"station", "Qril"}}};
    EXPECT_EQ(PrintCenterWork::printEventsOf(list).size(), 2);
    EXPECT_EQ(PrintCenterWork::printEventsOf(QJsonObject{{"data", list}}).size(), 2);
    EXPECT_TRUE(PrintCenterWork::printEventsOf(QJsonObject{{"items", list}}).isEmpty());
    EXPECT_TRUE(PrintCenterWork::printEventsOf(QJsonValue("x")).isEmpty());
}

TEST(PrintCenterWorkTest, TheDayStartsAtLocalMidnightWrittenInUtc)
{
    // The time zone belongs to the whole process, so it is put back at the end. The checks in
    // between are EXPECT, which do not leave the test early and so cannot skip that step.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", "Asia/Baku");
    // The C library picks up a changed TZ through tzset, hence a call after the change and another
    // after the restore.
    tzset();
    // Baku is four hours ahead of UTC, so 00:30 on the 13th is still 20:30 on the 12th in UTC.
    // Taking the day from the UTC date would start a day too early.
    const QDateTime morning(QDate(2026, 3, 13), QTime(0, 30), Qt::LocalTime);
    EXPECT_EQ(PrintCenterWork::dayStartUtc(morning), QStringLiteral("2026-03-12T20:00:00.000Z"));
    const QDateTime evening(QDate(2026, 3, 13), QTime(23, 59), Qt::LocalTime);
    EXPECT_EQ(PrintCenterWork::dayStartUtc(evening), QStringLiteral("2026-03-12T20:00:00.000Z"));
    // qgetenv returns an empty array for an unset variable, so that case is restored by removing
    // TZ, not by setting it to an empty text.
    if (before.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
}

QStringList values(const QList<DayReportRow> &rows)
{
    QStringList out;
    for (const DayReportRow &row : rows)
        out << row.second;
    return out;
}

TEST(PrintCenterWorkTest, ReportFiguresAreReadFromNumbersAndTheirTexts)
{
    const auto answer = [](const char *json) {
        return QJsonDocument::fromJson(QByteArray(json)).object();
    };
    struct Case
    {
        const char *name;
        QJsonObject answer;
        QStringList values; // paid orders, sales, average, cash, card, discount, voids, void sum,
                            // expenses, profit
    };
    // Amounts are rounded to two decimals (28.1666 becomes 28.17) but counts are cut, so 12.7
    // voids show as 12. Unreadable or absent figures become zero; the average is not worked out
    // from sales and orders when averageCheck is missing.
    const QList<Case> cases{
            {"numbers in a data wrapper",
             answer(R"({"data":{"counts":{"paidOrders":3,"voidOrders":1},"metrics":{"sales":84.5,
                "averageCheck":28.1666,"cashPaid":60,"cardPaid":24.5,"discountTotal":2,
                "refundsTotal":5,"expensesTotal":0,"grossProfit":79.5}}})"),
             {"3", "84.50 AZN", "28.17 AZN", "60.00 AZN", "24.50 AZN", "2.00 AZN", "1", "5.00 AZN",
              "0.00 AZN", "79.50 AZN"}},
            {"texts of digits, without a wrapper, a count of 12.7",
             answer(R"({"counts":{"paidOrders":"7","voidOrders":12.7},"metrics":{"sales":"12.5",
                "cashPaid":"x"}})"),
             {"7", "12.50 AZN", "0.00 AZN", "0.00 AZN", "0.00 AZN", "0.00 AZN", "12", "0.00 AZN",
              "0.00 AZN", "0.00 AZN"}},
            {"no metrics at all",
             answer(R"({"data":{"counts":{"paidOrders":2}}})"),
             {"2", "0.00 AZN", "0.00 AZN", "0.00 AZN", "0.00 AZN", "0.00 AZN", "0", "0.00 AZN",
              "0.00 AZN", "0.00 AZN"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<DayReportRow> rows = PrintCenterWork::dayReportRows(c.answer);
        // Ten figures and three blank separators. This is an ASSERT because the fixed indexes
        // below need all the rows.
        ASSERT_EQ(rows.size(), 13);
        QStringList shown = values(rows);
        // Goes from the highest index down, so that removing one row does not shift the blanks
        // still to be removed.
        for (int blank : {11, 6, 3}) {
            EXPECT_EQ(rows.at(blank), DayReportRow()) << "a blank line";
            shown.removeAt(blank);
        }
        EXPECT_EQ(shown, c.values);
    }
    EXPECT_EQ(PrintCenterWork::dayReportRows(QJsonArray{}).size(), 13) << "not an object: zeros";
    // An absent section reads as zeros, but a section that is present with the wrong type must
    // throw, so that a malformed answer is not reported as a day without sales.
    for (const char *broken :
         {R"({"data":{"metrics":[1,2]}})", R"({"counts":"3"})", R"({"data":[{"metrics":{}}]})"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(PrintCenterWork::dayReportRows(answer(broken)), std::runtime_error);
    }
}

// Width in dots of the GS v 0 picture in the bytes.
int pictureWidth(const QByteArray &bytes)
{
    // After the three command bytes comes a mode byte, then the width in bytes, low byte first, at
    // offsets 4 and 5.
    const qsizetype at = bytes.indexOf(QByteArray("\x1d\x76\x30", 3));
    if (at < 0 || at + 5 >= bytes.size())
        return -1;
    // For 384 dots the width bytes are 48 and 0, giving 8 * 48. The quint8 casts keep bytes of 128
    // and above from turning negative where char is signed.
    return 8 * (quint8(bytes.at(at + 4)) + 256 * quint8(bytes.at(at + 5)));
}

TEST(PrintCenterWorkTest, TheRasterTestPageIsAsWideAsItsPaper)
{
    for (const auto &[paper, dots] : QList<QPair<int, int>>{{58, 384}, {80, 576}}) {
        SCOPED_TRACE(paper);
        const QByteArray bytes = waitOrThrow(PrintCenterWork::rasterTestBytes(paper));
        // ESC @ resets the printer, so the page does not inherit settings from an earlier job.
        EXPECT_TRUE(bytes.startsWith("\x1b@"));
        EXPECT_EQ(pictureWidth(bytes), dots);
    }
    EXPECT_EQ(PrintCenterWork::rasterTestLines().size(), 14);
}

} // namespace
