#pragma once

#include "core/app/FeatureServices.h"
#include "core/app/FrameAssemblyServices.h"
#include "core/hardware/nfc/NfcReader.h"
#include "core/orderprinting/OrderReceipts.h"
#include "core/orders/OrderService.h"
#include "platform/realtime/AlertTones.h"
#include "platform/storage/AppSecureStorage.h"

#include <chrono>
#include <functional>
#include <memory>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class ConnectionStatusNotifier;
}
namespace velmora::platform {
class ConnectivityWatcher;
}
namespace velmora::platform {
class DeviceConfigBackup;
}
namespace velmora::platform {
class DiagnosticsLog;
}
namespace velmora::platform {
class NetworkMonitor;
}
namespace velmora::printing {
class PrintJournal;
}
namespace velmora::printing {
class PrintBridgeClient;
}
namespace velmora::printing {
class PrintLayoutHolder;
}
namespace velmora::printing {
class ThermalPrinterService;
}
namespace velmora::platform {
class TranslationsProvider;
}
namespace velmora::platform {
class UpdateInstallerService;
}
namespace velmora::platform {
class UpdateNotifier;
}
namespace velmora::platform {
class UpdateService;
}

namespace velmora::pos {

class AppDatabase;
class AppRouter;
class AutoAcceptNotifier;
class AuthService;
class AuthSession;
class SessionInterface;
class CartNotifier;
class DesignScale;
class EventReporter;
class EkassaService;
class DeliveryIntegrationService;
class BotSettingsClient;
class FeatureFlagsService;
class HardwareConfigService;
class LanDiscoveryService;
class LanElectionService;
class LanServerOnDemand;
class LanSyncService;
class LanSyncServiceInterface;
class NfcEnrollmentStore;
class NfcService;
class NotificationNotifier;
class OrderService;
class KitchenSend;
class CartSend;
class OrderCancellations;
class LoyaltySettlement;
class PashaBankPaymentService;
class PaymentMethodsService;
class PosSocketService;
class LowStockNotifier;
class SocketStatusNotifier;
class StaffListNotifier;
class LoyaltyRepository;
class LoyaltyConfigNotifier;
class LoyaltyCustomersFamily;
class StaffRepository;
class ReportsService;
class AuditService;
class ExpensesService;
class CatalogRepository;
class ComboCategoryRepository;
class ComboRepository;
class CashDrawerService;
class PrintAudit;
class PrintDispatch;
class PrinterReachability;
class PrintJobsClient;
class PrintLedger;
class RecentLocalPrints;
class PrintRoutingService;
class SalesChannelService;
class SalesChannelsNotifier;
class SettingsService;
class StaffCredentialsCache;
class SyncService;
class SupportLauncher;
class ThemeService;
class ThemeVariantNotifier;
class InventoryService;
class InventoryProviders;
class RecipeService;
class UsbCardReaderService;
class WaiterDeleteLockNotifier;
class WaiterOrderPrinter;
class WaiterPrinterDeviceService;
class BackgroundPictures;

// The owner of the terminal's single-instance services. `main` makes one right
// after the application object; the test programs get one from their bootstrap.
// It makes the services in the order they depend on each other and, before the
// application object ends, lets their pending work finish and destroys them in
// the reverse order. `X::instance()` and the `…Provider()` functions reach the
// services through the live owner; without one they stop the program.
//
// The state holders that start reading stored values or checking the network
// as soon as they exist (settings, texts, feature flags, connectivity, server
// status, update checks) are made at their first use, so that work starts
// where it always did (the settings, for instance, only after start-up has
// refilled the secure store). They are destroyed in their place in the order,
// whenever they were made.
class TerminalServices
{
public:
    struct Options
    {
        // The secure store's backend; none: the operating system's (QtKeychain).
        std::unique_ptr<velmora::platform::SecureStoreBackend> secureStore;
        // The NFC card reader; none: PC/SC.
        std::unique_ptr<NfcReader> nfcReader;
        // Where the alert tones sound (the program: its audio output); none: quiet.
        std::unique_ptr<velmora::platform::AlertTones> tones;
    };

    // How long finishPendingWork waits at most.
    static constexpr std::chrono::milliseconds kFinishLimit{5000};

    TerminalServices();
    explicit TerminalServices(Options options);
    ~TerminalServices();
    TerminalServices(const TerminalServices &) = delete;
    TerminalServices &operator=(const TerminalServices &) = delete;

    // The live owner (the latest made, when a test makes one of its own over the
    // test program's). Stops the program with a message when there is none.
    static TerminalServices &current();

