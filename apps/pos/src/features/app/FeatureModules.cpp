#include "features/app/FeatureModules.h"

#include "core/placeholders/NeighbourServices.h"

#include "features/audit/AuditModule.h"
#include "features/auth/AuthModule.h"
#include "features/dashboard/DashboardModule.h"
#include "features/display/DisplayModule.h"
#include "features/hardware/HardwareModule.h"
#include "features/inventory/InventoryModule.h"
#include "features/integrations/IntegrationsModule.h"
#include "features/loyalty/LoyaltyModule.h"
#include "features/modifiers/ModifiersModule.h"
#include "features/reports/ReportsModule.h"
#include "features/orders/OrdersModule.h"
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

// The one place a feature is added to the program.
std::vector<std::unique_ptr<FeatureModule>> featureModules(const FrameServices &services)
{
    std::vector<std::unique_ptr<FeatureModule>> modules;
    modules.push_back(std::make_unique<SplashModule>(services.session));
    modules.push_back(std::make_unique<AuthModule>());
    // The launcher and the cart share the selling screen's customer picker.
    auto pos =
            std::make_unique<PosModule>(services.session, services.display, services.sellingData);
    modules.push_back(
            std::make_unique<DashboardModule>(pos->customerPicker(), services.sellingData));
    modules.push_back(std::move(pos));
    modules.push_back(std::make_unique<SettingsModule>());
    modules.push_back(std::make_unique<StaffModule>());
    modules.push_back(std::make_unique<LoyaltyModule>());
    modules.push_back(std::make_unique<ModifiersModule>(services.sellingData));
    modules.push_back(std::make_unique<TablesModule>());
    modules.push_back(std::make_unique<InventoryModule>(services.lowStock, services.sellingData));
    modules.push_back(std::make_unique<ReportsModule>());
    // Before the integrations: both are second in the system section, and
    // the status row comes first there.
    modules.push_back(std::make_unique<StatusModule>());
    modules.push_back(std::make_unique<IntegrationsModule>());
    modules.push_back(std::make_unique<DisplayModule>(services.display));
    modules.push_back(std::make_unique<SaleSetupModule>());
    modules.push_back(std::make_unique<RestaurantInfoModule>());
    modules.push_back(std::make_unique<ThemeSettingsModule>());
    modules.push_back(std::make_unique<AuditModule>());
    modules.push_back(std::make_unique<SupportModule>());
    auto hardware = std::make_unique<HardwareModule>(services.sellingData);
    const HardwareModule &installedFirst = *hardware;
    modules.push_back(std::move(hardware));
    modules.push_back(std::make_unique<OrdersModule>(services.sellingData));
    modules.push_back(std::make_unique<TerminalsModule>());
    modules.push_back(std::make_unique<ReceiptModule>());
    modules.push_back(std::make_unique<ServiceModeModule>());
    modules.push_back(std::make_unique<PrintCenterModule>(installedFirst));
    return modules;
}
