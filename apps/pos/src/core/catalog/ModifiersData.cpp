/*
 * Converts modifiers between the server's JSON and the dialog: an answer becomes sorted records, a
 * form becomes a request body, and prices pass between typed text, cents and shown text. Reading
 * an answer is lenient, since an unreadable price turns into 0 and an entry without a usable id or
 * a text name is dropped alone. Typed prices are read strictly and in whole cents, so no rounding
 * enters before modifierBody divides by 100.
 */
#include "core/catalog/ModifiersData.h"

#include "core/sync/SyncJson.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace velmora::pos {

namespace {

// 999 999.99 in cents. Divided by 100 as an integer it gives 999 999, the limit readModifierPrice
// sets for the part before the separator.
constexpr qint64 kLargestModifierCents = 99'999'999;

QString idTextOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Below 1e15 a double holds whole numbers exactly, so the cast loses nothing: 42.0 gives
        // "42", while 4.5 falls through to the empty text that callers treat as no id.
        if (std::isfinite(number) && number == std::floor(number) && std::abs(number) < 1e15)
            return QString::number(static_cast<qint64>(number));
    }
    return QString();
}

double amountOf(const QJsonValue &value)
{
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            number = 0;
    }
    return std::isfinite(number) ? number : 0;
}

QStringList idsOf(const QJsonValue &value)
{
    QStringList ids;
    for (const QJsonValue &entry : value.toArray()) {
        const QString id = idTextOf(entry);
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

std::optional<ModifierRecord> modifierRecordOf(const QJsonObject &object)
{
    ModifierRecord record;
    record.id = idTextOf(object.value(QStringLiteral("id")));
    record.name = object.value(QStringLiteral("name")).toString();
    // toString gives an empty text for a name that is not a text, so the kind is asked separately:
    // an empty name is kept, a numeric one drops the entry.
    if (record.id.isEmpty() || !object.value(QStringLiteral("name")).isString())
        return std::nullopt;
    record.price = amountOf(object.value(QStringLiteral("price")));
    record.description = object.value(QStringLiteral("description")).toString();
    // An absent value, or one that is not a boolean, counts as active.
    record.isActive = object.value(QStringLiteral("isActive")).toBool(true);
    record.categoryIds = idsOf(object.value(QStringLiteral("categoryIds")));
    record.productIds = idsOf(object.value(QStringLiteral("productIds")));
    return record;
}

} // namespace

QList<ModifierRecord> modifierRecordsOf(const QJsonValue &answer)
{
    // An object without a usable "data" stays in `list` as it is, and toArray below then gives no
    // entries for it.
    QJsonValue list = answer;
    if (answer.isObject()) {
        const QJsonValue data = answer.toObject().value(QStringLiteral("data"));
        if (!data.isUndefined() && !data.isNull())
            list = data;
    }
    QList<ModifierRecord> records;
    for (const QJsonValue &entry : list.toArray())
        if (entry.isObject())
            if (std::optional<ModifierRecord> record = modifierRecordOf(entry.toObject()))
                records << std::move(*record);
    // Plain character order: upper case before lower case.
    std::stable_sort(records.begin(), records.end(),
                     [](const ModifierRecord &a, const ModifierRecord &b) {
                         // Records with equal names keep the order of the answer, because the sort
                         // is stable.
                         return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
                     });
    return records;
}

QByteArray modifierBody(const ModifierForm &form)
{
    SyncJson body;
    body.text(QStringLiteral("name"), form.name.trimmed())
            .amount(QStringLiteral("price"), static_cast<double>(form.priceCents) / 100.0)
            .text(QStringLiteral("description"), form.description.trimmed())
            .boolean(QStringLiteral("isActive"), form.isActive)
            .texts(QStringLiteral("categoryIds"), form.categoryIds)
            .texts(QStringLiteral("productIds"), form.productIds);
    return body.bytes();
}

std::optional<qint64> readModifierPrice(const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return 0;
    qint64 whole = 0;
    qint64 fraction = 0;
    int wholeDigits = 0;
    int fractionDigits = 0;
    bool pastSeparator = false;
    for (const QChar c : typed) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (pastSeparator)
                return std::nullopt;
            pastSeparator = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            const int digit = c.unicode() - '0';
            if (pastSeparator) {
                if (++fractionDigits > 2)
                    return std::nullopt;
                fraction = fraction * 10 + digit;
            } else {
                // Leading zeros never overflow; other digits past the largest
                // price are refused before they could.
                whole = whole * 10 + digit;
                if (whole > kLargestModifierCents / 100)
                    return std::nullopt;
                ++wholeDigits;
            }
        } else {
            return std::nullopt;
        }
    }
    // Refuses a lone separator. One side may be empty, though: ".5" gives 50 cents and "5." gives
    // 500.
    if (wholeDigits == 0 && fractionDigits == 0)
        return std::nullopt;
    // A single decimal means tenths: "12,5" leaves whole 12 and fraction 5, which becomes 50, so
    // the result is 1250.
    if (fractionDigits == 1)
        fraction *= 10;
    return whole * 100 + fraction;
}

QString modifierPriceText(double price)
{
    // QString::number writes a point in any locale, a form readModifierPrice accepts: 12.5 is
    // shown as "12.50" and reads back as 1250.
    return QString::number(std::isfinite(price) ? price : 0.0, 'f', 2);
}

} // namespace velmora::pos