    // Stops the periodic checks and the card poll, then runs the event loop
    // until the work under way has finished: secure-store operations, the
    // problem log's pending save, queued writes of the backup file (at most
    // kFinishLimit). Called once: `main` calls it when its event loop has ended,
    // while the screens that started the work still exist; otherwise the
    // destructor does. The database finishes its queued jobs when destroyed.
    void finishPendingWork();

    // Made with the owner, in this order.
    velmora::platform::DeviceConfigBackup &deviceConfigBackup() const
    {
        return made(m_backup, "DeviceConfigBackup");
    }
    velmora::platform::AppSecureStorage &secureStorage() const
    {
        return made(m_storage, "AppSecureStorage");
    }
    velmora::platform::DiagnosticsLog &diagnosticsLog() const
    {
        return made(m_diagnostics, "DiagnosticsLog");
    }
    velmora::platform::ApiClient &apiClient() const { return made(m_api, "ApiClient"); }
    EventReporter &eventReporter() const { return made(m_eventReporter, "EventReporter"); }
    StaffCredentialsCache &staffCredentialsCache() const
    {
        return made(m_staffCache, "StaffCredentialsCache");
    }
    AuthService &authService() const { return made(m_auth, "AuthService"); }
    AppDatabase &database() const { return made(m_database, "AppDatabase"); }
    // The print layout the settings and the hardware configuration keep
    // current and every document is built in.
    velmora::printing::PrintLayoutHolder &printLayout() const
    {
        return made(m_printLayout, "PrintLayoutHolder");
    }
    velmora::printing::ThermalPrinterService &thermalPrinter() const
    {
        return made(m_thermalPrinter, "ThermalPrinterService");
    }
    velmora::printing::PrintJournal &printJournal() const
    {
        return made(m_printJournal, "PrintJournal");
    }
    CashDrawerService &cashDrawer() const { return made(m_cashDrawer, "CashDrawerService"); }
    PrintLedger &printLedger() const { return made(m_printLedger, "PrintLedger"); }
    velmora::platform::UpdateService &updateService() const
    {
        return made(m_updateService, "UpdateService");
    }
    velmora::platform::UpdateInstallerService &updateInstaller() const
    {
        return made(m_updateInstaller, "UpdateInstallerService");
    }
    SupportLauncher &supportLauncher() const { return made(m_supportLauncher, "SupportLauncher"); }
    NfcService &nfcService() const { return made(m_nfc, "NfcService"); }
    NfcEnrollmentStore &nfcEnrollmentStore() const
    {
        return made(m_nfcEnrollment, "NfcEnrollmentStore");
    }
    StaffRepository &staffRepository() const { return made(m_staffRepository, "StaffRepository"); }
    ReportsService &reportsService() const { return made(m_reports, "ReportsService"); }
    AuditService &auditService() const { return made(m_audit, "AuditService"); }
    ExpensesService &expensesService() const { return made(m_expenses, "ExpensesService"); }
    UsbCardReaderService &usbCardReader() const
    {
        return made(m_usbCardReader, "UsbCardReaderService");
    }
    ThemeService &themeService() const { return made(m_theme, "ThemeService"); }
    DesignScale &designScale() const { return made(m_designScale, "DesignScale"); }
    AppRouter &router() const { return made(m_router, "AppRouter"); }
    // This terminal on its restaurant's local network; silent until started
    // with a tenant id stored (LanSyncService).
    LanSyncServiceInterface &lanSync() const;

