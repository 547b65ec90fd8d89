#pragma once

#include "core/checkout/SellingScreenData.h"
#include "features/module/FeatureModule.h"

#include <functional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class AppSecureStorage;
}
namespace velmora::printing {
class PrintBridgeClient;
}
namespace velmora::printing {
class ThermalPrinterService;
}

class QWidget;

namespace velmora::pos {

class AppRouter;
class CashDrawerService;
class HardwareConfigService;
class LanSyncServiceInterface;
class NfcService;
class PrintConfigSync;
class PrintDispatch;
class PrintRoutingService;
class PrintSetupSaver;
class SyncService;
class WaiterPrinterDeviceService;

// The terminal's device settings: the hardware screen ("/settings/hardware")
// and the print routing screen ("/settings/print-routing"), each with its entry
// in the settings hub. Once installed, it also makes both screens for other
// modules' pages (the print centre's tabs).
class HardwareModule final : public FeatureModule
{
public:
    // What the screens use; all of it outlives the module's pages.
    struct Services
    {
        // The routing screen's categories.
        SellingDataSource sellingData;
        // Made at their first use, which starts their read or refresh.
        std::function<HardwareConfigService &()> hardware;
        std::function<PrintRoutingService &()> routing;
        std::function<WaiterPrinterDeviceService &()> waiterDevice;
        CashDrawerService &drawer;
        NfcService &nfc;
        LanSyncServiceInterface &lan;
        // The print setup is saved here.
        velmora::platform::AppSecureStorage &storage;
        // The printer settings reach this printer.
        velmora::printing::ThermalPrinterService &printer;
        // The local print service: its printers and its state; made at its
        // first use.
        std::function<velmora::printing::PrintBridgeClient &()> bridge;
        // The test page's and the kick's road; made at its first use.
        std::function<PrintDispatch &()> dispatch;
        // The print setup is mirrored to the server over these (the sync
        // service is made at its first use).
        velmora::platform::ApiClient &api;
        std::function<SyncService &()> sync;
        // Leaves the screens.
        AppRouter &router;
    };

    explicit HardwareModule(Services services)
        : m_services(std::move(services))
    {
    }
    QString name() const override { return QStringLiteral("hardware"); }
    void install(FeatureRegistry &registry) override;

    QWidget *hardwareScreen(bool embedded) const;
    QWidget *routingScreen(bool embedded) const;

private:
    Services m_services;
    PrintSetupSaver *m_saver = nullptr;
    PrintConfigSync *m_configSync = nullptr;
};

} // namespace velmora::pos
