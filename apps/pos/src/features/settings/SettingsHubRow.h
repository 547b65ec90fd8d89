#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace velmora::pos {

// The groups of screens the settings hub lists below its switches.
enum class SettingsSection { restaurant, system, hardwareReceipt };

// One row of the settings hub: a screen (or a dialog) an owner can open from
// there. Features contribute their rows; the hub orders them by section and rank.
struct SettingsHubRow
{
    QString id; // the route name, or the dialog's name
    SettingsSection section = SettingsSection::restaurant;
    int rank = 0;
    QString title;
    QString subtitle;
    QString icon;        // a Material icon name
    bool isNew = false;  // the "new" badge before the chevron
    bool locked = false; // a small padlock before the chevron (guarded by its own password)
    // What a tap does, given the hub: push the route, or open the dialog.
    std::function<void(QWidget *hub)> open;
};

} // namespace velmora::pos
