#pragma once

#include "core/hardware/config/PrintRoutingConfig.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::pos {

// How the routing screen's choices become stored routing values and back,
// without widgets.
namespace RoutingChoices {

// What a category's value sends it to, for its summary: none for a counter
// category, else the destinations in order ("" the main kitchen, else station
// ids of `stations`); blank tokens and ids of no station are left out, and a
// value with nothing left is the main kitchen.
std::optional<QStringList> destinations(const QString &value, const QList<PrintStation> &stations);

// A category's choice as the station dialog edits it.
struct CategoryPick
{
    bool cashierOnly = false;
    QStringList chosen; // "MAIN" and station ids, in the order they were chosen
    bool operator==(const CategoryPick &) const = default;
};
CategoryPick pickOf(const QString &value);
// The value to store; none: no entry (the main kitchen alone).
std::optional<QString> valueOf(const CategoryPick &pick);

// The category map once station `id` is deleted: entries whose whole value
// is that id go; entries naming it among others keep it (routing ignores ids
// of no station).
QMap<QString, QString> withoutStation(QMap<QString, QString> map, const QString &id);

// The waiter-order choices of the screen.
enum class WaiterStationMode { off, all, custom };
struct WaiterChoice
{
    bool cashierCopy = false;
    WaiterStationMode mode = WaiterStationMode::off;
    QStringList custom; // "" the main kitchen, else station ids, in ticking order
    bool operator==(const WaiterChoice &) const = default;
};
WaiterChoice waiterChoiceOf(const PrintRoutingConfig &config);
// Stores the choice: "both", "cashier", "kitchen" or "off", and the stations
// ("*" for all, the custom entries, none when off). "Custom" with nothing
// ticked prints nowhere: it is stored as off, not as an empty list (which
// reads back as every station).
void applyWaiterChoice(PrintRoutingConfig &config, const WaiterChoice &choice);

// The kitchen field holds exactly the main printer's target: the payment
// receipt would come out in the kitchen.
bool kitchenIsMainPrinter(const QString &kitchenField, const std::optional<QString> &mainTarget);

} // namespace RoutingChoices

} // namespace velmora::pos
