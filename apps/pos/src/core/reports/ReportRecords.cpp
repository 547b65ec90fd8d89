/*
 * Reads the server's JSON into the report records. The readers in ReportJson set how strict this
 * is: a number that cannot be read becomes 0 and a date becomes none, but a text field of another
 * kind throws DataFormatError. The fromJson functions are built from these readers, and
 * ZReport::fromJson reuses the summary, payment and sales type ones for its nested parts. Some
 * fields are accepted under two names, with the first one preferred.
 */
#include "core/reports/ReportRecords.h"

#include "platform/api/ApiException.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace velmora::platform;

namespace velmora::pos {

namespace ReportJson {

// Accepts a number or a text of digits. 12.9 gives 12 and -12.9 gives -12, while the text "12"
// gives 12 but "12.9" gives 0, since the text must be a whole number.
qint64 wholeNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = std::trunc(value.toDouble());
        // Beyond what a whole number holds reads as nothing, like any other
        // value that is no count.
        if (!std::isfinite(number) || std::abs(number) > 9.0e15)
            return 0;
        return static_cast<qint64>(number);
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? parsed : 0;
    }
    return 0;
}

// Text is read with "." as the decimal sign, so "12.5" gives 12.5 and "12,5" gives 0.
double realNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        // Qt also parses "nan" and "inf" as numbers; the finite check keeps them out of the
        // totals.
        return ok && std::isfinite(parsed) ? parsed : 0.0;
    }
    return 0.0;
}

std::optional<QDateTime> dateTime(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    // Qt reads milliseconds only: finer fractions are cut to three digits.
    static const QRegularExpression fraction(QStringLiteral("(\\.\\d{3})\\d+"));
    QString text = value.toString().trimmed();
    // Only the digits after the third are dropped, without rounding: ".123987Z" becomes ".123Z". A
    // fraction of three digits or fewer does not match and stays.
    text.replace(fraction, QStringLiteral("\\1"));
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Text without an offset is already read as local time; one with "Z" or an offset is
    // converted, so callers get local times only.
    return parsed.timeSpec() == Qt::LocalTime ? parsed : parsed.toLocalTime();
}

// Missing and null both mean none, and an empty text is still a value. Numbers, booleans, lists
// and objects throw.
std::optional<QString> text(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw DataFormatError(QStringLiteral("report: \"%1\" is not text").arg(key).toStdString());
    return value.toString();
}

// The second key is used only when the first is missing or null. A first value of 0 wins, and so
// does an unreadable one, which the number readers then turn into 0.
QJsonValue either(const QJsonObject &json, const QString &first, const QString &second)
{
    const QJsonValue value = json.value(first);
    return value.isUndefined() || value.isNull() ? json.value(second) : value;
}

} // namespace ReportJson

namespace {

using namespace ReportJson;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The text of one of two keys, by the same precedence as the numbers.
std::optional<QString> eitherText(const QJsonObject &json, const char *first, const char *second)
{
    // Both keys are read before one is chosen, so a second value of the wrong kind throws even
    // when the first is fine.
    const std::optional<QString> value = text(json, key(first));
    const std::optional<QString> other = text(json, key(second));
    return value ? value : other;
}

} // namespace

// No field is required: an empty object gives a summary of zeros, which ZReport::fromJson relies
// on when its summary is missing.
DashboardSummary DashboardSummary::fromJson(const QJsonObject &json)
{
    DashboardSummary s;
    s.totalOrders = wholeNumber(json.value(key("totalOrders")));
    s.paidOrders = wholeNumber(json.value(key("paidOrders")));
    s.voidOrders = wholeNumber(json.value(key("voidOrders")));
    s.openOrders = wholeNumber(json.value(key("openOrders")));
    s.totalRevenue = realNumber(either(json, key("totalRevenue"), key("total")));
    s.avgTicket = realNumber(json.value(key("avgTicket")));
    s.totalDiscount = realNumber(either(json, key("totalDiscount"), key("discounts")));
    s.totalVat = realNumber(either(json, key("totalVat"), key("vat")));
    return s;
}

TopProduct TopProduct::fromJson(const QJsonObject &json)
{
    // Checked for its kind only.
    eitherText(json, "productId", "id");
    TopProduct p;
    p.name = eitherText(json, "name", "productName").value_or(QString());
    p.quantity = realNumber(either(json, key("quantity"), key("qty")));
    p.revenue = realNumber(either(json, key("revenue"), key("total")));
    return p;
}

PaymentBreakdown PaymentBreakdown::fromJson(const QJsonObject &json)
{
    PaymentBreakdown p;
    p.method = text(json, key("method")).value_or(QStringLiteral("UNKNOWN"));
    p.count = wholeNumber(json.value(key("count")));
    p.amount = realNumber(either(json, key("amount"), key("total")));
    return p;
}

