#pragma once

#include "core/router/RouterSession.h"
#include "features/module/FeatureModule.h"
#include "features/settings/SettingsHubRow.h"

#include <functional>
#include <utility>
#include <vector>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class AppDatabase;
class AppRouter;
class AuthService;
class AutoAcceptNotifier;
class EndOfDayHour;
class SettingsService;
class SyncService;
class WaiterDeleteLockNotifier;

// The hub's rows for `session`: every registered settings page it may open
// (through `router`) and, for owners and administrators, the end-of-day
// dialog, last of the restaurant section.
std::vector<SettingsHubRow> settingsHubRows(const FeatureRegistry &registry,
                                            const RouterSession &session, EndOfDayHour &endOfDay,
                                            AppRouter &router);

// The owner's settings hub at "/settings", with the end-of-day dialog.
class SettingsModule final : public FeatureModule
{
public:
    // What the screens use; all of it outlives the module.
    struct Services
    {
        // The general settings show the auto-accept switches it gives (made,
        // and their load started, when the screen first opens) and the
        // waiters' delete lock it gives.
        std::function<AutoAcceptNotifier &()> autoAccept;
        std::function<WaiterDeleteLockNotifier &()> deleteLock;
        // Made at their first use, which starts reading the stored values
        // or makes the sync service's neighbours.
        std::function<SettingsService &()> settings;
        std::function<SyncService &()> sync;
        // The closing hour is read and written on the server.
        velmora::platform::ApiClient &api;
        // Emptied by the local data wipe.
        AppDatabase &database;
        AuthService &auth;
        AppRouter &router;
    };

    explicit SettingsModule(Services services)
        : m_services(std::move(services))
    {
    }
    QString name() const override { return QStringLiteral("settings"); }
    void install(FeatureRegistry &registry) override;

private:
    Services m_services;
};

} // namespace velmora::pos
