/*
 * Turns the JSON of stop-list answers into typed records, and the text of a limit field into a
 * number. A list answer goes through listEntriesOf, which finds the array, and each entry then
 * through a fromJson made of the small field readers below. Those readers throw
 * StopListFormatError with a translated message, so one bad field ends the reading of the whole
 * list instead of giving a partial one. No state is kept between calls.
 */
#include "core/stoplist/StopListRecords.h"

#include "core/stoplist/StopListTexts.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace velmora::platform;

namespace velmora::kds::stoplist {

namespace {

// A missing id reads as undefined, which is no string, so it throws just as null or a number does.
// An empty string passes.
QString requiredId(const QJsonObject &json)
{
    const QJsonValue id = json.value(QStringLiteral("id"));
    if (!id.isString())
        throw StopListFormatError(t(tr::kdsStopMalformedAnswer).toStdString());
    return id.toString();
}

// Missing or null: "—"; another kind of value fails the list.
QString nameOf(const QJsonObject &json)
{
    const QJsonValue name = json.value(QStringLiteral("name"));
    if (name.isUndefined() || name.isNull())
        return texts::kNoName;
    if (!name.isString())
        throw StopListFormatError(t(tr::kdsStopMalformedAnswer).toStdString());
    return name.toString();
}

std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw StopListFormatError(t(tr::kdsStopMalformedAnswer).toStdString());
    return value.toString();
}

// Doubles hold whole numbers exactly up to 2^53; a limit beyond is no limit
// any server keeps.
constexpr double kLargestExactWhole = 9007199254740992.0;

// Missing or null gives no limit, which is not the same as 0: a 0 comes back as a limit of 0.
std::optional<qint64> limitOf(const QJsonObject &json)
{
    const QJsonValue value = json.value(QStringLiteral("stopLimit"));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        throw StopListFormatError(t(tr::kdsStopMalformedAnswer).toStdString());
    // Cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    const double whole = std::trunc(value.toDouble());
    // This has to come before the cast below, because converting a double outside the range of
    // qint64 is undefined behaviour. Exactly 2^53 still passes.
    if (!std::isfinite(whole) || std::fabs(whole) > kLargestExactWhole)
        throw StopListFormatError(t(tr::kdsStopMalformedAnswer).toStdString());
    return static_cast<qint64>(whole);
}

} // namespace

StopProduct StopProduct::fromJson(const QJsonObject &json)
{
    return {.id = requiredId(json),
            .name = nameOf(json),
            .categoryName = optionalText(json, QStringLiteral("categoryName")),
            .kitchenName = optionalText(json, QStringLiteral("kitchenName")),
            .stopLimit = limitOf(json)};
}

// An empty `limit` removes the limit from the copy; it does not mean "keep the old one".
StopProduct StopProduct::copyWith(std::optional<qint64> limit) const
{
    StopProduct copy = *this;
    copy.stopLimit = limit;
    return copy;
}

Category Category::fromJson(const QJsonObject &json)
{
    return {.id = requiredId(json), .name = nameOf(json)};
}

Kitchen Kitchen::fromJson(const QJsonObject &json)
{
    return {.id = requiredId(json), .name = nameOf(json)};
}

QList<QJsonObject> listEntriesOf(const QJsonValue &answer)
{
    QJsonArray entries;
    if (answer.isArray()) {
        entries = answer.toArray();
    } else if (answer.isObject()) {
        const QJsonObject object = answer.toObject();
        QJsonValue list = object.value(QStringLiteral("data"));
        if (list.isUndefined() || list.isNull())
            list = object.value(QStringLiteral("items"));
        if (!list.isUndefined() && !list.isNull() && !list.isArray())
            throw StopListFormatError(t(tr::kdsStopMalformedAnswer).toStdString());
        // An undefined or null value converts to an empty array, so an object with neither key
        // gives no entries rather than an error.
        entries = list.toArray();
    }
    QList<QJsonObject> objects;
    for (const QJsonValue &entry : entries)
        if (entry.isObject())
            objects.append(entry.toObject());
    return objects;
}

LimitInput LimitInput::parse(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    // Blank text fails the match too, and the default kind is `clear`, so emptying the field and
    // typing "12a" end the same way.
    if (!whole.match(trimmed).hasMatch())
        return {};
    bool fits = false;
    // "+5" gives 5 and "2147483647" still fits; "2147483648" does not, and is reported as out of
    // range instead of silently clearing the limit.
    const int value = trimmed.toInt(&fits);
    if (!fits)
        return {.kind = Kind::outOfRange};
    return {.kind = Kind::value, .value = value};
}

// The test is on the optional, not on the number, so a limit of 0 shows as "0".
QString limitText(std::optional<qint64> limit)
{
    return limit ? QString::number(*limit) : QString();
}

} // namespace velmora::kds::stoplist
