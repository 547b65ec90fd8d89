#pragma once

#include "features/module/FeatureModule.h"

#include <functional>

namespace velmora::printing {
class ThermalPrinterService;
}

class QWidget;

namespace velmora::pos {

class AppRouter;
class AuthService;
class HardwareConfigService;
class SettingsService;

// The receipt and kitchen-ticket layout page and its settings-hub entry.
class ReceiptModule final : public FeatureModule
{
public:
    // What the page uses; all of it outlives the module.
    struct Services
    {
        // The preview draws in its layout.
        velmora::printing::ThermalPrinterService &printer;
        // The receipt texts and switches; made at their first use.
        std::function<SettingsService &()> settings;
        AuthService &auth;
        // The preview's paper width; made at its first use.
        std::function<HardwareConfigService &()> hardware;
        AppRouter &router;
    };

    explicit ReceiptModule(Services services)
        : m_services(std::move(services))
    {
    }
    QString name() const override { return QStringLiteral("receipt"); }
    void install(FeatureRegistry &registry) override;

    // The page over the program's services (`embedded`: as another screen's tab).
    QWidget *receiptScreen(bool embedded) const;

private:
    Services m_services;
};

} // namespace velmora::pos
