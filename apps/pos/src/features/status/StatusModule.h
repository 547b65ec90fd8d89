#pragma once

#include "features/module/FeatureModule.h"

#include <functional>
#include <utility>

namespace velmora::platform {
class ConnectionStatusNotifier;
}

namespace velmora::pos {

class AppDatabase;
class AppRouter;
class AuthService;
class HardwareConfigService;
class LanSyncServiceInterface;
class PrintRoutingService;
class PrinterReachability;
class SocketStatusNotifier;
class SyncService;

// The status screen at "/settings/status" and its row in the settings hub.
class StatusModule final : public FeatureModule
{
public:
    // What the screen reads and works with; all of it outlives the module.
    struct Services
    {
        // The realtime row.
        SocketStatusNotifier &socket;
        // The network row.
        LanSyncServiceInterface &lan;
        // Made at their first use, which starts their watch or read.
        std::function<velmora::platform::ConnectionStatusNotifier &()> connection;
        std::function<HardwareConfigService &()> hardware;
        std::function<PrintRoutingService &()> routing;
        // Whether each printer answers; made at its first use.
        std::function<PrinterReachability &()> reachability;
        // Sends the refused entries again.
        std::function<SyncService &()> sync;
        // The queue's counts and the refused entries.
        AppDatabase &database;
        AuthService &auth;
        AppRouter &router;
    };

    explicit StatusModule(Services services)
        : m_services(std::move(services))
    {
    }
    QString name() const override { return QStringLiteral("status"); }
    void install(FeatureRegistry &registry) override;

private:
    Services m_services;
};

} // namespace velmora::pos
