/*
 * Turns one JSON object of the back end into an EkassaReceiptEntry. The text helpers check a
 * member's type and give up through one throwing function, so fromJson reads straight down without
 * handling errors itself. It is lenient in two places: an amount or a submission time that makes
 * no sense leaves a default, while a wrong type elsewhere or a bad creation time ends the whole
 * read.
 */
#include "core/integrations/ekassa/EkassaReceiptEntry.h"

#include "platform/api/ApiException.h"
#include "platform/utils/JsonText.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Never returns, so a caller may go on after its check as if the value had passed.
[[noreturn]] void unreadable(const char *member, const char *rule)
{
    throw DataFormatError(std::string("fiscal receipt: \"") + member + "\" " + rule);
}

QString requiredText(const QJsonObject &json, const char *member)
{
    const QJsonValue value = json.value(QLatin1String(member));
    if (!value.isString())
        unreadable(member, "must be a text");
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject &json, const char *member)
{
    const QJsonValue value = json.value(QLatin1String(member));
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString())
        unreadable(member, "must be a text or absent");
    return value.toString();
}

// An ISO 8601 date-time in local time: one with a zone is converted, one
// without is taken as local time.
std::optional<QDateTime> parseDate(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

// A number cut to a whole one; numbers beyond the range of int stop at its ends.
int truncated(double value)
{
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // The clamp must come before the cast, since converting a double outside the range of int is
    // undefined. 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647.
    return static_cast<int>(std::trunc(std::clamp(value, lowest, highest)));
}

} // namespace

EkassaReceiptEntry EkassaReceiptEntry::fromJson(const QJsonObject &json)
{
    EkassaReceiptEntry entry;
    entry.id = requiredText(json, "id");
    // Checked but not kept: a record without these two texts is rejected, though the entry has no
    // field for them.
    requiredText(json, "tenantId");
    requiredText(json, "orderId");
    entry.status = requiredText(json, "status");
    const QString created = requiredText(json, "createdAt");

    entry.adapter = optionalText(json, "adapter").value_or(QStringLiteral("mock"));
    entry.fiscalId = optionalText(json, "fiscalId");
    // Read for its type check alone; the value is dropped.
    optionalText(json, "qrPayload");
    entry.qrUrl = optionalText(json, "qrUrl");
    entry.taxpayerId = optionalText(json, "taxpayerId");
    entry.errorMessage = optionalText(json, "errorMessage");

    const QJsonValue retries = json.value(QLatin1String("retryCount"));
    if (!isAbsent(retries)) {
        if (!retries.isDouble())
            unreadable("retryCount", "must be a number or absent");
        entry.retryCount = truncated(retries.toDouble());
    }

    const QJsonValue order = json.value(QLatin1String("order"));
    if (!isAbsent(order)) {
        if (!order.isObject())
            unreadable("order", "must be an object or absent");
        const QJsonValue number = order.toObject().value(QLatin1String("orderNumber"));
        if (!isAbsent(number))
            entry.orderNumber = jsonValueText(number);
    }

    // The amount may come as a number or as text: " 12.50 " gives 12.5. Text that is no number
    // gives 0, and any other type leaves the default 0 without throwing.
    const QJsonValue amount = json.value(QLatin1String("totalAmount"));
    if (amount.isDouble()) {
        entry.totalAmount = amount.toDouble();
    } else if (amount.isString()) {
        bool ok = false;
        const double parsed = amount.toString().trimmed().toDouble(&ok);
        entry.totalAmount = ok ? parsed : 0;
    }

    // A submission time that cannot be parsed just stays empty, unlike the creation time below,
    // which throws.
    const QJsonValue submitted = json.value(QLatin1String("submittedAt"));
    if (!isAbsent(submitted))
        entry.submittedAt = parseDate(jsonValueText(submitted));

    const std::optional<QDateTime> createdAt = parseDate(created);
    if (!createdAt)
        unreadable("createdAt", "is no date-time");
    entry.createdAt = *createdAt;
    return entry;
}

} // namespace velmora::pos