StaffPerformance StaffPerformance::fromJson(const QJsonObject &json)
{
    text(json, key("role")); // checked for its kind only
    StaffPerformance s;
    s.id = text(json, key("id")).value_or(QString());
    const std::optional<QString> fullName = text(json, key("fullName"));
    const std::optional<QString> email = text(json, key("email"));
    // A missing or blank full name falls back to the email, and a missing email to a dash. The
    // name is tested trimmed but stored as it came.
    if (fullName && !fullName->trimmed().isEmpty())
        s.name = *fullName;
    else
        s.name = email.value_or(QStringLiteral("—"));
    s.ordersCount = wholeNumber(json.value(key("ordersCount")));
    s.totalRevenue = realNumber(json.value(key("totalRevenue")));
    s.avgTicket = realNumber(json.value(key("avgTicket")));
    s.activeMinutes = wholeNumber(json.value(key("activeMinutes")));
    // Only a JSON true counts; 1, "true" and a missing key all read as offline.
    s.currentlyOnline = json.value(key("currentlyOnline")) == QJsonValue(true);
    s.firstLoginAt = dateTime(json.value(key("firstLoginAt")));
    s.lastLogoutAt = dateTime(json.value(key("lastLogoutAt")));
    return s;
}

// A channel name goes before the type's own wording, and a type not listed here is shown as the
// server sent it.
QString SalesTypeBreakdown::label() const
{
    if (channel)
        return *channel;
    if (type == QLatin1String("DINE_IN"))
        return QStringLiteral("Restoranda");
    if (type == QLatin1String("TAKEAWAY"))
        return QStringLiteral("Al apar");
    if (type == QLatin1String("DELIVERY"))
        return QStringLiteral("Çatdırılma");
    if (type == QLatin1String("EXPRESS"))
        return QStringLiteral("Ekspres");
    return type;
}

SalesTypeBreakdown SalesTypeBreakdown::fromJson(const QJsonObject &json)
{
    SalesTypeBreakdown s;
    s.type = text(json, key("type")).value_or(QStringLiteral("UNKNOWN"));
    const std::optional<QString> channel = text(json, key("channel"));
    // A blank channel is left unset, because label() would otherwise return it as an empty name.
    if (channel && !channel->trimmed().isEmpty())
        s.channel = channel->trimmed();
    s.count = wholeNumber(json.value(key("count")));
    s.amount = realNumber(either(json, key("amount"), key("total")));
    return s;
}

ZReport ZReport::fromJson(const QJsonObject &json, const QDateTime &readAt)
{
    ZReport z;
    z.date = text(json, key("date")).value_or(QString());
    // A missing or unreadable time is replaced by the moment of reading, so this field is filled
    // either way.
    z.generatedAt = dateTime(json.value(key("generatedAt"))).value_or(readAt);
    const QJsonValue summary = json.value(key("summary"));
    // Missing and null are allowed and read as an empty object; any other kind is refused, as
    // toObject would silently turn it into zeros.
    if (!summary.isUndefined() && !summary.isNull() && !summary.isObject())
        throw DataFormatError("report: \"summary\" is not an object");
    z.summary = DashboardSummary::fromJson(summary.toObject());
    const QJsonValue payments = json.value(key("paymentBreakdown"));
    if (!payments.isUndefined() && !payments.isNull() && !payments.isArray())
        throw DataFormatError("report: \"paymentBreakdown\" is not a list");
    for (const QJsonValue &item : payments.toArray()) {
        // One bad payment rejects the whole report, since skipping it would leave a list that
        // looks complete with an amount missing.
        if (!item.isObject())
            throw DataFormatError("report: a payment is not an object");
        z.paymentBreakdown.append(PaymentBreakdown::fromJson(item.toObject()));
    }
    const QJsonValue types = json.value(key("orderTypes"));
    if (!types.isUndefined() && !types.isNull() && !types.isArray())
        throw DataFormatError("report: \"orderTypes\" is not a list");
    // Order types are treated more loosely than payments: an entry that is not an object is passed
    // over. An object with a wrongly typed text field still throws.
    for (const QJsonValue &item : types.toArray())
        if (item.isObject())
            z.orderTypes.append(SalesTypeBreakdown::fromJson(item.toObject()));
    return z;
}

ProfitSummary ProfitSummary::of(double revenue, double costOfGoods, qint64 productsWithoutCost)
{
    ProfitSummary p;
    p.revenue = revenue;
    p.costOfGoods = costOfGoods;
    p.grossProfit = revenue - costOfGoods;
    // Revenue 200 with costs of 150 gives a profit of 50 and a margin of 25 percent. At zero or
    // negative revenue the margin is set to 0 to avoid a meaningless division, while the gross
    // profit still shows the loss.
    p.marginPercent = revenue > 0 ? (revenue - costOfGoods) / revenue * 100.0 : 0.0;
    p.productsWithoutCost = productsWithoutCost;
    return p;
}

} // namespace velmora::pos
