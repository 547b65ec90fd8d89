/*
 * Puts the print centre into the application by registering its page and its entry in the settings
 * list. install makes the reprint helper straight away, while the page factory waits until the
 * route is opened. The factory then calls the service getters, gathers the results in one
 * PrintCenterDeps and hands it to a new screen, with the starting tab taken from the route's
 * query.
 */
#include "features/printcenter/PrintCenterModule.h"

#include "features/hardware/HardwareModule.h"
#include "features/module/FeatureRegistry.h"
#include "features/printcenter/PrintCenterScreen.h"
#include "features/printcenter/PrintCenterWork.h"
#include "features/receipt/ReceiptModule.h"

#include "platform/api/ApiClient.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/orderprinting/JournalReprint.h"
#include "printing/PrintJournal.h"
#include "core/hardware/printer/PrintLedger.h"
#include "printing/ThermalPrinterService.h"
#include "core/orders/OrderService.h"
#include "core/router/AppRouter.h"
#include "core/settings/SettingsService.h"
#include "platform/i18n/keys/pc.h"
#include "platform/i18n/keys/sys.h"

#include <utility>

using namespace velmora::platform;

namespace velmora::pos {

PrintCenterModule::PrintCenterModule(const HardwareModule &hardware, const ReceiptModule &receipt,
                                     Services services)
    : m_hardware(hardware)
    , m_receipt(receipt)
    , m_services(std::move(services))
{
}

void PrintCenterModule::install(FeatureRegistry &registry)
{
    // The registry keeps this object and the page factory captures it by reference, so it must
    // live as long as the page can be opened. Note that orders() is called here, during install,
    // unlike the other getters, which wait for the page.
    JournalReprint &reprint = registry.keep<JournalReprint>(m_services.journal, m_services.ledger,
                                                            m_services.orders());
    registry.addPage(
            QStringLiteral("print_center"), [this, &reprint](const RouteMatch &match) -> QWidget * {
                // The first three tabs are passed as callbacks, so their screens are made when the
                // tab is first shown and not with the page. now and network are not named here and
                // therefore keep their defaults. Designated initializers must follow the order in
                // which the struct declares its members.
                return new PrintCenterScreen(
                        PrintCenterDeps{
                                .printerTab = [this] { return m_hardware.hardwareScreen(true); },
                                .routingTab = [this] { return m_hardware.routingScreen(true); },
                                .receiptTab = [this] { return m_receipt.receiptScreen(true); },
                                .settings = m_services.settings(),
                                .hardware = m_services.hardware(),
                                .printLayout = [this] { return m_services.printer.layout(); },
                                .routing = m_services.routing(),
                                .journal = m_services.journal,
                                .reprint = reprint,
                                .dispatch = m_services.dispatch(),
                                .api = m_services.api,
                                .go = [&router = m_services.router](
                                              const QString &location) { router.go(location); }},
                        PrintCenterWork::tabOf(match.query));
            });
    registry.addSettingsEntry({.routeName = QStringLiteral("print_center"),
                               .sectionId = QStringLiteral("hardwareReceipt"),
                               .rank = 0,
                               .titleKey = QString::fromLatin1(tr::pcTitle),
                               .subtitleKey = QString::fromLatin1(tr::sysPrintCenterSub),
                               .iconName = QStringLiteral("local_printshop"),
                               .isNew = true});
}

} // namespace velmora::pos
