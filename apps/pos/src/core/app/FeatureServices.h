#pragma once

#include "core/featureflags/FeatureFlags.h"
#include "core/realtime/NotificationHolders.h"

#include <QString>

#include <functional>
#include <memory>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class AppSecureStorage;
}
namespace velmora::platform {
class ConnectivityWatcher;
}
namespace velmora::platform {
class ConnectionStatusNotifier;
}
namespace velmora::platform {
class DiagnosticsLog;
}
namespace velmora::platform {
class UpdateInstallerService;
}
namespace velmora::platform {
class UpdateNotifier;
}
namespace velmora::printing {
class PrintBridgeClient;
}
namespace velmora::printing {
class PrintJournal;
}
namespace velmora::printing {
class ThermalPrinterService;
}

namespace velmora::pos {

class AppDatabase;
class AppRouter;
class AuditService;
class AuthService;
class HardwareConfigService;
class NfcService;
class UsbCardReaderService;
class LoyaltyConfigNotifier;
class LoyaltyCustomersNotifier;
class LoyaltyRepository;
class NfcEnrollmentStore;
class StaffListNotifier;
class StaffRepository;
class AutoAcceptNotifier;
class BackgroundPictures;
class BotSettingsClient;
class DesignScale;
class CatalogRepository;
class ComboCategoryRepository;
class ComboRepository;
class DeliveryIntegrationService;
class EkassaService;
class ExpensesService;
class FeatureFlagsService;
class CashDrawerService;
class CategoryOrderSaver;
class InventoryProviders;
class LanSyncServiceInterface;
class LoyaltySettlement;
class OrderCancellations;
class OrderService;
class PashaBankPaymentService;
class PaymentMethodsService;
class PrintDispatch;
class PrinterReachability;
class PrintLedger;
class PrintRoutingService;
class SalesChannelsNotifier;
class SettingsService;
class SyncService;
class TableCreator;
class WaiterDeleteLockNotifier;
class WaiterPrinterDeviceService;
class InventoryService;
class RecipeService;
class ReportsService;
class SalesChannelService;
class SupportLauncher;
class ThemeVariantNotifier;

// The program's services the feature modules hand to their screens'
// constructors. Made by the services owner; all of it outlives the modules.
struct FeatureServices
{
    velmora::platform::ApiClient &api;
    AppDatabase &database;
    // Who is signed in, and what they may do.
    AuthService &auth;
    // Back and go-to for every page.
    AppRouter &router;
    // The staff cards linked on this terminal.
    NfcEnrollmentStore &cards;
    StaffRepository &staff;
    NfcService &nfc;
    // Staff cards typed by a USB reader.
    UsbCardReaderService &usbCards;
    // Made when the first screen asks for them: their first use starts a load.
    std::function<StaffListNotifier &()> staffList;
    std::function<velmora::platform::UpdateNotifier &()> updates;
    // Downloads a newer version and hands over to its installer.
    velmora::platform::UpdateInstallerService &updateInstaller;
    std::function<velmora::platform::ConnectivityWatcher &()> connectivity;
    std::function<HardwareConfigService &()> hardware;
    std::function<LoyaltyRepository &()> loyalty;
    std::function<LoyaltyConfigNotifier &()> loyaltyConfig;
    std::function<std::shared_ptr<LoyaltyCustomersNotifier>(const QString &search)>
            loyaltyCustomers;
    AuditService &audit;
    // The sign-in screens' custom background.
    BackgroundPictures &backgrounds;
    ReportsService &reports;
    ExpensesService &expenses;
    SupportLauncher &support;
    SalesChannelService &salesChannels;
    BotSettingsClient &botSettings;
    DeliveryIntegrationService &delivery;
    // The fiscal receipts the integrations list.
    EkassaService &ekassa;
    InventoryService &inventory;
    // The inventory screens' shared lists.
    InventoryProviders &inventoryLists;
    // The splash is drawn to it; the root's size sets it.
    DesignScale &scale;
    // The chosen theme variant the theme screen shows and changes: one
    // notifier while any screen holds it.
    std::function<std::shared_ptr<ThemeVariantNotifier>()> themeVariant;
    RecipeService &recipes;
    CatalogRepository &catalog;
    // The combos and their categories, kept here first; made when the first
    // editor asks for them, since the combo store starts the sync queue.
    std::function<ComboRepository &()> combos;
    std::function<ComboCategoryRepository &()> comboCategories;
    // The tenant's auto-accept switches: their first use starts their load,
    // so they are made when the first screen asks for them.
    std::function<AutoAcceptNotifier &()> autoAccept;
    // What the top bar's bell, the notification panel, the launcher's stock
    // count and the status screen read.
    NotificationHolders notifications;
    CashDrawerService &drawer;
    // The duplicate-print guard.
    PrintLedger &printLedger;
    // This terminal on the restaurant's local network.
    LanSyncServiceInterface &lan;
    // Made when the first screen asks for them: their first use starts a read,
    // a fetch or a refresh, or they are made with the sync service.
    std::function<PrintRoutingService &()> printRouting;
    std::function<WaiterPrinterDeviceService &()> waiterPrinterDevice;
    std::function<PaymentMethodsService &()> paymentMethods;
    std::function<SalesChannelsNotifier &()> activeSalesChannels;
    std::function<PashaBankPaymentService &()> bankPayments;
    std::function<OrderCancellations &()> cancellations;
    std::function<LoyaltySettlement &()> loyaltySettlement;
    std::function<CategoryOrderSaver &()> categoryOrder;
    std::function<TableCreator &()> tableCreator;
    std::function<WaiterDeleteLockNotifier &()> deleteLock;
    std::function<OrderService &()> orders;
    // The tenant's loyalty switches of the moment.
    std::function<LoyaltyFlags()> loyaltyFlags;
    // The secure store the settings screens keep their keys in.
    velmora::platform::AppSecureStorage &secureStorage;
    // The terminal's own printer and the layout it prints in.
    velmora::printing::ThermalPrinterService &thermalPrinter;
    // Made when the first screen asks for them: the settings and the tenant's
    // switches start a read, the connection status starts watching the
    // server, the sync service makes its neighbours, the print service's
    // client connects.
    std::function<SettingsService &()> settings;
    std::function<FeatureFlagsService &()> featureFlags;
    std::function<velmora::platform::ConnectionStatusNotifier &()> connectionStatus;
    std::function<SyncService &()> sync;
    std::function<velmora::printing::PrintBridgeClient &()> printBridge;
    // The road of every print of the terminal, with its journal and audit, and
    // the check whether a printer answers; made at their first use, over the
    // print bridge.
    std::function<PrintDispatch &()> printDispatch;
    std::function<PrinterReachability &()> printerReachability;
    // What was printed, with the outcome, for the print centre and its reprints.
    velmora::printing::PrintJournal &printJournal;
    // Where the screens write the problems they meet.
    velmora::platform::DiagnosticsLog &diagnostics;
};

} // namespace velmora::pos
