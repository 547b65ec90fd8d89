/*
 * Registers the inventory pages and two settings entries with the feature registry, and builds the
 * bundles of functions those pages work through. The page factories keep their own copy of the
 * services, so they can run long after install() has returned, and a factory call builds a new
 * screen with new sources. The sources are mostly small lambdas that hold references to the
 * services and call them on demand, which is why the services have to outlive the pages. The
 * recipes page and the product editor also need the selling data and are therefore built inside
 * buildOverSellingData, which hands it to their builder.
 */
#include "InventoryModule.h"

#include "InventoryListScreen.h"
#include "LowStockScreen.h"
#include "RecipeListScreen.h"
#include "MovementHistoryScreen.h"
#include "StockCategoriesScreen.h"

#include "platform/async/Detached.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/CatalogRepository.h"
#include "core/database/AppDatabase.h"
#include "features/catalog/CatalogEditorFrame.h"
#include "features/catalog/ProductEditDialog.h"
#include "core/inventory/InventoryLists.h"
#include "core/inventory/InventoryService.h"
#include "core/inventory/RecipeService.h"
#include "core/checkout/SellingScreenData.h"
#include "core/realtime/RealtimeInterfaces.h"
#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/set.h"

#include <QUuid>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The product of the terminal's local menu with this id, if any.
QCoro::Task<std::optional<ProductEntity>> localProduct(AppDatabase &db, QString productId)
{
    // The id is taken by value, so the coroutine keeps its own copy while it is suspended; `db`
    // stays a reference and must live until the task ends.
    co_return co_await db.products().getSingleOrNull(db.products().col("id").eq(productId));
}

// Deletes the menu product on the server, then pulls the menu.
QCoro::Task<Result<>> deleteMenuProduct(CatalogRepository &catalog, QString productId)
{
    const Result<CatalogWritten> removed = co_await catalog.deleteProduct(productId);
    // The written value is dropped and the failure alone is passed on, so a caller learns whether
    // the deletion worked and, if not, why.
    if (!removed)
        co_return removed.failure();
    co_return Result<>{};
}

InventorySources inventorySources(const InventoryModule::Services &services)
{
    // The lambdas capture these local names instead of `services`. A capture by reference of a
    // local reference binds to the service object itself, so it remains valid after this function
    // has returned, as long as the service lives.
    LowStockInterface &lowStock = services.lowStock;
    CatalogRepository &catalog = services.catalog;
    PicturePicker &pictures = services.pictures;
    NetworkImageLoader &pictureLoader = services.pictureLoader;
    InventoryProviders &lists = services.lists;
    AppDatabase &db = services.database;
    AppRouter &router = services.router;
    return InventorySources{
            .service = services.inventory,
            .pictures = pictureLoader,
            .stockList = [&lists] { return lists.stockList(); },
            .lowStock = [&lists] { return lists.lowStock(); },
            .categories = [&lists] { return lists.categories(); },
            .invalidateStockList = [&lists] { lists.invalidateStockList(); },
            .invalidateLowStock = [&lists] { lists.invalidateLowStock(); },
            .invalidateCategories = [&lists] { lists.invalidateCategories(); },
            .refreshWarnings =
                    [&lowStock] {
                        // Nothing awaits this task: the calling screen goes on at once and gets no
                        // result back from it.
                        startDetached(lowStock.refreshFromServer(), "low-stock warnings refresh");
                    },
            .newIdempotencyKey = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
            .now = [] { return QDateTime::currentDateTime(); },
            // Back to the page it was opened from; opened directly, to the settings.
            .editProduct =
                    [sellingData = services.sellingData, &catalog, &pictures, &pictureLoader,
                     &db](QWidget *context, const QString &productId,
                          std::function<void(InventorySources::Edited)> done) {
                        // The lookup is asynchronous. `context` guards the callback: if that
                        // widget is destroyed before the product is found, the callback does not
                        // run and `done` is not called.
                        QCoro::connect(
                                localProduct(db, productId), context,
                                [context, done, sellingData, &catalog, &pictures,
                                 &pictureLoader](std::optional<ProductEntity> product) {
                                    // Without a local product there is nothing to open the editor
                                    // with, so the caller is told and no dialog is shown.
                                    if (!product) {
                                        done(InventorySources::Edited::notLocal);
                                        return;
                                    }
                                    // The builder uses `product` and this callback's captures by
                                    // reference, so it must run before the callback returns.
                                    // `done` is copied into the dialog's own callback, since that
                                    // one runs later.
                                    buildOverSellingData(sellingData, [&](SellingScreenData &data) {
                                        return ProductEditDialog::show(
                                                context,
                                                liveCatalogEditorSources(data, catalog, pictures,
                                                                         pictureLoader),
                                                product, [done](std::optional<bool> saved) {
                                                    // Only an explicit true counts as a change. A dialog
                                                    // that closes with false or with no answer at all
                                                    // reports `unchanged`, so the caller can skip a
                                                    // reload.
                                                    done(saved.value_or(false)
                                                                 ? InventorySources::Edited::changed
                                                                 : InventorySources::Edited::
                                                                         unchanged);
                                                });
                                    });
                                });
                    },
            .deleteProduct =
                    [&catalog](QString productId) {
                        return deleteMenuProduct(catalog, std::move(productId));
                    },
            .open = [&router](const QString &path) { router.push(path); },
            .back = [&router] { router.popOr(QStringLiteral("/settings")); },
    };
}