    // Made at first use, after everything above.
    velmora::platform::NetworkMonitor &networkMonitor();
    SettingsService &settings();
    velmora::platform::TranslationsProvider &translations();
    FeatureFlagsService &featureFlags();
    velmora::platform::ConnectivityWatcher &connectivity();
    velmora::platform::ConnectionStatusNotifier &connectionStatus();
    velmora::platform::UpdateNotifier &updateNotifier();
    // Starts nothing by itself: its cycle begins with start().
    SyncService &sync();
    OrderService &orderService();
    // What the order service prints receipts, chits and the drawer kick through.
    OrderReceipts &orderReceipts();
    KitchenSend &kitchenSend();
    // What the order's receipts print and record with (fiscal service, event
    // reporter, direct printer, bridge, drawer); tests and benchmarks give
    // the receipts they make the same.
    OrderReceipts::PrintPeers printPeers();
    // What this terminal printed itself lately, which the server's echoes
    // must not print again.
    RecentLocalPrints &recentLocalPrints();
    // A Send of `cart` over this terminal's services (each session's cart has
    // its own).
    std::unique_ptr<CartSend> makeCartSend(CartNotifier &cart);
    OrderCancellations &orderCancellations();
    // Made with the sync service: its refusal hooks must be in place before
    // the first replay of the pending server writes.
    LoyaltySettlement &loyaltySettlement();
    // The combos written here first and mirrored to the server; made with the
    // sync service, since it makes the bodies of their waiting writes.
    ComboRepository &comboRepository();
    ComboCategoryRepository &comboCategoryRepository();
    // Writes the menu on the server as the signed-in staff member, then pulls it.
    CatalogRepository &catalogRepository();
    WaiterDeleteLockNotifier &waiterDeleteLock();
    BackgroundPictures &backgroundPictures();
    velmora::printing::PrintBridgeClient &printBridge();
    // The road of every print (journal and audit included), made after the
    // print bridge, the journal, the server client and the hardware
    // configuration; the check whether a printer answers.
    PrintDispatch &printDispatch();
    PrinterReachability &printerReachability();
    // Starts reading the stored hardware configuration; applies it to the
    // thermal printer service, the print layout and the cash drawer (the
    // print audit reads it at each record).
    HardwareConfigService &hardwareConfig();
    // Starts reading the stored print routing.
    PrintRoutingService &printRouting();
    EkassaService &ekassa();
    DeliveryIntegrationService &deliveryIntegrations();
    BotSettingsClient &botSettings();
    // The sign-in service as the frame sees it (the router's session and its
    // changes).
    SessionInterface &session();
    // Which terminal prints the waiters' orders; started by the start-up
    // sequence, refreshed every minute from then on, and at once when someone
    // signs in.
    WaiterPrinterDeviceService &waiterPrinterDevice();
    // The realtime socket client; opens nothing until connect().
    PosSocketService &posSocket();
    // The low-stock list and the socket's connection status, registered with
    // the realtime socket client.
    LowStockNotifier &lowStock();
    SocketStatusNotifier &socketStatus();
    // The incoming orders, calls and automatic printing of what other devices
    // announce; made with the frame's services, before the first frame.
    NotificationNotifier &notifications();
    // The server's print jobs; polls only between start and stop.
    PrintJobsClient &printJobs();
    // The services the application frame's assembly is built over.
    FrameAssemblyServices frameServices();
    // The services the feature modules hand to their screens.
    FeatureServices featureServices();
    // The tenant's auto-accept switches; the first use starts their load.
    AutoAcceptNotifier &autoAccept();
    // Starts reading the stored choice of payment methods.
    PaymentMethodsService &paymentMethods();
    SalesChannelService &salesChannelService();
    // Starts fetching the active sales channels.
    SalesChannelsNotifier &salesChannels();
    PashaBankPaymentService &pashaBankPayments();
    // Starts loading the staff accounts.
    StaffListNotifier &staffList();
    LoyaltyRepository &loyaltyRepository();
    // Loads nothing until a screen watches it.
    LoyaltyConfigNotifier &loyaltyConfig();
    LoyaltyCustomersFamily &loyaltyCustomers();
    // Held by the screens that use it, made anew after the last one let it go.
    std::shared_ptr<ThemeVariantNotifier> themeVariant();
    InventoryService &inventory();
    RecipeService &recipes();
    // The inventory's lists, held by the screens that watch them.
    InventoryProviders &inventoryLists();

private:
    template<class T>
    static T &made(const std::unique_ptr<T> &slot, const char *name)
    {
        if (!slot)
            gone(name);
        return *slot;
    }
    template<class T, class Make>
    T &onFirstUse(std::unique_ptr<T> &slot, const char *name, Make make);
    [[noreturn]] static void gone(const char *name);
    // Whether the signed-in staff member may change the catalog.
    std::function<bool()> catalogEditorCheck() const;

    TerminalServices *m_previous = nullptr;
    bool m_finished = false;
    bool m_tearingDown = false;

    std::unique_ptr<velmora::platform::AlertTones> m_tones; // before everything that sounds them
    std::unique_ptr<velmora::platform::DeviceConfigBackup> m_backup;
    std::unique_ptr<velmora::platform::AppSecureStorage> m_storage;
    std::unique_ptr<velmora::platform::DiagnosticsLog> m_diagnostics;
    std::unique_ptr<velmora::platform::ApiClient> m_api;
    std::unique_ptr<EventReporter> m_eventReporter;
    std::unique_ptr<StaffCredentialsCache> m_staffCache;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<velmora::printing::PrintLayoutHolder> m_printLayout;
    std::unique_ptr<velmora::printing::ThermalPrinterService> m_thermalPrinter;
    std::unique_ptr<velmora::printing::PrintJournal> m_printJournal;
    std::unique_ptr<CashDrawerService> m_cashDrawer;
    std::unique_ptr<PrintLedger> m_printLedger;
    std::unique_ptr<velmora::platform::UpdateService> m_updateService;
    std::unique_ptr<velmora::platform::UpdateInstallerService> m_updateInstaller;
    std::unique_ptr<SupportLauncher> m_supportLauncher;
    std::unique_ptr<NfcService> m_nfc;
    std::unique_ptr<NfcEnrollmentStore> m_nfcEnrollment;
    std::unique_ptr<StaffRepository> m_staffRepository;
    std::unique_ptr<ReportsService> m_reports;   // after m_api and m_database
    std::unique_ptr<AuditService> m_audit;       // after m_api
    std::unique_ptr<ExpensesService> m_expenses; // after m_api
    std::unique_ptr<UsbCardReaderService> m_usbCardReader;
    std::unique_ptr<ThemeService> m_theme;
    std::unique_ptr<DesignScale> m_designScale;
    std::unique_ptr<AppRouter> m_router;
    std::unique_ptr<LanDiscoveryService> m_lanDiscovery;
    std::unique_ptr<LanElectionService> m_lanElection;
    std::unique_ptr<LanServerOnDemand> m_lanServer;
    std::unique_ptr<LanSyncService> m_lanSync;

