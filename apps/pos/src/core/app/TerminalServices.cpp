/*
 * Owns the long-lived services of one terminal and hands them out by reference. The constructor
 * makes the ones others are built on, in the order of their dependencies; many more are made at
 * first use through onFirstUse, so asking for one pulls in whatever its factory asks for. Shared
 * code reaches the instance in force through current(). frameServices() and featureServices()
 * bundle references and deferred lookups for the layers above. At the end finishPendingWork()
 * gives running work a limited time, and the destructor then releases services in a written order.
 */
#include "core/app/TerminalServices.h"
#include "core/inventory/InventoryLists.h"
#include "core/inventory/InventoryService.h"
#include "core/inventory/RecipeService.h"

#include "platform/async/Detached.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "core/app/DesignScale.h"
#include "core/auth/BackgroundPictures.h"
#include "core/auth/AuthService.h"
#include "core/auth/AuthSession.h"
#include "core/auth/StaffCredentialsCache.h"
#include "platform/connectivity/ConnectionStatusNotifier.h"
#include "platform/connectivity/Connectivity.h"
#include "platform/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/hardware/nfc/NfcService.h"
#include "core/hardware/nfc/PcscNfcReader.h"
#include "core/hardware/nfc/UsbCardReaderService.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/PrintBridgeClient.h"
#include "printing/PrintJournal.h"
#include "core/hardware/printer/PrintAudit.h"
#include "core/hardware/printer/PrintLedger.h"
#include "core/hardware/printer/PrinterReachability.h"
#include "printing/ThermalPrinterService.h"
#include "core/orderprinting/waiter/WaiterOrderPrinter.h"
#include "core/orderprinting/waiter/WaiterPrinterDeviceService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/integrations/bot/BotSettingsClient.h"
#include "core/integrations/delivery/DeliveryIntegrationService.h"
#include "core/integrations/ekassa/EkassaService.h"
#include "core/lan/LanDiscoveryService.h"
#include "core/lan/LanElectionService.h"
#include "core/lan/LanServer.h"
#include "core/lan/LanServerOnDemand.h"
#include "core/lan/LanSyncService.h"
#include "core/realtime/LowStockNotifier.h"
#include "core/realtime/PosSocketService.h"
#include "core/realtime/SocketStatusNotifier.h"
#include "core/router/AppRouter.h"
#include "platform/storage/DeviceConfigBackup.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/support/SupportLauncher.h"
#include "core/sync/SyncService.h"
#include "core/staff/StaffListNotifier.h"
#include "core/loyalty/LoyaltyHolders.h"
#include "core/loyalty/LoyaltyRepository.h"
#include "core/staff/StaffRepository.h"
#include "core/reports/ReportsService.h"
#include "core/audit/AuditService.h"
#include "core/reports/ExpensesService.h"
#include "core/catalog/CatalogRepository.h"
#include "core/catalog/ComboCategoryRepository.h"
#include "core/catalog/ComboRepository.h"
#include "core/sync/CategoryOrderSaver.h"
#include "core/sync/TableCreator.h"
#include "core/orderprinting/KitchenSend.h"
#include "core/orderprinting/OrderReceipts.h"
#include "core/orders/OrderService.h"
#include "core/checkout/CartSend.h"
#include "core/orders/OrderCancellations.h"
#include "core/loyalty/LoyaltySettlement.h"
#include "platform/realtime/AlertTones.h"
#include "core/realtime/AutoAcceptNotifier.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/realtime/PrintJobsClient.h"
#include "core/orders/RecentLocalPrints.h"
#include "core/settings/SettingsService.h"
#include "core/payments/PashaBankPaymentService.h"
#include "core/payments/PaymentMethods.h"
#include "core/payments/SalesChannelService.h"
#include "core/theme/ThemeService.h"
#include "platform/update/UpdateInstallerService.h"
#include "platform/update/UpdateNotifier.h"
#include "platform/update/UpdateService.h"
#include "core/cart/CartNotifier.h"
#include "core/settings/SettingsService.h"
#include "core/orders/WaiterDeleteLockNotifier.h"
#include "core/update/TerminalVersion.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <functional>

using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcServices, "velmora.services")

