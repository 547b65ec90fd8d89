/*
 * Registers the builders of the open-tables board and the order history under their route names.
 * The services are asked for inside the builders, so they are made when a page is built and not at
 * install.
 */
#include "features/orders/OrdersModule.h"

#include "features/module/FeatureRegistry.h"
#include "features/orders/OpenOrdersScreen.h"
#include "features/orders/OrderHistoryScreen.h"

namespace velmora::pos {

void OrdersModule::install(FeatureRegistry &registry)
{
    // The builder holds this module by pointer, so the module has to outlive the registry's use of
    // it.
    registry.addPage(QStringLiteral("open_orders"), [this](const RouteMatch &) -> QWidget * {
        return buildOverSellingData(m_sellingData, [this](SellingScreenData &data) {
            return new OpenOrdersScreen(liveOpenOrdersSources(data, m_services()));
        });
    });
    registry.addPage(QStringLiteral("order_history"), [this](const RouteMatch &) -> QWidget * {
        return buildOverSellingData(m_sellingData, [this](SellingScreenData &data) {
            return new OrderHistoryScreen(liveOrderHistorySources(data, m_services()));
        });
    });
}

} // namespace velmora::pos
