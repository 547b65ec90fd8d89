/*
 * Builds the two device settings screens and registers them as pages and as settings hub entries.
 * install has to run before routingScreen is used: it creates the saver and the config sync in the
 * registry and stores pointers to them, which routingScreen dereferences. Both builders give their
 * screen references to shared services plus small callbacks for listing printers and for
 * navigation. The registered routes ask for the standalone form, while other callers choose
 * through the embedded argument.
 */
#include "features/hardware/HardwareModule.h"

#include "features/hardware/HardwareSettingsScreen.h"
#include "features/hardware/PrintRoutingSettingsScreen.h"
#include "features/module/FeatureRegistry.h"

#include "platform/api/ApiClient.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/orderprinting/waiter/PrintSetupSaver.h"
#include "printing/PrinterDiscovery.h"
#include "core/orderprinting/waiter/PrintConfigSync.h"
#include "core/orderprinting/waiter/WaiterPrinterDeviceService.h"
#include "core/checkout/SellingScreenData.h"
#include "core/lan/LanSyncServiceInterface.h"
#include "platform/storage/AppSecureStorage.h"
#include "core/sync/SyncService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "core/hardware/nfc/NfcService.h"
#include "printing/PrintBridgeClient.h"
#include "printing/ThermalPrinterService.h"
#include "core/router/AppRouter.h"
#include "platform/i18n/keys/route.h"
#include "platform/i18n/keys/set.h"

using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

// Uses neither m_saver nor m_configSync, so unlike routingScreen it does not depend on install. No
// parent is passed to the screen, so the caller has to give it an owner.
QWidget *HardwareModule::hardwareScreen(bool embedded) const
{
    // Resolved once, so the service list and the usbPrinters callback work on the same bridge. The
    // callback keeps its address, so the bridge has to outlive the screen.
    PrintBridgeClient &bridge = m_services.bridge();
    return new HardwareSettingsScreen(HardwareSettingsDeps{
            .services = {m_services.hardware(), m_services.printer, m_services.drawer, bridge,
                         m_services.dispatch()},
            .nfc = m_services.nfc,
            .usbPrinters = [bridge = &bridge] { return listLocalAndBridgePrinters(*bridge); },
            .serialPorts = [] { return CashDrawerService::serialPorts(); },
            .go = [&router = m_services.router](const QString &location) { router.go(location); },
            .embedded = embedded});
}

QWidget *HardwareModule::routingScreen(bool embedded) const
{
    // The screen takes its categories from the selling data, so it is constructed inside a
    // callback that receives that data. The callback captures this, so the module has to be alive
    // whenever it runs.
    return buildOverSellingData(m_services.sellingData, [this, embedded](SellingScreenData &data) {
        PrintBridgeClient &bridge = m_services.bridge();
        return new PrintRoutingSettingsScreen(PrintRoutingDeps{
                .routing = m_services.routing(),
                .hardware = m_services.hardware(),
                .saver = *m_saver,
                .configSync = *m_configSync,
                .waiterDevice = m_services.waiterDevice(),
                .lan = m_services.lan,
                .categories = data.categories(),
                .bridge = bridge,
                .dispatch = m_services.dispatch(),
                .printers = [bridge = &bridge] { return listLocalAndBridgePrinters(*bridge); },
                .scanNetwork = [] { return PrinterDiscovery().scanNetwork(); },
                .installPrinter =
                        [](QString address, QString name) {
                            return PrinterDiscovery().installNetworkPrinter(address, name);
                        },
                .go = [&router =
                               m_services.router](const QString &location) { router.go(location); },
                .embedded = embedded});
    });
}

void HardwareModule::install(FeatureRegistry &registry)
{
    // Passing routing() and hardware() calls those factories now, so both services exist from
    // installation on, not just from the first opened page. The stored pointer is good only as
    // long as the registry keeps the object.
    m_saver = &registry.keep<PrintSetupSaver>(m_services.storage, m_services.routing(),
                                              m_services.hardware());
    m_configSync = &registry.keep<PrintConfigSync>(m_services.api, m_services.sync(),
                                                   m_services.waiterDevice());
    // The page callbacks capture this, so the module has to outlive the registered pages. Passing
    // false gives the screen its own title bar.
    registry.addPage(QStringLiteral("hardware_settings"),
                     [this](const RouteMatch &) { return hardwareScreen(false); });
    registry.addPage(QStringLiteral("print_routing_settings"),
                     [this](const RouteMatch &) { return routingScreen(false); });
    // routeName repeats the name of the page registered above, so the two strings have to change
    // together.
    registry.addSettingsEntry({.routeName = QStringLiteral("print_routing_settings"),
                               .sectionId = QStringLiteral("hardwareReceipt"),
                               .rank = 2,
                               .titleKey = tr::routePrintRoutingSettings,
                               .subtitleKey = tr::setPrintRoutingEntrySub,
                               .iconName = QStringLiteral("alt_route")});
    registry.addSettingsEntry({.routeName = QStringLiteral("hardware_settings"),
                               .sectionId = QStringLiteral("hardwareReceipt"),
                               .rank = 1,
                               .titleKey = tr::routeHardwareSettings,
                               .subtitleKey = tr::setHardwareEntrySub,
                               .iconName = QStringLiteral("print")});
}

} // namespace velmora::pos
