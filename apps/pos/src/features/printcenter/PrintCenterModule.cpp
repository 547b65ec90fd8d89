#include "features/printcenter/PrintCenterModule.h"

#include "features/hardware/HardwareModule.h"
#include "features/module/FeatureRegistry.h"
#include "features/printcenter/PrintCenterScreen.h"
#include "features/printcenter/PrintCenterWork.h"
#include "features/receipt/ReceiptModule.h"

#include "core/api/ApiClient.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/orderprinting/JournalReprint.h"
#include "core/hardware/printer/PrintJournal.h"
#include "core/hardware/printer/PrintLedger.h"
#include "core/hardware/printer/ThermalPrinterService.h"
#include "core/orders/OrderService.h"
#include "core/router/AppRouter.h"
#include "core/settings/SettingsService.h"
#include "i18n/keys/pc.h"
#include "i18n/keys/sys.h"

PrintCenterModule::PrintCenterModule(const HardwareModule &hardware, const ReceiptModule &receipt,
                                     ThermalPrinterService &printer, PrintLedger &ledger)
    : m_hardware(hardware)
    , m_receipt(receipt)
    , m_printer(printer)
    , m_ledger(ledger)
{
}

void PrintCenterModule::install(FeatureRegistry &registry)
{
    JournalReprint &reprint = registry.keep<JournalReprint>(PrintJournal::instance(), m_ledger,
                                                            OrderService::instance());
    registry.addPage(
            QStringLiteral("print_center"), [this, &reprint](const RouteMatch &match) -> QWidget * {
                return new PrintCenterScreen(
                        PrintCenterDeps{
                                .printerTab = [this] { return m_hardware.hardwareScreen(true); },
                                .routingTab = [this] { return m_hardware.routingScreen(true); },
                                .receiptTab = [this] { return m_receipt.receiptScreen(true); },
                                .settings = settingsProvider(),
                                .hardware = hardwareConfigProvider(),
                                .printLayout = [this] { return m_printer.layout(); },
                                .routing = printRoutingProvider(),
                                .journal = PrintJournal::instance(),
                                .reprint = reprint,
                                .api = ApiClient::instance(),
                                .go =
                                        [](const QString &location) {
                                            AppRouter::instance().go(location);
                                        }},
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
