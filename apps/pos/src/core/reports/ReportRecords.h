#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

// The server's report answers as immutable records, read by the rules every
// record shares (ReportJson): a whole number truncates a JSON number or parses
// a decimal integer text, else 0; a real number takes a JSON number or a
// number text, else 0; a date-time is an ISO-8601 text (with or without a
// zone) in local time, else none; a text field holding another kind of value
// refuses the whole answer (DataFormatError). Where two keys stand for one
// field, the second is read only when the first is absent or null. Amounts
// are manat, never rounded here.

namespace ReportJson {
qint64 wholeNumber(const QJsonValue &value);
double realNumber(const QJsonValue &value);
std::optional<QDateTime> dateTime(const QJsonValue &value);
// The text under `key`; none when absent or null; another kind throws.
std::optional<QString> text(const QJsonObject &json, const QString &key);
// The first key's value unless it is absent or null, else the second's.
QJsonValue either(const QJsonObject &json, const QString &first, const QString &second);
} // namespace ReportJson

struct DashboardSummary
{
    qint64 totalOrders = 0;
    qint64 paidOrders = 0;
    qint64 voidOrders = 0;
    qint64 openOrders = 0;
    double totalRevenue = 0;
    double avgTicket = 0;
    double totalDiscount = 0;
    double totalVat = 0;

    static DashboardSummary fromJson(const QJsonObject &json);
    friend bool operator==(const DashboardSummary &, const DashboardSummary &) = default;
};

struct TopProduct
{
    QString name;
    double quantity = 0;
    double revenue = 0;

    static TopProduct fromJson(const QJsonObject &json);
    friend bool operator==(const TopProduct &, const TopProduct &) = default;
};

struct PaymentBreakdown
{
    QString method;
    qint64 count = 0;
    double amount = 0;

    static PaymentBreakdown fromJson(const QJsonObject &json);
    friend bool operator==(const PaymentBreakdown &, const PaymentBreakdown &) = default;
};

struct StaffPerformance
{
    QString id;
    QString name;
    qint64 ordersCount = 0;
    double totalRevenue = 0;
    double avgTicket = 0;
    qint64 activeMinutes = 0;
    bool currentlyOnline = false;
    std::optional<QDateTime> firstLoginAt;
    std::optional<QDateTime> lastLogoutAt;

    static StaffPerformance fromJson(const QJsonObject &json);
    friend bool operator==(const StaffPerformance &, const StaffPerformance &) = default;
};

struct SalesTypeBreakdown
{
    QString type;
    std::optional<QString> channel;
    qint64 count = 0;
    double amount = 0;

    // The channel when there is one, else the order type's name.
    QString label() const;
    static SalesTypeBreakdown fromJson(const QJsonObject &json);
    friend bool operator==(const SalesTypeBreakdown &, const SalesTypeBreakdown &) = default;
};

struct ZReport
{
    QString date; // the server's text of the day, unchanged
    QDateTime generatedAt;
    DashboardSummary summary;
    QList<PaymentBreakdown> paymentBreakdown;
    QList<SalesTypeBreakdown> orderTypes;

    // `readAt` stands in for a missing or unreadable "generatedAt".
    static ZReport fromJson(const QJsonObject &json, const QDateTime &readAt);
};

// The profit of a period: the server's revenue against the costs of the
// paid orders this terminal holds.
struct ProfitSummary
{
    double revenue = 0;
    double costOfGoods = 0;
    double grossProfit = 0;
    double marginPercent = 0;
    qint64 productsWithoutCost = 0;

    static ProfitSummary of(double revenue, double costOfGoods, qint64 productsWithoutCost);
    friend bool operator==(const ProfitSummary &, const ProfitSummary &) = default;
};

} // namespace velmora::pos
