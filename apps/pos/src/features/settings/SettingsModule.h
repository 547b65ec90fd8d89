#pragma once

#include "core/router/RouterSession.h"
#include "features/module/FeatureModule.h"
#include "features/settings/SettingsHubRow.h"

#include <functional>
#include <utility>
#include <vector>

class AutoAcceptNotifier;
class EndOfDayHour;
class WaiterDeleteLockNotifier;

// The hub's rows for `session`: every registered settings page it may open
// and, for owners and administrators, the end-of-day dialog, last of the
// restaurant section.
std::vector<SettingsHubRow> settingsHubRows(const FeatureRegistry &registry,
                                            const RouterSession &session, EndOfDayHour &endOfDay);

// The owner's settings hub at "/settings", with the end-of-day dialog.
class SettingsModule final : public FeatureModule
{
public:
    // The general settings show the auto-accept switches `autoAccept` gives
    // (made, and their load started, when the screen first opens) and the
    // waiters' delete lock `deleteLock` gives.
    SettingsModule(std::function<AutoAcceptNotifier &()> autoAccept,
                   std::function<WaiterDeleteLockNotifier &()> deleteLock)
        : m_autoAccept(std::move(autoAccept))
        , m_deleteLock(std::move(deleteLock))
    {
    }
    QString name() const override { return QStringLiteral("settings"); }
    void install(FeatureRegistry &registry) override;

private:
    std::function<AutoAcceptNotifier &()> m_autoAccept;
    std::function<WaiterDeleteLockNotifier &()> m_deleteLock;
};
