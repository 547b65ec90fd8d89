// The report records read from the server's answers: the shared reading
// rules, two-key precedence, and the answers of a wrong kind that refuse the
// whole record.
#include "platform/api/ApiException.h"
#include "core/auth/AuthState.h"
#include "core/reports/ReportRecords.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Text that does not parse, or is no object, gives an empty object and no error. A slip in a
// literal would therefore be read as "{}", which matters in the cases that expect defaults.
QJsonObject objectOf(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Each value goes through both readers, because they differ on the same input: the text "12.5" is
// 12.5 as a real number but 0 as a whole one.
TEST(ReportRecords, NumbersAndTimesReadByTheSharedRules)
{
    struct Case
    {
        const char *json;
        qint64 whole;
        double real;
    };
    // Whole numbers drop the fraction towards zero, so 3.9 gives 3 and -3.9 gives -3. A number too
    // large for qint64, such as 1e300, gives 0. Values that are neither a number nor numeric text,
    // like true, null, a list or a missing key, give 0 from both readers.
    const QList<Case> cases{
            {R"({"v":3.9})", 3, 3.9},  {R"({"v":-3.9})", -3, -3.9},
            {R"({"v":"12"})", 12, 12}, {R"({"v":"12.5"})", 0, 12.5},
            {R"({"v":"abc"})", 0, 0},  {R"({"v":true})", 0, 0},
            {R"({"v":null})", 0, 0},   {R"({})", 0, 0},
            {R"({"v":[1]})", 0, 0},    {R"({"v":1e300})", 0, 1e300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonValue v = objectOf(c.json).value(QStringLiteral("v"));
        EXPECT_EQ(ReportJson::wholeNumber(v), c.whole);
        EXPECT_DOUBLE_EQ(ReportJson::realNumber(v), c.real);
    }

    const auto at = [](const char *text) { return ReportJson::dateTime(QJsonValue(text)); };
    EXPECT_EQ(at("2024-03-05T09:00:00"), QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    // QTime holds milliseconds, so the server's microseconds are cut: .250481 becomes 250.
    EXPECT_EQ(at("2024-03-05T14:07:31.250481"),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31, 250)));
    EXPECT_EQ(at("2024-03-05T09:00:00Z"),
              QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC).toLocalTime());
    // Checked apart from the moment itself, because QDateTime compares instants: a result still in
    // UTC would equal the expected one above and yet show the wrong hour on screen.
    EXPECT_EQ(at("2024-03-05T09:00:00Z")->timeSpec(), Qt::LocalTime);
    // A time that cannot be read gives no value at all, not an invalid QDateTime, so callers test
    // for presence.
    EXPECT_FALSE(at(""));
    EXPECT_FALSE(at("yesterday"));
    EXPECT_FALSE(ReportJson::dateTime(QJsonValue(5)));
}

TEST(ReportRecords, TheSecondKeyOnlyWhenTheFirstIsAbsentOrNull)
{
    // Zero is an answer: the second key must not replace it, or a day without sales would show 50.
    EXPECT_EQ(DashboardSummary::fromJson(objectOf(R"({"totalRevenue":0,"total":50})")).totalRevenue,
              0);
    EXPECT_EQ(DashboardSummary::fromJson(objectOf(R"({"total":50})")).totalRevenue, 50);
    EXPECT_EQ(DashboardSummary::fromJson(objectOf(R"({"totalRevenue":null,"total":50})"))
                      .totalRevenue,
              50);
    // "discounts" and "vat" are second keys here, with their first keys absent. The counts follow
    // the whole number rule, "7" to 7 and 5.9 to 5.
    const DashboardSummary s = DashboardSummary::fromJson(
            objectOf(R"({"totalOrders":"7","paidOrders":5.9,"discounts":"1.5","vat":2})"));
    EXPECT_EQ(s.totalOrders, 7);
    EXPECT_EQ(s.paidOrders, 5);
    EXPECT_EQ(s.totalDiscount, 1.5);
    EXPECT_EQ(s.totalVat, 2);

    // All three fields come from second keys. The quantity is read as a real number, since 0.5
    // would become 0 as a whole one.
    const TopProduct p =
            TopProduct::fromJson(objectOf(R"({"productName":"Çay","qty":0.5,"total":"3"})"));
    EXPECT_EQ(p.name, QStringLiteral("Çay"));
    EXPECT_EQ(p.quantity, 0.5);
    EXPECT_EQ(p.revenue, 3);
    EXPECT_EQ(TopProduct::fromJson(objectOf("{}")).name, QString());

    const PaymentBreakdown pay =
            PaymentBreakdown::fromJson(objectOf(R"({"count":"2","amount":"12.5"})"));
    // A missing method gets a visible "UNKNOWN", while a missing product name above stays an empty
    // string.
    EXPECT_EQ(pay.method, QStringLiteral("UNKNOWN"));
    EXPECT_EQ(pay.count, 2);
    EXPECT_EQ(pay.amount, 12.5);
}