    std::unique_ptr<velmora::platform::NetworkMonitor> m_networkMonitor;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<velmora::platform::TranslationsProvider> m_translations;
    std::unique_ptr<FeatureFlagsService> m_featureFlags;
    std::unique_ptr<velmora::platform::ConnectivityWatcher> m_connectivity;
    std::unique_ptr<velmora::platform::ConnectionStatusNotifier> m_connectionStatus;
    std::unique_ptr<velmora::platform::UpdateNotifier> m_updateNotifier;
    std::unique_ptr<SyncService> m_sync;
    std::unique_ptr<LoyaltySettlement> m_loyaltySettlement;
    std::unique_ptr<ComboRepository> m_comboRepository;
    std::unique_ptr<ComboCategoryRepository> m_comboCategoryRepository;
    // Before the order's receipts, which print and read fiscal records through them.
    std::unique_ptr<velmora::printing::PrintBridgeClient> m_printBridge;
    std::unique_ptr<PrinterReachability> m_printerReachability; // over the print bridge
    // Over the hardware configuration, the bridge and the journal, before
    // everything that prints through them.
    std::unique_ptr<PrintAudit> m_printAudit;
    std::unique_ptr<PrintDispatch> m_printDispatch;
    std::unique_ptr<EkassaService> m_ekassa;
    std::unique_ptr<OrderReceipts>
            m_orderReceipts; // before the order service, which prints through it
    std::unique_ptr<OrderService> m_orderService;
    std::unique_ptr<KitchenSend> m_kitchenSend;
    std::unique_ptr<RecentLocalPrints> m_recentLocalPrints; // before its writers and readers
    std::unique_ptr<OrderCancellations> m_orderCancellations;
    std::unique_ptr<CatalogRepository> m_catalogRepository;
    std::unique_ptr<WaiterDeleteLockNotifier> m_waiterDeleteLock;
    std::unique_ptr<BackgroundPictures> m_backgroundPictures;
    std::unique_ptr<HardwareConfigService> m_hardwareConfig;
    std::unique_ptr<PrintRoutingService> m_printRouting;
    std::unique_ptr<DeliveryIntegrationService> m_deliveryIntegrations;
    std::unique_ptr<BotSettingsClient> m_botSettings;
    std::unique_ptr<AuthSession> m_session;
    std::unique_ptr<WaiterPrinterDeviceService> m_waiterPrinterDevice;
    std::unique_ptr<PosSocketService> m_posSocket;
    std::unique_ptr<LowStockNotifier> m_lowStock;
    std::unique_ptr<SocketStatusNotifier> m_socketStatus;
    std::unique_ptr<WaiterOrderPrinter> m_notificationPrinter; // made with m_notifications
    std::unique_ptr<NotificationNotifier> m_notifications;
    std::unique_ptr<PrintJobsClient> m_printJobs;
    std::unique_ptr<AutoAcceptNotifier> m_autoAccept;
    std::unique_ptr<PaymentMethodsService> m_paymentMethods;
    std::unique_ptr<SalesChannelService> m_salesChannelService;
    std::unique_ptr<SalesChannelsNotifier> m_salesChannels;
    std::unique_ptr<PashaBankPaymentService> m_pashaBankPayments;
    std::unique_ptr<StaffListNotifier> m_staffList;
    std::unique_ptr<LoyaltyRepository> m_loyaltyRepository;
    std::unique_ptr<LoyaltyConfigNotifier> m_loyaltyConfig;
    std::unique_ptr<LoyaltyCustomersFamily> m_loyaltyCustomers;
    std::weak_ptr<ThemeVariantNotifier> m_themeVariant;
    std::unique_ptr<InventoryService> m_inventory;
    std::unique_ptr<RecipeService> m_recipes;
    std::unique_ptr<InventoryProviders> m_inventoryLists;
};

} // namespace velmora::pos
