#include "features/orders/OrdersModule.h"

#include "features/module/FeatureRegistry.h"
#include "features/orders/OpenOrdersScreen.h"
#include "features/orders/OrderHistoryScreen.h"

void OrdersModule::install(FeatureRegistry &registry)
{
    registry.addPage(QStringLiteral("open_orders"), [](const RouteMatch &) -> QWidget * {
        return new OpenOrdersScreen(liveOpenOrdersSources());
    });
    registry.addPage(QStringLiteral("order_history"), [](const RouteMatch &) -> QWidget * {
        return new OrderHistoryScreen(liveOrderHistorySources());
    });
}
