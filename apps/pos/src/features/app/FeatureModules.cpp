/*
 * Builds the terminal's list of feature modules: each one is constructed with the services it
 * works with, taken from the frame, the program, the picture picker or the picture loader, and
 * appended in installation order. Some modules lend something to others, so construction order and
 * list order differ in places: the catalog's editors go to the selling screen, the selling
 * screen's customer picker goes to the dashboard, and the print center is built over the hardware
 * and receipt modules. What a payment or an order screen needs is gathered by lambdas when they
 * are called, not while the list is built.
 */
#include "features/app/FeatureModules.h"

#include "core/app/FeatureServices.h"
#include "core/app/FrameServices.h"

#include "features/audit/AuditModule.h"
#include "features/auth/AuthModule.h"
#include "features/catalog/CatalogModule.h"
#include "features/dashboard/DashboardModule.h"
#include "features/display/DisplayModule.h"
#include "features/hardware/HardwareModule.h"
#include "features/inventory/InventoryModule.h"
#include "features/integrations/IntegrationsModule.h"
#include "features/loyalty/LoyaltyModule.h"
#include "features/modifiers/ModifiersModule.h"
#include "features/reports/ReportsModule.h"
#include "features/orders/OrdersModule.h"
#include "features/payment/PaymentDialogDeps.h"
#include "features/pos/PosModule.h"
#include "features/printcenter/PrintCenterModule.h"
#include "features/receipt/ReceiptModule.h"
#include "features/servicemode/ServiceModeModule.h"
#include "features/restaurantinfo/RestaurantInfoModule.h"
#include "features/salesetup/SaleSetupModule.h"
#include "features/settings/SettingsModule.h"
#include "features/splash/SplashModule.h"
#include "features/staff/StaffModule.h"
#include "features/tables/TablesModule.h"
#include "features/status/StatusModule.h"
#include "features/support/SupportModule.h"
#include "features/terminals/TerminalsModule.h"
#include "features/themesettings/ThemeSettingsModule.h"

using namespace velmora::uikit;

