#pragma once

#include "platform/async/Observable.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QObject;

namespace velmora::pos {

class AppDatabase;
class CartNotifier;
class CartSend;
class CategoriesFeed;
class ComboCategoriesFeed;
class CombosFeed;
class FavoritesNotifier;
class FilteredProductsFeed;
class OccupiedTablesFeed;
class OpenOrdersFeed;
class ProductFilterNotifier;
class ProductsFeed;
class SyncStatusNotifier;
class SyncStatusSource;
class TablesFeed;

// How the catalog shows products.
enum class CatalogViewMode { grid, list };

// Makes the Send of a cart (the program's services and the given cart).
using CartSendMaker = std::function<std::unique_ptr<CartSend>(CartNotifier &cart)>;

// The live data the selling screen and the order, catalog and settings screens
// read: watched queries of the local store, what the catalog's controls hold,
// and what is derived from both, and the cart being built with its Send. Each
// value is made at its first use and then lives as long as this owner; none is
// dropped when its last watcher goes. Screens are given it through their
// constructors.
class SellingScreenData : public std::enable_shared_from_this<SellingScreenData>
{
public:
    // `syncSource` gives the sync service the status follows, asked at the
    // status's first use; none: the status stays loading. `makeCartSend` makes
    // the cart's Send at its first use; none: asking for it throws.
    explicit SellingScreenData(AppDatabase &db, std::function<SyncStatusSource *()> syncSource = {},
                               CartSendMaker makeCartSend = {});
    ~SellingScreenData();
    SellingScreenData(const SellingScreenData &) = delete;
    SellingScreenData &operator=(const SellingScreenData &) = delete;

    // The local store.
    OpenOrdersFeed &openOrders();
    TablesFeed &tables();
    ProductsFeed &allProducts();
    // One feed per category id; none gives all active products.
    ProductsFeed &products(const std::optional<QString> &categoryId);
    CategoriesFeed &categories();
    // Every combo; one feed per combo category id for the combos in it.
    CombosFeed &allCombos();
    CombosFeed &combosByCategory(const QString &categoryId);
    ComboCategoriesFeed &allComboCategories();
    ComboCategoriesFeed &activeComboCategories();

    // Derived.
    OccupiedTablesFeed &occupiedTables();
    FilteredProductsFeed &filteredProducts();
    SyncStatusNotifier &syncStatus();

    // Held by the catalog's controls; each starts at the value noted.
    velmora::platform::HeldValue<QString> &searchQuery();                          // ""
    velmora::platform::HeldValue<bool> &searchOpen();                              // false
    velmora::platform::HeldValue<bool> &favoritesOnly();                           // false
    velmora::platform::HeldValue<std::optional<QString>> &selectedCategory();      // none
    velmora::platform::HeldValue<std::optional<QString>> &selectedComboCategory(); // none
    velmora::platform::HeldValue<bool> &catalogEditMode();                         // false
    velmora::platform::HeldValue<CatalogViewMode> &catalogViewMode();              // grid
    ProductFilterNotifier &productFilter(); // no upper price bound
    FavoritesNotifier &favorites();         // read from the preferences

    // The cart being built over this data, empty at first. Each session's data
    // has its own: no staff member finds another's lines, and a page still
    // showing an ended session's cart never reaches the next one's.
    CartNotifier &cart();
    // Turns this cart into orders; one send at a time.
    CartSend &cartSend();

private:
    AppDatabase &m_db;
    std::function<SyncStatusSource *()> m_syncSource;
    CartSendMaker m_makeCartSend;
    std::unique_ptr<CartNotifier> m_cart;
    // Destroyed before the cart it reads.
    std::unique_ptr<CartSend> m_cartSend;
    std::unique_ptr<OpenOrdersFeed> m_openOrders;
    std::unique_ptr<TablesFeed> m_tables;
    std::map<std::optional<QString>, std::unique_ptr<ProductsFeed>> m_products;
    std::unique_ptr<CategoriesFeed> m_categories;
    std::unique_ptr<CombosFeed> m_allCombos;
    std::map<QString, std::unique_ptr<CombosFeed>> m_combosByCategory;
    std::unique_ptr<ComboCategoriesFeed> m_allComboCategories;
    std::unique_ptr<ComboCategoriesFeed> m_activeComboCategories;
    std::unique_ptr<velmora::platform::HeldValue<QString>> m_searchQuery;
    std::unique_ptr<velmora::platform::HeldValue<bool>> m_searchOpen;
    std::unique_ptr<velmora::platform::HeldValue<bool>> m_favoritesOnly;
    std::unique_ptr<velmora::platform::HeldValue<std::optional<QString>>> m_selectedCategory;
    std::unique_ptr<velmora::platform::HeldValue<std::optional<QString>>> m_selectedComboCategory;
    std::unique_ptr<velmora::platform::HeldValue<bool>> m_catalogEditMode;
    std::unique_ptr<velmora::platform::HeldValue<CatalogViewMode>> m_catalogViewMode;
    std::unique_ptr<ProductFilterNotifier> m_productFilter;
    std::unique_ptr<FavoritesNotifier> m_favorites;
    // Derived values last: they are destroyed before what they read.
    std::unique_ptr<OccupiedTablesFeed> m_occupiedTables;
    std::unique_ptr<FilteredProductsFeed> m_filteredProducts;
    std::unique_ptr<SyncStatusNotifier> m_syncStatus;
};

// Hands out the selling-screen data for a page or dialog about to be built.
using SellingDataSource = std::function<std::shared_ptr<SellingScreenData>()>;

// Keeps `data` alive as long as `holder` when it is shared (made by a signed-in
// session): a page or dialog built over it holds it this way, so that it never
// reads data already destroyed, however late it is dropped after a sign-out.
// Data owned by a single owner (a test's) is left to that owner. Pages are not
// rebuilt at sign-out: they live until the router replaces them after the
// sign-out's own navigation and still react to it meanwhile, and a Send or
// payment under way holds the data it runs on, so an ended session's data
// lives until the last page, dialog or task built over it is gone.
void keepSellingData(QObject &holder, SellingScreenData &data);

// Builds a page or dialog over the data `source` hands out (`build` gets the
// data and returns the new object) and keeps the data with it.
template<class Build>
auto buildOverSellingData(const SellingDataSource &source, Build build)
{
    const std::shared_ptr<SellingScreenData> data = source();
    auto *built = build(*data);
    if (built)
        keepSellingData(*built, *data);
    return built;
}

} // namespace velmora::pos
