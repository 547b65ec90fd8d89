#pragma once

#include "features/module/FeatureModule.h"

#include <functional>

namespace velmora::platform {
class AppSecureStorage;
}
namespace velmora::platform {
class DiagnosticsLog;
}

namespace velmora::pos {

class AppRouter;
class HardwareConfigService;
class LanSyncServiceInterface;
class PrintDispatch;
class PrintRoutingService;

// The password-guarded service mode at "/settings/service-mode" and its row in
// the settings hub.
class ServiceModeModule final : public FeatureModule
{
public:
    // What the screen uses; all of it outlives the module.
    struct Services
    {
        // What the network row reads.
        LanSyncServiceInterface &lan;
        // Where the service password is kept.
        velmora::platform::AppSecureStorage &storage;
        // The problem log the screen shows and clears.
        velmora::platform::DiagnosticsLog &log;
        // The printers the screen tests; made at their first use.
        std::function<HardwareConfigService &()> hardware;
        std::function<PrintRoutingService &()> routing;
        // The test page's road; made at its first use.
        std::function<PrintDispatch &()> dispatch;
        AppRouter &router;
    };

    explicit ServiceModeModule(Services services)
        : m_services(std::move(services))
    {
    }
    QString name() const override { return QStringLiteral("servicemode"); }
    void install(FeatureRegistry &registry) override;

private:
    Services m_services;
};

} // namespace velmora::pos
