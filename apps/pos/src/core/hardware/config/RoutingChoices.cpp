/*
 * Translates between the stored routing texts and the choices a screen edits, as free functions
 * without shared state. Category values go through pickOf for editing and valueOf for storing,
 * while destinations gives the summary. The waiter choice is read by waiterChoiceOf and written
 * back by applyWaiterChoice, which sets the older text and the explicit fields together so that
 * both tell the same story.
 */
#include "core/hardware/config/RoutingChoices.h"

#include <algorithm>

namespace velmora::pos {

namespace RoutingChoices {

std::optional<QStringList> destinations(const QString &value, const QList<PrintStation> &stations)
{
    const QString trimmed = value.trimmed();
    if (trimmed == PrintRoutingConfig::kCashierOnly)
        return std::nullopt;
    QStringList out;
    for (const QString &piece : trimmed.split(QLatin1Char('|'))) {
        const QString token = piece.trimmed();
        if (token.isEmpty())
            continue;
        if (token == PrintRoutingConfig::kMainToken) {
            out.append(QString());
            continue;
        }
        const bool known = std::any_of(stations.cbegin(), stations.cend(),
                                       [&](const PrintStation &s) { return s.id == token; });
        if (known)
            out.append(token);
    }
    // Reached for a blank value and for one that names just deleted stations; both mean the main
    // kitchen.
    if (out.isEmpty())
        out.append(QString());
    return out;
}

CategoryPick pickOf(const QString &value)
{
    CategoryPick pick;
    if (value == PrintRoutingConfig::kCashierOnly) {
        pick.cashierOnly = true;
        return pick;
    }
    // Ids are not checked against the stations here, so an id of a deleted station stays in the
    // pick.
    for (const QString &piece : value.split(QLatin1Char('|'))) {
        const QString token = piece.trimmed();
        if (!token.isEmpty() && !pick.chosen.contains(token))
            pick.chosen.append(token);
    }
    return pick;
}

std::optional<QString> valueOf(const CategoryPick &pick)
{
    if (pick.cashierOnly)
        return PrintRoutingConfig::kCashierOnly;
    // The main kitchen moves to the front wherever it was chosen: ["k1", "MAIN"] is stored as
    // "MAIN|k1". Chosen alone it needs no entry, because a missing entry already means the main
    // kitchen.
    QStringList stations = pick.chosen;
    stations.removeAll(PrintRoutingConfig::kMainToken);
    if (stations.isEmpty())
        return std::nullopt;
    if (pick.chosen.contains(PrintRoutingConfig::kMainToken))
        stations.prepend(PrintRoutingConfig::kMainToken);
    return stations.join(QLatin1Char('|'));
}

QMap<QString, QString> withoutStation(QMap<QString, QString> map, const QString &id)
{
    for (auto it = map.begin(); it != map.end();) {
        // Compares the whole value: deleting "k1" removes an entry "k1" but leaves "k1|k2".
        // Iteration goes on from the iterator that erase returns, as the erased one is no longer
        // valid.
        if (it.value() == id)
            it = map.erase(it);
        else
            ++it;
    }
    return map;
}

WaiterChoice waiterChoiceOf(const PrintRoutingConfig &config)
{
    WaiterChoice choice;
    choice.cashierCopy = config.effectiveCashierCopy();
    // Uses the effective stations, so a record with just the older text "kitchen" shows up as all
    // stations.
    const QStringList stations = config.effectiveWaiterStations();
    if (stations.isEmpty()) {
        choice.mode = WaiterStationMode::off;
    } else if (stations.contains(PrintRoutingConfig::kAllStations)) {
        choice.mode = WaiterStationMode::all;
    } else {
        choice.mode = WaiterStationMode::custom;
        choice.custom = stations;
    }
    return choice;
}

void applyWaiterChoice(PrintRoutingConfig &config, const WaiterChoice &choice)
{
    QStringList stations;
    if (choice.mode == WaiterStationMode::all)
        stations = {PrintRoutingConfig::kAllStations};
    else if (choice.mode == WaiterStationMode::custom)
        stations = choice.custom;
    // A list holding just "" counts as on, because that entry is the main kitchen.
    const bool stationsOn = !stations.isEmpty();
    if (choice.cashierCopy && stationsOn)
        config.waiterOrderPrint = QStringLiteral("both");
    else if (choice.cashierCopy)
        config.waiterOrderPrint = QStringLiteral("cashier");
    else if (stationsOn)
        config.waiterOrderPrint = QStringLiteral("kitchen");
    else
        config.waiterOrderPrint = QStringLiteral("off");
    // With no copy and no stations these fields look like no explicit choice, and readers turn to
    // the older text. The "off" written above is what keeps a former "kitchen" from coming back.
    config.waiterStations = stations;
    config.waiterCashierCopy = choice.cashierCopy;
}

bool kitchenIsMainPrinter(const QString &kitchenField, const std::optional<QString> &mainTarget)
{
    // Two empty fields do not count as the same printer, so a missing main target gives false.
    const QString main = mainTarget.value_or(QString()).trimmed();
    return !main.isEmpty() && main == kitchenField.trimmed();
}

} // namespace RoutingChoices

} // namespace velmora::pos
