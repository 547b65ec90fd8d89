#pragma once

#include "core/checkout/SellingScreenData.h"
#include "features/module/FeatureModule.h"

namespace velmora::uikit {
class NetworkImageLoader;
}

namespace velmora::pos {

class AppDatabase;
class AppRouter;
class CatalogRepository;
class InventoryProviders;
class InventoryService;
class LowStockInterface;
class PicturePicker;
class RecipeService;

// The inventory: the stock list, the low-stock list, the stock categories
// with their dialogs, and the movement history.
class InventoryModule final : public FeatureModule
{
public:
    // What the screens use; all of it outlives the module's pages.
    struct Services
    {
        // Refreshes the low-stock warnings after a stock change.
        LowStockInterface &lowStock;
        InventoryService &inventory;
        // The lists the screens share while one of them holds it.
        InventoryProviders &lists;
        // What the recipe editor writes through.
        RecipeService &recipes;
        // What the stock list's product editor saves and deletes a menu
        // product through.
        CatalogRepository &catalog;
        // The recipes' products and the product editor's categories.
        SellingDataSource sellingData;
        // Where the product editor gets a picture file from.
        PicturePicker &pictures;
        // Where the rows' pictures are loaded: the program's one loader,
        // shared with the selling screen and the catalog editors.
        velmora::uikit::NetworkImageLoader &pictureLoader;
        // The local menu: whether a stock item's product can be edited here.
        AppDatabase &database;
        AppRouter &router;
    };

    explicit InventoryModule(Services services)
        : m_services(std::move(services))
    {
    }
    QString name() const override { return QStringLiteral("inventory"); }
    void install(FeatureRegistry &registry) override;

private:
    Services m_services;
};

} // namespace velmora::pos
