#pragma once

#include "features/module/FeatureModule.h"

#include <functional>

namespace velmora::uikit {
class NetworkImageLoader;
}

namespace velmora::pos {

class AppRouter;
class AuthService;
class ExpensesService;
class HardwareConfigService;
class PrintDispatch;
class ReportsService;
class SettingsService;

// The sales reports at "/reports", opened from the launcher and the selling
// screen's side rail, and the expenses at "/expenses", opened from the launcher.
class ReportsModule final : public FeatureModule
{
public:
    // What the screens use; all of it outlives the module.
    struct Services
    {
        // What the reports screen reads through.
        ReportsService &reports;
        // What the expenses screen reads and writes through.
        ExpensesService &expenses;
        // Where the expenses' invoice photos are loaded: the program's one loader.
        velmora::uikit::NetworkImageLoader &pictures;
        // Names the reports printer; made at its first use.
        std::function<HardwareConfigService &()> hardware;
        // The reports' road to the printer; made at its first use.
        std::function<PrintDispatch &()> dispatch;
        // The restaurant's settings the reports are shown in; made at their first use.
        std::function<SettingsService &()> settings;
        // Who is signed in: whether the profit and the expense writes are shown.
        AuthService &auth;
        AppRouter &router;
    };

    explicit ReportsModule(Services services)
        : m_services(std::move(services))
    {
    }
    QString name() const override { return QStringLiteral("reports"); }
    void install(FeatureRegistry &registry) override;

private:
    Services m_services;
};

} // namespace velmora::pos