namespace {

// The instance that current() hands out. A new TerminalServices puts itself here and remembers the
// one before in m_previous, so a test's own instance can stand in front of another and give the
// place back when it ends.
TerminalServices *g_current = nullptr;

// Runs the event loop until `done` holds or the deadline passes; true when done.
bool processEventsUntil(const std::function<bool()> &done, const QDeadlineTimer &deadline)
{
    // Without an application object there is no event loop to run, so the answer is given at once
    // from the present state. Work that is already done also returns here and costs no tick.
    if (done() || !QCoreApplication::instance())
        return done();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    // The condition is looked at every 5 ms while the loop delivers the events that let the work
    // go on. The deadline is checked only on a tick, so even one that has already passed gives the
    // events a turn of about 5 ms before the loop ends.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

} // namespace

TerminalServices::TerminalServices()
    : TerminalServices(Options{})
{
}

TerminalServices::TerminalServices(Options options)
    : m_previous(g_current)
{
    // Set before anything is made, so that a service reaching current() from its own constructor
    // finds this instance. The two access functions below capture nothing and look up current() at
    // each call, so they follow whichever instance is current.
    g_current = this;
    // The shared code writes its problem lines and finds its texts through these.
    DiagnosticsLog::setProgramAccess(
            []() -> DiagnosticsLog & { return current().diagnosticsLog(); });
    setTranslationsAccess([]() -> TranslationsProvider & { return current().translations(); });
    // When a service's constructor throws, this object's destructor does not run, so the catch
    // below has to give g_current back; otherwise it would point at an object that never came to
    // life. The services already made are released by their unique_ptr members.
    try {
        m_tones = options.tones ? std::move(options.tones) : std::make_unique<QuietTones>();
        m_backup = std::make_unique<DeviceConfigBackup>();
        // Read before the std::move below takes the store out of the options. A store handed in by
        // the caller is used as it is, without the refill from the backup.
        const bool systemStore = !options.secureStore;
        m_storage =
                std::make_unique<AppSecureStorage>(AppSecureStorage::kTerminalServiceName,
                                                   std::move(options.secureStore), m_backup.get());
        // A keyring emptied under the device is refilled before the services
        // made below read it.
        if (systemStore)
            m_storage->refillFromBackupBeforeFirstUse();
        // From here on services take references to ones made above them, so the lines cannot be
        // reordered freely: the log and the API client need the storage, and the sign-in service
        // needs the client, the storage and the staff cache.
        m_diagnostics = std::make_unique<DiagnosticsLog>(*m_storage);
        m_api = std::make_unique<ApiClient>(kApiBaseUrl(), *m_storage);
        m_eventReporter = std::make_unique<EventReporter>(*m_api, *m_storage);
        m_staffCache = std::make_unique<StaffCredentialsCache>(*m_api, *m_storage);
        m_auth = std::make_unique<AuthService>(*m_api, *m_storage, *m_staffCache);
        m_database = std::make_unique<AppDatabase>();
        m_printLayout = std::make_unique<PrintLayoutHolder>();
        m_thermalPrinter = std::make_unique<ThermalPrinterService>(*m_printLayout);
        m_printJournal = std::make_unique<PrintJournal>();
        m_cashDrawer = std::make_unique<CashDrawerService>();
        m_printLedger = std::make_unique<PrintLedger>(*m_database);
        m_updateService = std::make_unique<UpdateService>(terminalVersion());
        m_updateInstaller = std::make_unique<UpdateInstallerService>();
        m_supportLauncher = std::make_unique<SupportLauncher>(SupportLauncher::defaultConfig());
        m_nfc = std::make_unique<NfcService>(options.nfcReader ? std::move(options.nfcReader)
                                                               : std::make_unique<PcscNfcReader>());
        m_nfcEnrollment = std::make_unique<NfcEnrollmentStore>(*m_storage);
        // Writes as the signed-in staff member; lets go of the offline records
        // and card PINs of the members it changes.
        m_staffRepository = std::make_unique<StaffRepository>(
                *m_api,
                StaffRepository::Neighbours{.writerRole =
                                                    [auth = m_auth.get()] {
                                                        // The role is looked up when the function is called,
                                                        // so it follows whoever is signed in then; with
                                                        // nobody signed in it is a null string.
                                                        const AuthState &state = auth->state();
                                                        return state.isSignedIn()
                                                                ? state.normalizedRole()
                                                                : QString();
                                                    },
                                            .credentials = m_staffCache.get(),
                                            .cards = m_nfcEnrollment.get()});
        m_reports = std::make_unique<ReportsService>(*m_api, *m_database);
        m_audit = std::make_unique<AuditService>(*m_api);
        m_expenses = std::make_unique<ExpensesService>(*m_api);
        m_usbCardReader = std::make_unique<UsbCardReaderService>();
        m_theme = std::make_unique<ThemeService>();
        m_designScale = std::make_unique<DesignScale>();
        m_router = std::make_unique<AppRouter>();
        m_lanDiscovery = std::make_unique<LanDiscoveryService>(m_diagnostics.get());
        m_lanElection = std::make_unique<LanElectionService>(*m_lanDiscovery);
        // Made when this terminal first serves as its restaurant's master, not
        // while it starts.
        m_lanServer =
                std::make_unique<LanServerOnDemand>([this]() -> std::unique_ptr<LanServerControl> {
                    LanServer::Options lanServerOptions;
                    // The incoming-order listeners live on the socket service: without
                    // one (never made, or already gone) nobody listens.
                    lanServerOptions.announceOrder = [this](const QrOrderNotification &order) {
                        // m_posSocket is tested directly instead of calling posSocket(), which
                        // would make the socket service just to announce an order.
                        if (!m_tearingDown && m_posSocket)
                            m_posSocket->dispatchExternalOrder(order);
                    };
                    // sync() would make the service if nothing had used it yet. During the
                    // teardown the LAN server is released after the sync service, and sync() would
                    // then stop the program, so entries queued that late are not passed on.
                    lanServerOptions.entriesQueued = [this] {
                        if (!m_tearingDown)
                            startDetached(sync().entriesQueued(), "relayed entries queued");
                    };
                    return std::make_unique<LanServer>(*m_database, *m_lanDiscovery,
                                                       std::move(lanServerOptions));
                });
        // The tenant id is read through a function, so the store can be asked again when the
        // present value is needed. The bare storage pointer holds because the destructor releases
        // m_lanSync before m_storage.
        m_lanSync = std::make_unique<LanSyncService>(
                LanSyncParts{*m_lanDiscovery, *m_lanElection, *m_lanServer, m_database.get()},
                [storage = m_storage.get()] { return storage->read(SecureStoreKeys::kTenantId); });
        // The restaurant key follows the tenant the terminal is tied to.
        QObject::connect(m_auth.get(), &AuthService::changed, m_lanSync.get(),
                         &LanSyncService::rereadTenant);
    } catch (...) {
        g_current = m_previous;
        throw;
    }
}

// The order of release is written out instead of being left to the members' declaration order,
// because services hold references to one another and a user may still need what it uses while it
// is being destroyed. finishPendingWork() comes before the flag is set, so work coming to its end
// can still reach, and even make, a service.
TerminalServices::~TerminalServices()
{
    finishPendingWork();
    // From here on nothing is made any more; a service reached after its
    // destruction stops the program instead of being used.
    m_tearingDown = true;
    m_inventoryLists.reset();
    m_recipes.reset();
    m_inventory.reset();
    // Holds the printing configuration services reset below.
    m_orderCancellations.reset();
    m_autoAccept.reset();
    m_printJobs.reset();
    m_notifications.reset();
    m_notificationPrinter.reset();
    m_recentLocalPrints.reset(); // after the cart's Send, the cancellations and the notifications
    m_socketStatus.reset();
    m_lowStock.reset();
    m_posSocket.reset();
    m_pashaBankPayments.reset();
    m_loyaltyCustomers.reset();
    m_loyaltyConfig.reset();
    m_loyaltyRepository.reset();
    m_staffList.reset();
    m_salesChannels.reset();
    m_salesChannelService.reset();
    m_paymentMethods.reset();
    m_waiterPrinterDevice.reset();
    m_botSettings.reset();
    m_deliveryIntegrations.reset();
    m_printRouting.reset();
    m_hardwareConfig.reset();
    m_backgroundPictures.reset();
    m_waiterDeleteLock.reset();
    m_catalogRepository.reset();
    m_orderService.reset();
    m_orderReceipts.reset(); // after the order service, which prints through them
    m_ekassa.reset();        // after the order's receipts, which use both
    // After the order's receipts; nothing that holds them prints from here on.
    m_printDispatch.reset();
    m_printAudit.reset();
    m_printerReachability.reset();
    m_printBridge.reset();
    m_comboCategoryRepository.reset();
    m_comboRepository.reset();
    m_loyaltySettlement.reset();
    m_sync.reset();
    m_updateNotifier.reset();
    m_connectionStatus.reset();
    m_connectivity.reset();
    m_featureFlags.reset();
    // The translations follow the settings, so they go before them. The network monitor closes the
    // group because the sync service and both connection watchers above were made over it.
    m_translations.reset();
    m_settings.reset();
    m_networkMonitor.reset();

    // From here the releases run in the exact reverse of the constructor's order. m_session, which
    // is made at first use, is fitted in just before the sign-in service it was made over.
    m_lanSync.reset();
    m_lanServer.reset();
    m_lanElection.reset();
    m_lanDiscovery.reset();
    m_router.reset();
    m_designScale.reset();
    m_theme.reset();
    m_usbCardReader.reset();
    m_expenses.reset();
    m_audit.reset();
    m_reports.reset();
    m_staffRepository.reset();
    m_nfcEnrollment.reset();
    m_nfc.reset(); // ends a poll under way and waits for the reader thread
    m_supportLauncher.reset();
    m_updateInstaller.reset();
    m_updateService.reset();
    m_printLedger.reset();
    m_cashDrawer.reset();
    m_printJournal.reset(); // writes the journal's newest state
    m_thermalPrinter.reset();
    m_printLayout.reset();
    m_database.reset(); // runs the queued jobs, closes the file, joins the worker thread
    m_session.reset();
    m_auth.reset();
    m_staffCache.reset();
    m_eventReporter.reset();
    m_api.reset();
    m_diagnostics.reset();
    m_storage.reset();
    m_backup.reset();
    m_tones.reset();

    // Instances are expected to end in the reverse of the order they were made in: with A made and
    // then B, B's end puts A back. One that ends while another is current leaves g_current alone
    // and logs it.
    if (g_current == this)
        g_current = m_previous;
    else
        qCCritical(lcServices) << "terminal services ended out of the order they were made in";
}

TerminalServices &TerminalServices::current()
{
    if (!g_current)
        qFatal("A single-instance service of the terminal was used with no TerminalServices alive: "
               "main makes one right after the application object, test programs get one from "
               "their "
               "bootstrap, a test may make its own.");
    return *g_current;
}

// Ends the program instead of returning, so a caller such as onFirstUse never gets as far as
// making the service again.
void TerminalServices::gone(const char *name)
{
    qFatal("%s was used after the terminal's services were torn down.", name);
}

// Hands out the service in `slot`, making it when the slot is empty. The slot is filled only after
// `make` has returned. A factory must therefore not reach its own accessor, directly or through
// another service's constructor, or the calls would recurse without end; and a factory that throws
// leaves the slot empty, so the next call tries again. Once the teardown has begun, a service that
// still exists is handed out as before, but an empty slot stops the program with `name` in the
// message.
template<class T, class Make>
T &TerminalServices::onFirstUse(std::unique_ptr<T> &slot, const char *name, Make make)
{
    if (!slot) {
        if (m_tearingDown)
            gone(name);
        slot = make();
    }
    return *slot;
}

NetworkMonitor &TerminalServices::networkMonitor()
{
    return onFirstUse(m_networkMonitor, "NetworkMonitor",
                      [] { return std::make_unique<SystemNetworkMonitor>(); });
}

SettingsService &TerminalServices::settings()
{
    // Starts loading the stored values: first used when the root application is
    // built, after start-up refilled the secure store from the backup file.
    return onFirstUse(m_settings, "SettingsService", [this] {
        return std::make_unique<SettingsService>(secureStorage(), printLayout());
    });
}

TranslationsProvider &TerminalServices::translations()
{
    return onFirstUse(m_translations, "TranslationsProvider",
                      [this] { return translationsFollowing(settings()); });
}

FeatureFlagsService &TerminalServices::featureFlags()
{
    return onFirstUse(m_featureFlags, "FeatureFlagsService", [this] {
        auto service = std::make_unique<FeatureFlagsService>(apiClient());
        // Never fails; the flags change when the cache has been read.
        startDetached(service->loadCache(), "feature flags cache load");
        // The load may still be under way here. It works on the heap object itself, which stays
        // where it is when the pointer moves into the slot, so the running coroutine is not
        // disturbed.
        return service;
    });
}

ConnectivityWatcher &TerminalServices::connectivity()
{
    return onFirstUse(m_connectivity, "ConnectivityWatcher",
                      [this] { return std::make_unique<ConnectivityWatcher>(networkMonitor()); });
}

ConnectionStatusNotifier &TerminalServices::connectionStatus()
{
    return onFirstUse(m_connectionStatus, "ConnectionStatusNotifier", [this] {
        return std::make_unique<ConnectionStatusNotifier>(apiClient(), networkMonitor());
    });
}

UpdateNotifier &TerminalServices::updateNotifier()
{
    return onFirstUse(m_updateNotifier, "UpdateNotifier", [this] {
        UpdateService &service = updateService();
        return std::make_unique<UpdateNotifier>([&service] { return service.check(); });
    });
}

SyncService &TerminalServices::sync()
{
    // Noted before onFirstUse fills the slot, because afterwards there is no telling whether this
    // call made the service.
    const bool first = !m_sync;
    SyncService &service = onFirstUse(m_sync, "SyncService", [this] {
        SyncService::Options options;
        options.lan = &lanSync();
        return std::make_unique<SyncService>(
                database(), apiClient(), secureStorage(), networkMonitor(), eventReporter(),
                staffCredentialsCache(), diagnosticsLog(), std::move(options));
    });
    // Its refusal hooks must be in place before the first replay.
    if (first) {
        // Made outside the factory, when m_sync is already filled: a call to sync() from one of
        // these constructors would find the service instead of starting a second one. Both are in
        // place when the first call of sync() returns, which loyaltySettlement() and
        // comboRepository() rely on.
        m_loyaltySettlement = std::make_unique<LoyaltySettlement>(
                database(), apiClient(), service, networkMonitor(), diagnosticsLog(),
                eventReporter());
        m_comboRepository = std::make_unique<ComboRepository>(
                database(), service.pendingWrites(), diagnosticsLog(), eventReporter(),
                ComboRepository::Neighbours{.mayEditCatalog = catalogEditorCheck()});
    }
    return service;
}

// The check keeps a pointer to the sign-in service and reads its state whenever it is called, so a
// sign-out or a change of staff member counts from the next call on, without remaking the
// repositories that hold the check. With nobody signed in the answer is no.
std::function<bool()> TerminalServices::catalogEditorCheck() const
{
    return [auth = m_auth.get()] {
        const AuthState &state = auth->state();
        return state.isSignedIn() && state.isCatalogEditor();
    };
}

ComboRepository &TerminalServices::comboRepository()
{
    // Called for its side effect: the first call of sync() fills m_comboRepository.
    sync();
    return made(m_comboRepository, "ComboRepository");
}

ComboCategoryRepository &TerminalServices::comboCategoryRepository()
{
    return onFirstUse(m_comboCategoryRepository, "ComboCategoryRepository", [this] {
        return std::make_unique<ComboCategoryRepository>(
                database(),
                ComboCategoryRepository::Neighbours{.mayEditCatalog = catalogEditorCheck()});
    });
}

LoyaltySettlement &TerminalServices::loyaltySettlement()
{
    sync();
    return made(m_loyaltySettlement, "LoyaltySettlement");
}

OrderService &TerminalServices::orderService()
{
    // Making the order service pulls in a chain: the sync service with its loyalty settlement and
    // combo repository, and the receipts, which through printPeers() bring in ekassa, the print
    // bridge and the print dispatch. The factories of these must therefore not ask for
    // orderService().
    return onFirstUse(m_orderService, "OrderService", [this] {
        return std::make_unique<OrderService>(database(), sync(), apiClient(), orderReceipts());
    });
}

OrderReceipts &TerminalServices::orderReceipts()
{
    return onFirstUse(m_orderReceipts, "OrderReceipts", [this] {
        return std::make_unique<OrderReceipts>(database(), sync(), *m_tones, printPeers());
    });
}

KitchenSend &TerminalServices::kitchenSend()
{
    return onFirstUse(m_kitchenSend, "KitchenSend", [this] {
        return std::make_unique<KitchenSend>(database(), orderService(),
                                             KitchenSend::Peers{.events = eventReporter(),
                                                                .directPrinter = thermalPrinter(),
                                                                .dispatch = printDispatch()});
    });
}

OrderReceipts::PrintPeers TerminalServices::printPeers()
{
    return {.ekassa = ekassa(),
            .events = eventReporter(),
            .directPrinter = thermalPrinter(),
            .bridge = printBridge(),
            .drawer = cashDrawer(),
            .dispatch = printDispatch()};
}

// The cart's Send, the order cancellations and the notifications are given this same instance, so
// they work on one common record instead of each keeping its own.
RecentLocalPrints &TerminalServices::recentLocalPrints()
{
    return onFirstUse(m_recentLocalPrints, "RecentLocalPrints",
                      [] { return std::make_unique<RecentLocalPrints>(); });
}

OrderCancellations &TerminalServices::orderCancellations()
{
    return onFirstUse(m_orderCancellations, "OrderCancellations", [this] {
        // The settings go in as a function, not as a value, so their present state is read when it
        // is needed. The other services are passed directly and are thus made now if nothing has
        // used them yet.
        return std::make_unique<OrderCancellations>(
                database(), apiClient(), orderService(), sync(), hardwareConfig(), printRouting(),
                recentLocalPrints(), [this] { return settings().state(); });
    });
}

// Makes a new CartSend at each call, owned by the caller and kept in no slot here, since it is
// bound to the cart passed in. The services behind it are the shared ones owned by this object, so
// the result must be gone before they are released.
std::unique_ptr<CartSend> TerminalServices::makeCartSend(CartNotifier &cart)
{
    return std::make_unique<CartSend>(orderService(), kitchenSend(), database(), cart,
                                      hardwareConfig(), printRouting(), diagnosticsLog(),
                                      recentLocalPrints());
}

CatalogRepository &TerminalServices::catalogRepository()
{
    return onFirstUse(m_catalogRepository, "CatalogRepository", [this] {
        // The sync service is reached only from inside the two functions, so making the repository
        // does not make it. The editor check follows the same rule as the one given to the combo
        // repositories.
        return std::make_unique<CatalogRepository>(
                apiClient(),
                CatalogRepository::Neighbours{
                        .pullMasterData = [this] { return sync().pullMasterData(); },
                        .mayEditCatalog = catalogEditorCheck(),
                        .savedCategoryPosition =
                                [this](QString categoryId, qint64 sortOrder) {
                                    return sync().categoryOrder().keepSavedPosition(
                                            std::move(categoryId), sortOrder);
                                }});
    });
}

WaiterDeleteLockNotifier &TerminalServices::waiterDeleteLock()
{
    // Starts reading the stored lock.
    return onFirstUse(m_waiterDeleteLock, "WaiterDeleteLockNotifier", [this] {
        return std::make_unique<WaiterDeleteLockNotifier>(secureStorage());
    });
}

BackgroundPictures &TerminalServices::backgroundPictures()
{
    return onFirstUse(m_backgroundPictures, "BackgroundPictures",
                      [this] { return std::make_unique<BackgroundPictures>(secureStorage()); });
}

PrintBridgeClient &TerminalServices::printBridge()
{
    return onFirstUse(m_printBridge, "PrintBridgeClient",
                      [] { return std::make_unique<PrintBridgeClient>(); });
}

PrintDispatch &TerminalServices::printDispatch()
{
    return onFirstUse(m_printDispatch, "PrintDispatch", [this] {
        // Made here for the dispatch, which is given a reference to it, and kept in a member so
        // that the destructor can release it after the dispatch. It brings in the hardware
        // configuration, whose own factory does not ask for the dispatch, so no circle arises.
        m_printAudit = std::make_unique<PrintAudit>(apiClient(), hardwareConfig());
        return std::make_unique<PrintDispatch>(printBridge(), printJournal(), *m_printAudit);
    });
}

PrinterReachability &TerminalServices::printerReachability()
{
    return onFirstUse(m_printerReachability, "PrinterReachability",
                      [this] { return std::make_unique<PrinterReachability>(printBridge()); });
}

HardwareConfigService &TerminalServices::hardwareConfig()
{
    return onFirstUse(m_hardwareConfig, "HardwareConfigService", [this] {
        return std::make_unique<HardwareConfigService>(secureStorage(), thermalPrinter(),
                                                       printLayout(), cashDrawer());
    });
}

PrintRoutingService &TerminalServices::printRouting()
{
    return onFirstUse(m_printRouting, "PrintRoutingService",
                      [this] { return std::make_unique<PrintRoutingService>(secureStorage()); });
}

// Who may change the integrations: the owners (owner, admin, super admin)
// signed in at the moment of the call.
static std::function<bool()> integrationOwners(AuthService &auth)
{
    return [&auth] {
        const AuthState &state = auth.state();
        return state.isSignedIn() && state.isAdministrator();
    };
}

EkassaService &TerminalServices::ekassa()
{
    return onFirstUse(m_ekassa, "EkassaService", [this] {
        return std::make_unique<EkassaService>(apiClient(), EkassaService::Clock::system(),
                                               integrationOwners(authService()));
    });
}

DeliveryIntegrationService &TerminalServices::deliveryIntegrations()
{
    return onFirstUse(m_deliveryIntegrations, "DeliveryIntegrationService", [this] {
        return std::make_unique<DeliveryIntegrationService>(apiClient(),
                                                            integrationOwners(authService()));
    });
}

BotSettingsClient &TerminalServices::botSettings()
{
    return onFirstUse(m_botSettings, "BotSettingsClient", [this] {
        return std::make_unique<BotSettingsClient>(apiClient(), integrationOwners(authService()));
    });
}

FrameAssemblyServices TerminalServices::frameServices()
{
    // The values written as plain calls are made right here, in the order they are listed, so this
    // call creates the session, sync, socket, print-job and low-stock services if nothing has used
    // them yet. The notifications, the cart's Send and the waiter printer device are functions and
    // are looked up or made when called. Those functions keep `this`, so they must not be called
    // after this object has ended.
    return {.session = session(),
            .sync = sync(),
            .socket = posSocket(),
            .printJobs = printJobs(),
            .lowStock = lowStock(),
            .notifications = [this] { return static_cast<QObject *>(&notifications()); },
            .database = database(),
            .cartSend = [this](CartNotifier &cart) { return makeCartSend(cart); },
            .drawer = cashDrawer(),
            .waiterPrinterDevice = [this]() -> WaiterPrinterDeviceService & {
                return waiterPrinterDevice();
            },
            .thermalPrinter = thermalPrinter(),
            .printJournal = printJournal()};
}

FeatureServices TerminalServices::featureServices()
{
    // Members given as a plain call refer to a service that exists when this returns, while those
    // given as a lambda are looked up at each use. A lambda does not mean that its service is
    // still unmade: the notifications below already bring in the order service and with it the
    // sync service, although `.orders` and `.sync` are functions. The lambdas keep `this` and work
    // only while this object lives.
    return {.api = apiClient(),
            .database = database(),
            .auth = authService(),
            .router = router(),
            .cards = nfcEnrollmentStore(),
            .staff = staffRepository(),
            .nfc = nfcService(),
            .usbCards = usbCardReader(),
            .staffList = [this]() -> StaffListNotifier & { return staffList(); },
            .updates = [this]() -> UpdateNotifier & { return updateNotifier(); },
            .updateInstaller = updateInstaller(),
            .connectivity = [this]() -> ConnectivityWatcher & { return connectivity(); },
            .hardware = [this]() -> HardwareConfigService & { return hardwareConfig(); },
            .loyalty = [this]() -> LoyaltyRepository & { return loyaltyRepository(); },
            .loyaltyConfig = [this]() -> LoyaltyConfigNotifier & { return loyaltyConfig(); },
            .loyaltyCustomers =
                    [this](const QString &search) { return loyaltyCustomers().of(search); },
            .audit = auditService(),
            .backgrounds = backgroundPictures(),
            .reports = reportsService(),
            .expenses = expensesService(),
            .support = supportLauncher(),
            .salesChannels = salesChannelService(),
            .botSettings = botSettings(),
            .delivery = deliveryIntegrations(),
            .ekassa = ekassa(),
            .inventory = inventory(),
            .inventoryLists = inventoryLists(),
            .scale = designScale(),
            .themeVariant = [this] { return themeVariant(); },
            .recipes = recipes(),
            .catalog = catalogRepository(),
            .combos = [this]() -> ComboRepository & { return comboRepository(); },
            .comboCategories = [this]() -> ComboCategoryRepository & {
                return comboCategoryRepository();
            },
            .autoAccept = [this]() -> AutoAcceptNotifier & { return autoAccept(); },
            .notifications = {.notifications = notifications(),
                              .lowStock = lowStock(),
                              .socket = socketStatus()},
            .drawer = cashDrawer(),
            .printLedger = printLedger(),
            .lan = lanSync(),
            .printRouting = [this]() -> PrintRoutingService & { return printRouting(); },
            .waiterPrinterDevice = [this]() -> WaiterPrinterDeviceService & {
                return waiterPrinterDevice();
            },
            .paymentMethods = [this]() -> PaymentMethodsService & { return paymentMethods(); },
            .activeSalesChannels = [this]() -> SalesChannelsNotifier & { return salesChannels(); },
            .bankPayments = [this]() -> PashaBankPaymentService & { return pashaBankPayments(); },
            .cancellations = [this]() -> OrderCancellations & { return orderCancellations(); },
            .loyaltySettlement = [this]() -> LoyaltySettlement & { return loyaltySettlement(); },
            .categoryOrder = [this]() -> CategoryOrderSaver & { return sync().categoryOrder(); },
            .tableCreator = [this]() -> TableCreator & { return sync().tableCreator(); },
            .deleteLock = [this]() -> WaiterDeleteLockNotifier & { return waiterDeleteLock(); },
            .orders = [this]() -> OrderService & { return orderService(); },
            .loyaltyFlags = [this] { return featureFlags().state().loyalty; },
            .secureStorage = secureStorage(),
            .thermalPrinter = thermalPrinter(),
            .settings = [this]() -> SettingsService & { return settings(); },
            .featureFlags = [this]() -> FeatureFlagsService & { return featureFlags(); },
            .connectionStatus = [this]() -> ConnectionStatusNotifier & {
                return connectionStatus();
            },
            .sync = [this]() -> SyncService & { return sync(); },
            .printBridge = [this]() -> PrintBridgeClient & { return printBridge(); },
            .printDispatch = [this]() -> PrintDispatch & { return printDispatch(); },
            .printerReachability = [this]() -> PrinterReachability & {
                return printerReachability();
            },
            .printJournal = printJournal(),
            .diagnostics = diagnosticsLog()};
}

SessionInterface &TerminalServices::session()
{
    return onFirstUse(m_session, "AuthSession",
                      [this] { return std::make_unique<AuthSession>(authService()); });
}

WaiterPrinterDeviceService &TerminalServices::waiterPrinterDevice()
{
    return onFirstUse(m_waiterPrinterDevice, "WaiterPrinterDeviceService", [this] {
        return std::make_unique<WaiterPrinterDeviceService>(apiClient(), secureStorage(), lanSync(),
                                                            session());
    });
}

NotificationNotifier &TerminalServices::notifications()
{
    return onFirstUse(m_notifications, "NotificationNotifier", [this] {
        // Made along with the notifier and kept in its own member, because the dependencies below
        // carry only a bare pointer to it.
        m_notificationPrinter = std::make_unique<WaiterOrderPrinter>(
                apiClient(), database(), printLedger(), orderService(), diagnosticsLog(),
                printLayout(), printDispatch());
        NotificationNotifier::Deps deps;
        deps.listeners = &posSocket();
        deps.printer = m_notificationPrinter.get();
        deps.orders = &orderService();
        deps.routing = &printRouting();
        deps.hardware = &hardwareConfig();
        deps.diagnostics = &diagnosticsLog();
        deps.recentPrints = &recentLocalPrints();
        deps.tones = m_tones.get();
        deps.settings = [this] { return settings().state(); };
        // Worked out at each call from the present state. While deviceId() is empty,
        // terminalChosen is false; chosenIsMe and role are taken as the device service and the LAN
        // service report them at that moment. The waiter printer service is made at the first such
        // question, not together with the notifier.
        deps.situation = [this] {
            const WaiterPrinterDeviceService &device = waiterPrinterDevice();
            return WaiterPrintSituation{.terminalChosen = device.deviceId().has_value(),
                                        .chosenIsMe = device.isMe(),
                                        .role = lanSync().role()};
        };
        return std::make_unique<NotificationNotifier>(std::move(deps));
    });
}

PrintJobsClient &TerminalServices::printJobs()
{
    return onFirstUse(m_printJobs, "PrintJobsClient", [this] {
        PrintJobsClient::Options options;
        // The id is asked for through the sync service only when this function is called, so
        // making the client neither makes the sync service nor waits for the id.
        options.deviceId = [this] { return sync().getDeviceId(); };
        return std::make_unique<PrintJobsClient>(apiClient(), std::move(options));
    });
}

AutoAcceptNotifier &TerminalServices::autoAccept()
{
    return onFirstUse(m_autoAccept, "AutoAcceptNotifier", [this] {
        auto holder = std::make_unique<AutoAcceptNotifier>(apiClient());
        startDetached(holder->refresh(), "auto-accept load");
        return holder;
    });
}

PaymentMethodsService &TerminalServices::paymentMethods()
{
    return onFirstUse(m_paymentMethods, "PaymentMethodsService", [] {
        auto service = std::make_unique<PaymentMethodsService>();
        // Never fails; the set changes when the stored choice has been read.
        startDetached(service->loadStored(), "payment methods load");
        return service;
    });
}

SalesChannelService &TerminalServices::salesChannelService()
{
    return onFirstUse(m_salesChannelService, "SalesChannelService",
                      [this] { return std::make_unique<SalesChannelService>(apiClient()); });
}

SalesChannelsNotifier &TerminalServices::salesChannels()
{
    return onFirstUse(m_salesChannels, "SalesChannelsNotifier", [this] {
        auto holder = std::make_unique<SalesChannelsNotifier>(salesChannelService());
        // Never fails; the list is loading until the first answer.
        startDetached(holder->reload(), "sales channels load");
        return holder;
    });
}

PashaBankPaymentService &TerminalServices::pashaBankPayments()
{
    return onFirstUse(m_pashaBankPayments, "PashaBankPaymentService",
                      [this] { return std::make_unique<PashaBankPaymentService>(apiClient()); });
}

StaffListNotifier &TerminalServices::staffList()
{
    return onFirstUse(m_staffList, "StaffListNotifier", [this] {
        auto holder = std::make_unique<StaffListNotifier>(staffRepository());
        // Never fails; the list is loading until the first answer.
        startDetached(holder->reload(), "staff list load");
        return holder;
    });
}

LoyaltyRepository &TerminalServices::loyaltyRepository()
{
    return onFirstUse(m_loyaltyRepository, "LoyaltyRepository",
                      [this] { return std::make_unique<LoyaltyRepository>(apiClient()); });
}

LoyaltyConfigNotifier &TerminalServices::loyaltyConfig()
{
    return onFirstUse(m_loyaltyConfig, "LoyaltyConfigNotifier", [this] {
        return std::make_unique<LoyaltyConfigNotifier>(loyaltyRepository());
    });
}

LoyaltyCustomersFamily &TerminalServices::loyaltyCustomers()
{
    return onFirstUse(m_loyaltyCustomers, "LoyaltyCustomersFamily", [this] {
        return std::make_unique<LoyaltyCustomersFamily>(loyaltyRepository());
    });
}

// Holds the notifier only weakly: its users own it together, and it goes with the last of them.
// Two calls while a user still holds it give the same object; a call after the last one let go
// makes a new one over the theme service.
std::shared_ptr<ThemeVariantNotifier> TerminalServices::themeVariant()
{
    // lock() takes a share in the object, so it cannot vanish between the test and the return. As
    // this comes before the teardown check, a notifier that is still alive is handed out even
    // then.
    if (auto existing = m_themeVariant.lock())
        return existing;
    if (m_tearingDown)
        gone("ThemeVariantNotifier");
    auto created = std::make_shared<ThemeVariantNotifier>(themeService());
    m_themeVariant = created;
    return created;
}

InventoryService &TerminalServices::inventory()
{
    return onFirstUse(m_inventory, "InventoryService", [this] {
        return std::make_unique<InventoryService>(apiClient(), [auth = m_auth.get()] {
            const AuthState &state = auth->state();
            return state.isSignedIn() && state.isManager();
        });
    });
}

RecipeService &TerminalServices::recipes()
{
    return onFirstUse(m_recipes, "RecipeService", [this] {
        return std::make_unique<RecipeService>(apiClient(), [auth = m_auth.get()] {
            const AuthState &state = auth->state();
            return state.isSignedIn() && state.isManager();
        });
    });
}

InventoryProviders &TerminalServices::inventoryLists()
{
    return onFirstUse(m_inventoryLists, "InventoryProviders", [this] {
        // Takes the two services as functions, so making the lists does not in itself make either
        // of them; they are looked up when a list asks.
        return std::make_unique<InventoryProviders>(
                [this]() -> InventoryService & { return inventory(); },
                [this]() -> RecipeService & { return recipes(); });
    });
}

// Stops the sources of new work, then runs the event loop until the work under way has ended or
// one shared limit is used up. The order of the waits follows the data: a sync cycle still reports
// to the log and the secure store, the log is built on the secure store, and the store's
// operations add writes for the backup file. Waiting for the backup first would miss what the
// earlier stages still add.
void TerminalServices::finishPendingWork()
{
    if (m_finished)
        return;
    // Set before the waits, because they run the event loop, and an event handler that calls this
    // again must return instead of nesting another wait.
    m_finished = true;

    // Nothing new starts: the periodic checks and the card poll stop.
    m_auth->dispose();
    // The sign-in and card services come from the constructor and need no test. The ones below are
    // made at first use, so an empty slot means there is nothing to stop, and calling the accessor
    // would make the service only to dispose of it.
    m_nfc->stopPolling();
    if (m_updateNotifier)
        m_updateNotifier->dispose();
    if (m_connectionStatus)
        m_connectionStatus->dispose();
    if (m_sync)
        m_sync->dispose();
    if (m_waiterPrinterDevice)
        m_waiterPrinterDevice->dispose();
    if (m_printJobs)
        m_printJobs->stop();
    if (m_posSocket)
        m_posSocket->dispose();

    // One deadline serves the waits together, so closing takes about kFinishLimit and not that
    // time for each stage. If the sync wait uses it up, a later wait whose work is not done still
    // gets one 5 ms tick.
    const QDeadlineTimer deadline(kFinishLimit);
    // A sync cycle or push under way ends first: its writes belong to the
    // queue, and it reports through the problem log and the secure store.
    const bool syncEnded =
            processEventsUntil([this] { return !m_sync || !m_sync->isBusy(); }, deadline);
    // A print-job poll under way acknowledges what it printed.
    const bool printJobsEnded =
            processEventsUntil([this] { return !m_printJobs || !m_printJobs->isBusy(); }, deadline);
    // The problem log's save waiting for its timer runs now; secure-store
    // operations under way (and the backup-file updates of their device keys) end.
    const QCoro::Task<> logSaved = m_diagnostics->flush();
    bool finished = processEventsUntil([&] { return logSaved.isReady() && !m_storage->isBusy(); },
                                       deadline);
    // Then every write still queued for the backup file.
    if (finished) {
        // Flushed only once the store is idle, since a store operation still running could queue
        // another backup write after the flush. When the store or the log did not finish in time,
        // this step is left out.
        const QCoro::Task<> backupWritten = m_backup->flush();
        finished = processEventsUntil([&] { return backupWritten.isReady(); }, deadline);
    }
    if (!finished || !syncEnded || !printJobsEnded)
        qCWarning(lcServices) << "work of the terminal's services did not finish within"
                              << kFinishLimit.count() << "ms; closing without it";
}

PosSocketService &TerminalServices::posSocket()
{
    return onFirstUse(m_posSocket, "PosSocketService", [this] {
        PosSocketService::Environment environment;
        // The sync service is reached only when an order event arrives, so the
        // socket does not make it earlier than before.
        environment.pullOpenOrders = [this] {
            startDetached(sync().pullOpenOrders(), "open-orders pull");
        };
        return std::make_unique<PosSocketService>(apiClient(), secureStorage(),
                                                  std::move(environment));
    });
}

LowStockNotifier &TerminalServices::lowStock()
{
    return onFirstUse(m_lowStock, "LowStockNotifier", [this] {
        // The tones object is made first in the constructor and released last, so this reference
        // and the ones given to the receipts and the notifications stay valid.
        return std::make_unique<LowStockNotifier>(posSocket(), apiClient(), *m_tones);
    });
}

SocketStatusNotifier &TerminalServices::socketStatus()
{
    return onFirstUse(m_socketStatus, "SocketStatusNotifier",
                      [this] { return std::make_unique<SocketStatusNotifier>(posSocket()); });
}

// The service is made in the constructor, so this only reads the slot and can be const, unlike the
// first-use accessors, which may have to fill theirs. Callers get the interface and not the
// concrete class.
LanSyncServiceInterface &TerminalServices::lanSync() const
{
    return made(m_lanSync, "LanSyncService");
}

} // namespace velmora::pos
