/*
 * Answers where a ticket goes from the print routing record, and converts that record to and from
 * its stored JSON. Category questions go through stationsForCategory, which reduces a mapping text
 * to station ids. Waiter questions go through the two effective methods, which share one test for
 * an explicit choice and fall back to the older text without it. Reading refuses a wrong type for
 * some members by throwing, and skips it for others.
 */
#include "core/hardware/config/PrintRoutingConfig.h"

#include "platform/storage/JsonMembers.h"
#include "platform/utils/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <stdexcept>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

// A member's text form; a missing member reads like null.
QString textOf(const QJsonValue &value)
{
    // A station stored without an id or name gets the text "null" there, not an empty string,
    // which as an id would mean the main kitchen.
    return value.isUndefined() ? QStringLiteral("null") : jsonValueText(value);
}

[[noreturn]] void wrongType(const char *member)
{
    throw std::invalid_argument(std::string("print routing: wrong type of \"") + member + '"');
}

// A text member, or the fallback when it is absent or null.
QString textMember(const QJsonObject &json, const char *member, const QString &fallback)
{
    const QJsonValue value = json.value(QLatin1String(member));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        wrongType(member);
    return value.toString();
}

} // namespace

QStringList PrintRoutingConfig::stationsForCategory(const std::optional<QString> &categoryId) const
{
    const QStringList mainKitchen{QString()};
    if (!categoryId)
        return mainKitchen;
    // A category without an entry yields an empty text here, so it takes the same path as a blank
    // mapping.
    const QString mapping = categoryStation.value(*categoryId);
    if (mapping.trimmed().isEmpty())
        return mainKitchen;
    if (mapping == kCashierOnly)
        return {kCashierOnly};

    // Pieces keep their written order and repeats are dropped. With "k1" as the one station,
    // "k1|MAIN|k9|k1" gives ["k1", ""]: "k9" is no station and the second "k1" is already in the
    // result.
    QStringList result;
    for (const QString &raw : mapping.split(QLatin1Char('|'))) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty())
            continue;
        const QString id = piece == kMainToken ? QString() : piece;
        if (result.contains(id))
            continue;
        // The main kitchen has no entry in stations, so its empty id is accepted without a lookup.
        const bool known = id.isEmpty()
                || std::any_of(stations.begin(), stations.end(),
                               [&id](const PrintStation &station) { return station.id == id; });
        if (known)
            result.append(id);
    }
    // A mapping whose stations have all been deleted still prints, because it falls back to the
    // main kitchen. Callers rely on a non-empty list.
    return result.isEmpty() ? mainKitchen : result;
}

bool PrintRoutingConfig::isConfigured() const
{
    return !stations.isEmpty() || !categoryStation.isEmpty();
}

// Also false when the stored choice is to print nothing. The older text then decides, so it has to
// read "off" for that choice to hold.
bool PrintRoutingConfig::hasExplicitWaiterChoice() const
{
    return waiterCashierCopy || !waiterStations.isEmpty();
}

QStringList PrintRoutingConfig::effectiveWaiterStations() const
{
    if (hasExplicitWaiterChoice())
        return waiterStations;
    // The older text cannot name single stations, so "kitchen" and "both" stand for every station.
    if (waiterOrderPrint == QLatin1String("kitchen") || waiterOrderPrint == QLatin1String("both"))
        return {kAllStations};
    return {};
}

bool PrintRoutingConfig::effectiveCashierCopy() const
{
    // The two forms are not mixed: with waiterStations ["k1"] and no cashier copy this is false,
    // even if the older text says "both".
    if (hasExplicitWaiterChoice())
        return waiterCashierCopy;
    return waiterOrderPrint == QLatin1String("cashier")
            || waiterOrderPrint == QLatin1String("both");
}

bool PrintRoutingConfig::waiterAnyEnabled() const
{
    return effectiveCashierCopy() || !effectiveWaiterStations().isEmpty();
}

QByteArray PrintRoutingConfig::toJsonText() const
{
    QJsonArray stationList;
    for (const PrintStation &station : stations) {
        // Read back by name, so the members' order inside does not matter.
        stationList.append(QJsonObject{{QStringLiteral("id"), station.id},
                                       {QStringLiteral("name"), station.name}});
    }
    QJsonObject mapping;
    for (auto it = categoryStation.begin(); it != categoryStation.end(); ++it)
        mapping.insert(it.key(), it.value());
    // QJsonObject sorts its keys, so the outer members are passed as a list to keep the stored
    // order.
    return jsonObjectTextInOrder({
            {QStringLiteral("stations"), stationList},
            {QStringLiteral("categoryStation"), mapping},
            {QStringLiteral("waiterOrderPrint"), waiterOrderPrint},
            {QStringLiteral("waiterCashierCopy"), waiterCashierCopy},
            {QStringLiteral("waiterStations"), QJsonArray::fromStringList(waiterStations)},
            {QStringLiteral("historyReceiptPrinter"), historyReceiptPrinter},
            {QStringLiteral("historyKotPrinter"), historyKotPrinter},
    });
}

PrintRoutingConfig PrintRoutingConfig::fromJson(const QJsonObject &json)
{
    // Starts from the defaults, so a missing member keeps its default. A throw further down
    // abandons the whole record, including what was already read.
    PrintRoutingConfig config;

    const QJsonValue stations = json.value(QLatin1String("stations"));
    if (!stations.isUndefined() && !stations.isNull()) {
        if (!stations.isArray())
            wrongType("stations");
        for (const QJsonValue &element : stations.toArray()) {
            if (!element.isObject())
                wrongType("stations");
            const QJsonObject station = element.toObject();
            config.stations.append(PrintStation{textOf(station.value(QLatin1String("id"))),
                                                textOf(station.value(QLatin1String("name")))});
        }
    }

    // A value that is no object is skipped and leaves the map empty, whereas a wrong type for
    // stations throws. The same leniency applies to waiterStations below.
    const QJsonValue mapping = json.value(QLatin1String("categoryStation"));
    if (mapping.isObject()) {
        const QJsonObject object = mapping.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            config.categoryStation.insert(it.key(), textOf(it.value()));
    }

    const QJsonValue waiterStations = json.value(QLatin1String("waiterStations"));
    if (waiterStations.isArray()) {
        for (const QJsonValue &element : waiterStations.toArray())
            config.waiterStations.append(textOf(element));
    }

    config.waiterOrderPrint = textMember(json, "waiterOrderPrint", QStringLiteral("off"));
    const QJsonValue copy = json.value(QLatin1String("waiterCashierCopy"));
    if (!copy.isUndefined() && !copy.isNull()) {
        if (!copy.isBool())
            wrongType("waiterCashierCopy");
        config.waiterCashierCopy = copy.toBool();
    }
    config.historyReceiptPrinter = textMember(json, "historyReceiptPrinter", QString());
    config.historyKotPrinter = textMember(json, "historyKotPrinter", QString());
    return config;
}

} // namespace velmora::pos