// Gathers what the recipe page needs. The lambdas ask the services each time they are called,
// while data.allProducts() is called once, when the page is built. For the way back, a whole
// inventorySources bundle is made and just its `back` is kept, so this page leaves in the same way
// as the inventory pages.
RecipeListSources recipeSources(const InventoryModule::Services &services, SellingScreenData &data)
{
    InventoryService &inventory = services.inventory;
    return RecipeListSources{
            .editor = {.recipes = services.recipes,
                       .listStock = [&inventory] { return inventory.listStock(); },
                       .newIdempotencyKey =
                               [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }},
            .recipes = [&lists = services.lists] { return lists.recipes(); },
            .products = data.allProducts(),
            .back = inventorySources(services).back,
    };
}

} // namespace

void InventoryModule::install(FeatureRegistry &registry)
{
    // A local copy for the factories to capture by value, which keeps them independent of `this`.
    // Copying Services copies its references, not the services behind them; `sellingData` is the
    // one member held by value.
    const Services services = m_services;
    // The factories ignore the RouteMatch, so these pages take no parameter from their route.
    registry.addPage(QStringLiteral("inventory"), [services](const RouteMatch &) {
        return static_cast<QWidget *>(new InventoryListScreen(inventorySources(services)));
    });
    registry.addPage(QStringLiteral("low_stock"), [services](const RouteMatch &) {
        return static_cast<QWidget *>(new LowStockScreen(inventorySources(services)));
    });
    registry.addPage(QStringLiteral("stock_categories"), [services](const RouteMatch &) {
        return static_cast<QWidget *>(new StockCategoriesScreen(inventorySources(services)));
    });
    // The cast gives the builder the return type QWidget* instead of RecipeListScreen*, the same
    // type the other factories return.
    registry.addPage(QStringLiteral("recipes"), [services](const RouteMatch &) {
        return buildOverSellingData(services.sellingData, [&](SellingScreenData &data) {
            return static_cast<QWidget *>(new RecipeListScreen(recipeSources(services, data)));
        });
    });
    // `routeName` has to match a name given to addPage, here "inventory" and below "recipes". The
    // ranks 7 and 8 belong to the same section. The other three pages get no settings entry.
    // Titles are passed as translation keys, not as translated text.
    registry.addSettingsEntry({.routeName = QStringLiteral("inventory"),
                               .sectionId = QStringLiteral("restaurant"),
                               .rank = 7,
                               .titleKey = QString::fromLatin1(tr::setInventoryTitle),
                               .subtitleKey = QString::fromLatin1(tr::setInventorySub),
                               .iconName = QStringLiteral("inventory_2"),
                               .isNew = true});
    registry.addSettingsEntry({.routeName = QStringLiteral("recipes"),
                               .sectionId = QStringLiteral("restaurant"),
                               .rank = 8,
                               .titleKey = QString::fromLatin1(tr::setRecipesTitle),
                               .subtitleKey = QString::fromLatin1(tr::setRecipesSub),
                               .iconName = QStringLiteral("calculate"),
                               .isNew = true});
    // This page has a bundle of its own because it asks for movements by query instead of watching
    // one fixed list. Each call of `movements` passes the page's current query on to the shared
    // lists, and `now` reads the clock at the call, not when the page is built.
    registry.addPage(QStringLiteral("movement_history"), [services](const RouteMatch &) {
        return static_cast<QWidget *>(new MovementHistoryScreen(MovementHistorySources{
                .movements =
                        [&lists = services.lists](const MovementsQuery &query) {
                            return lists.movements(query);
                        },
                .reloadAll = [&lists = services.lists] { lists.invalidateMovements(); },
                .now = [] { return QDateTime::currentDateTime(); },
                .back = inventorySources(services).back,
        }));
    });
}

} // namespace velmora::pos
