#include "InventoryModule.h"

#include "InventoryListScreen.h"
#include "LowStockScreen.h"
#include "StockCategoriesScreen.h"

#include "core/async/Detached.h"
#include "core/inventory/InventoryService.h"
#include "core/placeholders/NeighbourServices.h"
#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"

#include <QUuid>

namespace {

InventorySources inventorySources()
{
    return InventorySources{
            .service = InventoryService::instance(),
            .stockList = [] { return stockListProvider(); },
            .lowStock = [] { return lowStockProvider(); },
            .categories = [] { return stockCategoriesProvider(); },
            .invalidateStockList = [] { invalidateStockList(); },
            .invalidateLowStock = [] { invalidateLowStock(); },
            .invalidateCategories = [] { invalidateStockCategories(); },
            .refreshWarnings =
                    [] {
                        startDetached(Neighbours::lowStock().refreshFromServer(),
                                      "low-stock warnings refresh");
                    },
            .newIdempotencyKey = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
            .now = [] { return QDateTime::currentDateTime(); },
            .open = [](const QString &path) { AppRouter::instance().push(path); },
            // Back to the page it was opened from; opened directly, to the settings.
            .back =
                    [] {
                        AppRouter &router = AppRouter::instance();
                        if (router.canPop())
                            router.pop();
                        else
                            router.go(QStringLiteral("/settings"));
                    },
    };
}

} // namespace

void InventoryModule::install(FeatureRegistry &registry)
{
    registry.addPage(QStringLiteral("inventory"), [](const RouteMatch &) {
        return static_cast<QWidget *>(new InventoryListScreen(inventorySources()));
    });
    registry.addPage(QStringLiteral("low_stock"), [](const RouteMatch &) {
        return static_cast<QWidget *>(new LowStockScreen(inventorySources()));
    });
    registry.addPage(QStringLiteral("stock_categories"), [](const RouteMatch &) {
        return static_cast<QWidget *>(new StockCategoriesScreen(inventorySources()));
    });
}
