#pragma once

#include "features/module/FeatureModule.h"

#include <functional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::printing {
class PrintJournal;
}
namespace velmora::printing {
class ThermalPrinterService;
}

namespace velmora::pos {

class AppRouter;
class HardwareConfigService;
class HardwareModule;
class OrderService;
class PrintDispatch;
class PrintLedger;
class PrintRoutingService;
class ReceiptModule;
class SettingsService;

// The print centre ("/settings/print-center"): its first three tabs are the
// hardware module's two screens and the receipt page, embedded.
class PrintCenterModule final : public FeatureModule
{
public:
    // What the centre and its tabs read and print through; all of it
    // outlives the module.
    struct Services
    {
        // The layout shown.
        velmora::printing::ThermalPrinterService &printer;
        // Keeps the journal's reprints from printing twice.
        PrintLedger &ledger;
        velmora::printing::PrintJournal &journal;
        // Made at their first use, which starts their read or refresh.
        std::function<OrderService &()> orders;
        std::function<SettingsService &()> settings;
        std::function<HardwareConfigService &()> hardware;
        std::function<PrintRoutingService &()> routing;
        // The test page's and the day report's road.
        std::function<PrintDispatch &()> dispatch;
        velmora::platform::ApiClient &api;
        AppRouter &router;
    };

    // `hardware` and `receipt` are installed before this module and outlive it.
    PrintCenterModule(const HardwareModule &hardware, const ReceiptModule &receipt,
                      Services services);

    QString name() const override { return QStringLiteral("printcenter"); }
    void install(FeatureRegistry &registry) override;

private:
    const HardwareModule &m_hardware;
    const ReceiptModule &m_receipt;
    Services m_services;
};

} // namespace velmora::pos