// The name is the full name if it holds more than spaces, then the email, then a dash. A full name
// that is used keeps its outer spaces.
TEST(ReportRecords, StaffNamesOnlineFlagAndTimes)
{
    struct Case
    {
        const char *json;
        const char *name;
        bool online;
    };
    // Only a JSON true puts someone online; the text "true" and the number 1 both count as
    // offline.
    const QList<Case> cases{
            {R"({"fullName":"  Aysel ","email":"a@x"})", "  Aysel ", false},
            {R"({"fullName":"   ","email":"a@x","currentlyOnline":true})", "a@x", true},
            {R"({"fullName":null,"currentlyOnline":"true"})", "—", false},
            {R"({"currentlyOnline":1})", "—", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const StaffPerformance s = StaffPerformance::fromJson(objectOf(c.json));
        EXPECT_EQ(s.name, QString::fromUtf8(c.name));
        EXPECT_EQ(s.currentlyOnline, c.online);
    }
    const StaffPerformance s = StaffPerformance::fromJson(objectOf(
            R"({"id":"u1","ordersCount":3.9,"activeMinutes":"135","firstLoginAt":"2024-03-05T09:00:00","lastLogoutAt":"nope"})"));
    EXPECT_EQ(s.ordersCount, 3);
    EXPECT_EQ(s.activeMinutes, 135);
    EXPECT_EQ(s.firstLoginAt, QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    // An unreadable time costs just that field and the record is kept, unlike a text field of the
    // wrong kind.
    EXPECT_FALSE(s.lastLogoutAt);
}

// Text fields are strict where numbers are lenient: a number, list or object in place of text
// throws DataFormatError instead of falling back to a default.
TEST(ReportRecords, AFieldOfTheWrongKindRefusesTheRecord)
{
    const QList<const char *> staff{R"({"fullName":5})", R"({"email":[]})", R"({"id":1})",
                                    R"({"role":{}})"};
    for (const char *json : staff) {
        SCOPED_TRACE(json);
        EXPECT_THROW(StaffPerformance::fromJson(objectOf(json)), DataFormatError);
    }
    EXPECT_THROW(TopProduct::fromJson(objectOf(R"({"productId":7})")), DataFormatError);
    EXPECT_THROW(TopProduct::fromJson(objectOf(R"({"name":7})")), DataFormatError);
    EXPECT_THROW(PaymentBreakdown::fromJson(objectOf(R"({"method":1})")), DataFormatError);
    EXPECT_THROW(SalesTypeBreakdown::fromJson(objectOf(R"({"channel":1})")), DataFormatError);

    const QDateTime readAt(QDate(2024, 3, 5), QTime(23, 40));
    // The nested parts are held to their kind as well: the summary must be an object and both
    // breakdowns lists. A payment row that is no object, as in [1], refuses the whole report.
    const QList<const char *> zs{R"({"summary":[]})", R"({"paymentBreakdown":{}})",
                                 R"({"paymentBreakdown":[1]})", R"({"orderTypes":"x"})",
                                 R"({"date":20240305})"};
    for (const char *json : zs) {
        SCOPED_TRACE(json);
        EXPECT_THROW(ZReport::fromJson(objectOf(json), readAt), DataFormatError);
    }
}

TEST(ReportRecords, ZReportDefaultsAndSalesTypeLabels)
{
    const QDateTime readAt(QDate(2024, 3, 5), QTime(23, 40));
    // The order types are more lenient than the payments: the bare 1 is skipped and the other two
    // rows are read, hence a size of 2. The missing time of creation is filled with the time of
    // reading, the missing date stays empty.
    const ZReport z = ZReport::fromJson(
            objectOf(
                    R"({"orderTypes":[1,{"type":"DINE_IN","amount":30},{"type":"X","channel":"  Wolt ","total":10}]})"),
            readAt);
    EXPECT_EQ(z.date, QString());
    EXPECT_EQ(z.generatedAt, readAt);
    EXPECT_EQ(z.summary, DashboardSummary{});
    ASSERT_EQ(z.orderTypes.size(), 2);
    // The channel is trimmed, and the amount comes from "total" because this row has no "amount".
    EXPECT_EQ(z.orderTypes[1].channel, QStringLiteral("Wolt"));
    EXPECT_EQ(z.orderTypes[1].amount, 10);

    struct Case
    {
        const char *json;
        const char *label;
    };
    // A channel with text in it wins over the type; a blank one is ignored. Known types are
    // matched in exact capitals, so "dine_in" is shown as it came, and a missing type reads
    // "UNKNOWN".
    const QList<Case> labels{
            {R"({"type":"DINE_IN"})", "Restoranda"},
            {R"({"type":"TAKEAWAY"})", "Al apar"},
            {R"({"type":"DELIVERY"})", "Çatdırılma"},
            {R"({"type":"EXPRESS"})", "Ekspres"},
            {R"({"type":"dine_in"})", "dine_in"},
            {R"({})", "UNKNOWN"},
            {R"({"type":"DINE_IN","channel":"   "})", "Restoranda"},
            {R"({"type":"DINE_IN","channel":"Bolt"})", "Bolt"},
    };
    for (const Case &c : labels) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(SalesTypeBreakdown::fromJson(objectOf(c.json)).label(),
                  QString::fromUtf8(c.label));
    }
}

TEST(ReportRecords, ProfitMarginOnlyOverAPositiveRevenue)
{
    // The gross profit is 200 - 50 = 150 and the margin 150 / 200 = 75 percent. Without revenue
    // there is nothing to divide by, so the margin is 0 while the loss of 50 is still reported.
    EXPECT_EQ(ProfitSummary::of(200, 50, 1), (ProfitSummary{200, 50, 150, 75, 1}));
    EXPECT_EQ(ProfitSummary::of(0, 50, 0), (ProfitSummary{0, 50, -50, 0, 0}));
    // Dividing here would give -15 / -10, a margin of 150 percent on a loss, so a negative revenue
    // gets 0 as well.
    EXPECT_EQ(ProfitSummary::of(-10, 5, 0).marginPercent, 0);
}

} // namespace

namespace {

// Profit and risky operations are the owner roles', whatever the case the
// server writes the role in.
TEST(ReportRoles, OnlyTheOwnerRolesSeeProfit)
{
    // Case is ignored but spaces are not: " OWNER" is refused. A state without a role sees no
    // profit either.
    const QList<std::pair<std::optional<QString>, bool>> roles{
            {QStringLiteral("owner"), true},
            {QStringLiteral("ADMIN"), true},
            {QStringLiteral("super_admin"), true},
            {QStringLiteral("MANAGER"), false},
            {QStringLiteral("CASHIER"), false},
            {QStringLiteral(" OWNER"), false},
            {std::nullopt, false},
    };
    for (const auto &[role, sees] : roles) {
        AuthState state;
        state.role = role;
        EXPECT_EQ(state.seesProfit(), sees)
                << role.value_or(QStringLiteral("(none)")).toStdString();
    }
}

} // namespace