namespace velmora::pos {

// The one place a feature is added to the program.
std::vector<std::unique_ptr<FeatureModule>> featureModules(const FrameServices &services,
                                                           const FeatureServices &program,
                                                           PicturePicker &pictures,
                                                           NetworkImageLoader &pictureLoader)
{
    // A module's position in this vector is its place in the installation order, so a new feature
    // is appended where it should be installed, not simply at the end. When the vector grows it
    // moves the unique_ptrs and leaves the modules at their heap addresses, which the references
    // taken further down rely on.
    std::vector<std::unique_ptr<FeatureModule>> modules;
    // What a payment works with, asked for when a dialog's screen is built.
    const std::function<PaymentServices()> payment =
            [methods = program.paymentMethods, &staff = program.staff, bank = program.bankPayments,
             &auth = program.auth, settings = program.settings,
             connection = program.connectionStatus, network = program.connectivity,
             hardware = program.hardware] {
                // methods and bank are run on every call, so each payment gets what they return at
                // that moment, while settings, connection, network and hardware are passed on as
                // captured. staff and auth are captured by reference, so the objects behind them
                // must outlive every copy of this function.
                return PaymentServices{.methods = methods(),
                                       .staff = staff,
                                       .bank = bank(),
                                       .auth = auth,
                                       .settings = settings,
                                       .connection = connection,
                                       .network = network,
                                       .hardware = hardware};
            };
    modules.push_back(
            std::make_unique<SplashModule>(services.session, program.scale, program.router));
    // Designated initializers must follow the order in which the struct declares its fields, here
    // and in the Services lists below. A field added to AuthServices therefore goes at the
    // matching spot in this list, or the code does not compile.
    modules.push_back(
            std::make_unique<AuthModule>(AuthServices{.auth = program.auth,
                                                      .router = program.router,
                                                      .backgrounds = program.backgrounds,
                                                      .nfc = program.nfc,
                                                      .usbCards = program.usbCards,
                                                      .cards = program.cards,
                                                      .updates = program.updates,
                                                      .connectivity = program.connectivity,
                                                      .hardware = program.hardware,
                                                      .settings = program.settings}));
    // The selling screen's edit mode opens the catalog's editors.
    auto catalog = std::make_unique<CatalogModule>(
            CatalogEditorServices{.catalog = program.catalog,
                                  .combos = program.combos,
                                  .comboCategories = program.comboCategories,
                                  .pictures = pictures,
                                  .pictureLoader = pictureLoader,
                                  .auth = program.auth},
            services.sellingData, program.router);
    // The launcher and the cart share the selling screen's customer picker.
    auto pos = std::make_unique<PosModule>(
            services.session, services.display, services.sellingData, program.notifications,
            catalog->editors(),
            PosModule::Services{.auth = program.auth,
                                .router = program.router,
                                .database = program.database,
                                .nfc = program.nfc,
                                .cards = program.cards,
                                .pictures = pictureLoader,
                                .salesChannels = program.activeSalesChannels,
                                .categoryOrder = program.categoryOrder,
                                .loyaltySettlement = program.loyaltySettlement,
                                .payment = payment,
                                .settings = program.settings,
                                .featureFlags = program.featureFlags,
                                .hardware = program.hardware,
                                .updates = program.updates,
                                .installer = program.updateInstaller,
                                .connection = program.connectionStatus,
                                .orders = program.orders,
                                .customers = {.db = program.database,
                                              .api = program.api,
                                              .sync = program.sync,
                                              .diagnostics = program.diagnostics,
                                              .nfc = program.nfc,
                                              .cards = program.cards,
                                              .cardReader = program.usbCards,
                                              .auth = program.auth,
                                              .loyalty = program.loyaltyFlags}});

    // PosModule has already been given catalog->editors(). After this move the local pointer is
    // null, so any further use of the catalog module has to come before this line. The selling
    // screen exists by now but is not appended yet, because the dashboard goes in between.
    modules.push_back(std::move(catalog));
    // The dashboard stands before the selling screen in the list yet needs its customer picker,
    // which is why pos is constructed earlier and appended later. With the two appends swapped,
    // pos would be null here and pos->customerPicker() would go through a null pointer. The
    // low-stock source is program.notifications.lowStock, while the inventory module is given
    // services.lowStock.
    modules.push_back(std::make_unique<DashboardModule>(pos->customerPicker(), services.sellingData,
                                                        program.notifications.lowStock,
                                                        program.auth, program.router));
    // Only the ownership moves into the list. The module itself stays where it was allocated, so
    // the picker handed to the dashboard is not disturbed.
    modules.push_back(std::move(pos));
    // deleteLock is the same member the order screens work with: here it is passed on uncalled,
    // while the orders lambda below calls it each time it gathers its services.
    modules.push_back(std::make_unique<SettingsModule>(
            SettingsModule::Services{.autoAccept = program.autoAccept,
                                     .deleteLock = program.deleteLock,
                                     .settings = program.settings,
                                     .sync = program.sync,
                                     .api = program.api,
                                     .database = program.database,
                                     .auth = program.auth,
                                     .router = program.router}));
    // Two members of program are easy to swap here: .staff takes program.staffList, while
    // .repository takes program.staff, the one the payment function passes on under the name
    // staff.
    modules.push_back(
            std::make_unique<StaffModule>(StaffModule::Services{.staff = program.staffList,
                                                                .repository = program.staff,
                                                                .cards = program.cards,
                                                                .cardReader = program.usbCards,
                                                                .auth = program.auth,
                                                                .router = program.router}));
    // The names need the same care as for the staff module: .repository is program.loyalty and
    // .config is program.loyaltyConfig, whereas the selling screen's customer services and the
    // order screens get program.loyaltyFlags under the name loyalty. cards and usbCards are shared
    // with the sign-in, selling and staff modules.
    modules.push_back(std::make_unique<LoyaltyModule>(
            LoyaltyModule::Services{.config = program.loyaltyConfig,
                                    .customers = program.loyaltyCustomers,
                                    .repository = program.loyalty,
                                    .cards = program.cards,
                                    .cardReader = program.usbCards,
                                    .router = program.router}));
    // services.sellingData is a function, not the data: FrameAssembly::frame() fills it with a
    // lambda that looks the data up when it is called. The catalog, selling, dashboard, inventory,
    // hardware and orders modules are given the same function, so they share one source of selling
    // data with this module.
    modules.push_back(std::make_unique<ModifiersModule>(services.sellingData, program.api,
                                                        program.auth, program.router));
    modules.push_back(std::make_unique<TablesModule>(TablesModule::Services{
            .api = program.api, .database = program.database, .router = program.router}));
    // .pictures is the picker here and .pictureLoader the loader, as in the catalog's services.
    // The selling screen and the reports use .pictures for the loader instead, so the field name
    // alone does not tell which of the two is meant.
    modules.push_back(std::make_unique<InventoryModule>(
            InventoryModule::Services{.lowStock = services.lowStock,
                                      .inventory = program.inventory,
                                      .lists = program.inventoryLists,
                                      .recipes = program.recipes,
                                      .catalog = program.catalog,
                                      .sellingData = services.sellingData,
                                      .pictures = pictures,
                                      .pictureLoader = pictureLoader,
                                      .database = program.database,
                                      .router = program.router}));
    // program.printDispatch also goes to the hardware, service mode and print center modules, so a
    // change to it reaches printing from all four.
    modules.push_back(std::make_unique<ReportsModule>(
            ReportsModule::Services{.reports = program.reports,
                                    .expenses = program.expenses,
                                    .pictures = pictureLoader,
                                    .hardware = program.hardware,
                                    .dispatch = program.printDispatch,
                                    .settings = program.settings,
                                    .auth = program.auth,
                                    .router = program.router}));
    // Before the integrations: both are second in the system section, and
    // the status row comes first there.
    modules.push_back(std::make_unique<StatusModule>(
            StatusModule::Services{.socket = program.notifications.socket,
                                   .lan = program.lan,
                                   .connection = program.connectionStatus,
                                   .hardware = program.hardware,
                                   .routing = program.printRouting,
                                   .reachability = program.printerReachability,
                                   .sync = program.sync,
                                   .database = program.database,
                                   .auth = program.auth,
                                   .router = program.router}));
    modules.push_back(std::make_unique<IntegrationsModule>(
            IntegrationsModule::Services{.bot = program.botSettings,
                                         .delivery = program.delivery,
                                         .ekassa = program.ekassa,
                                         .settings = program.settings,
                                         .auth = program.auth,
                                         .router = program.router}));
    // services.display belongs to the frame and is also what the selling screen was given, so both
    // modules are built over the same display service.
    modules.push_back(std::make_unique<DisplayModule>(services.display, program.router));
    // .channels and .active are separate members of program: the selling screen gets only
    // activeSalesChannels, under the field name salesChannels. paymentMethods is the function the
    // payment lambda runs for each payment; here it is passed on uncalled.
    modules.push_back(std::make_unique<SaleSetupModule>(
            SaleSetupModule::Services{.channels = program.salesChannels,
                                      .active = program.activeSalesChannels,
                                      .paymentMethods = program.paymentMethods,
                                      .router = program.router}));
    // This module and the next three take one service of the program and the router by position,
    // without a Services struct, so the order of the arguments matters.
    modules.push_back(std::make_unique<RestaurantInfoModule>(program.settings, program.router));
    modules.push_back(std::make_unique<ThemeSettingsModule>(program.themeVariant, program.router));
    modules.push_back(std::make_unique<AuditModule>(program.audit, program.router));
    modules.push_back(std::make_unique<SupportModule>(program.support, program.router));
    // Held in a local before it is appended, because the print center needs it as a HardwareModule
    // and the list gives access to it only as a FeatureModule.
    auto hardware = std::make_unique<HardwareModule>(
            HardwareModule::Services{.sellingData = services.sellingData,
                                     .hardware = program.hardware,
                                     .routing = program.printRouting,
                                     .waiterDevice = program.waiterPrinterDevice,
                                     .drawer = program.drawer,
                                     .nfc = program.nfc,
                                     .lan = program.lan,
                                     .storage = program.secureStorage,
                                     .printer = program.thermalPrinter,
                                     .bridge = program.printBridge,
                                     .dispatch = program.printDispatch,
                                     .api = program.api,
                                     .sync = program.sync,
                                     .router = program.router});
    // Taken before the move below, since *hardware would go through a null pointer afterwards. The
    // reference stays good because the module keeps its heap address, but it ends with the list's
    // element, so the list must keep this module for as long as the print center uses it.
    const HardwareModule &installedFirst = *hardware;
    modules.push_back(std::move(hardware));
    // The orders module gets a function that gathers its services instead of the services
    // themselves. The lambda copies payment, a local that ends when featureModules returns, and
    // holds database, api, auth and router by reference, so those four must outlive the module.
    modules.push_back(std::make_unique<OrdersModule>(
            services.sellingData,
            [orders = program.orders, cancellations = program.cancellations,
             hardware = program.hardware, routing = program.printRouting,
             deleteLock = program.deleteLock, payment = payment, loyalty = program.loyaltyFlags,
             &database = program.database, &api = program.api, &auth = program.auth,
             connection = program.connectionStatus, sync = program.sync,
             settings = program.settings, &router = program.router] {
                // orders, cancellations, hardware, routing, deleteLock and payment are called anew
                // each time, in that order, as braced initializers are evaluated from left to
                // right; payment() in turn runs methods() and bank(). loyalty, connection, sync
                // and settings are passed on as captured. hardware differs between the two sets:
                // an order screen gets the result of hardware(), while the payment services inside
                // it get the function itself.
                return OrderScreenServices{.orders = orders(),
                                           .cancellations = cancellations(),
                                           .hardware = hardware(),
                                           .routing = routing(),
                                           .deleteLock = deleteLock(),
                                           .payment = payment(),
                                           .loyalty = loyalty,
                                           .database = database,
                                           .api = api,
                                           .auth = auth,
                                           .connection = connection,
                                           .sync = sync,
                                           .settings = settings,
                                           .router = router};
            }));
    modules.push_back(std::make_unique<TerminalsModule>(program.lan, program.router));
    // Kept in a local for the same reason as the hardware module: the print center takes it as a
    // ReceiptModule.
    auto receipt = std::make_unique<ReceiptModule>(
            ReceiptModule::Services{.printer = program.thermalPrinter,
                                    .settings = program.settings,
                                    .auth = program.auth,
                                    .hardware = program.hardware,
                                    .router = program.router});
    // Like installedFirst, this has to be bound before the next line empties the local pointer.
    const ReceiptModule &receiptFirst = *receipt;
    modules.push_back(std::move(receipt));
    modules.push_back(std::make_unique<ServiceModeModule>(
            ServiceModeModule::Services{.lan = program.lan,
                                        .storage = program.secureStorage,
                                        .log = program.diagnostics,
                                        .hardware = program.hardware,
                                        .routing = program.printRouting,
                                        .dispatch = program.printDispatch,
                                        .router = program.router}));
    // Comes after the hardware and receipt modules because it is constructed from references to
    // both. program.orders is passed on uncalled here, unlike in the orders lambda, which hands
    // over its result.
    modules.push_back(std::make_unique<PrintCenterModule>(
            installedFirst, receiptFirst,
            PrintCenterModule::Services{.printer = program.thermalPrinter,
                                        .ledger = program.printLedger,
                                        .journal = program.printJournal,
                                        .orders = program.orders,
                                        .settings = program.settings,
                                        .hardware = program.hardware,
                                        .routing = program.printRouting,
                                        .dispatch = program.printDispatch,
                                        .api = program.api,
                                        .router = program.router}));
    // A vector of unique_ptrs cannot be copied, so returning the local hands it over whole and the
    // caller becomes the sole owner of the modules. Their addresses do not change, so the
    // references given to the print center remain valid.
    return modules;
}

} // namespace velmora::pos
