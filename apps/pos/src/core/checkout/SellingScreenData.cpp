/*
 * Builds the selling screen's feeds, control values, cart and Send on demand: each getter fills
 * its own slot on the first call and returns the same object afterwards. Getters for derived
 * values call the getters of their inputs, so asking for one also creates what it reads, in the
 * right order. The last function ties the whole set to the lifetime of a page or dialog.
 */
#include "core/checkout/SellingScreenData.h"

#include "core/cart/CartNotifier.h"

#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/ComboCategoriesFeed.h"
#include "core/catalog/CombosFeed.h"
#include "core/catalog/FavoritesNotifier.h"
#include "core/catalog/FilteredProducts.h"
#include "core/catalog/ProductFilter.h"
#include "core/checkout/CartSend.h"
#include "core/orders/OccupiedTable.h"
#include "core/orders/OpenOrdersFeed.h"
#include "core/orders/TablesFeed.h"
#include "core/sync/SyncStatusNotifier.h"

#include <QObject>

#include <stdexcept>

using namespace velmora::platform;

namespace velmora::pos {

namespace {
// The slot is assigned only after `make` returns, so a maker that throws leaves it empty and the
// next call tries again. `make` must not return null, as the result is dereferenced at once.
template<class T, class Make>
T &madeOnce(std::unique_ptr<T> &slot, Make make)
{
    if (!slot)
        slot = make();
    return *slot;
}

template<class T>
HeldValue<T> &heldOnce(std::unique_ptr<HeldValue<T>> &slot, T initial)
{
    // `initial` counts only on the first call; later calls return the held value as it is and do
    // not reset it.
    return madeOnce(slot, [&] { return std::make_unique<HeldValue<T>>(std::move(initial)); });
}
} // namespace

SellingScreenData::SellingScreenData(AppDatabase &db,
                                     std::function<SyncStatusSource *()> syncSource,
                                     CartSendMaker makeCartSend)
    : m_db(db)
    , m_syncSource(std::move(syncSource))
    , m_makeCartSend(std::move(makeCartSend))
{
}

// Defined here, where the members' types are complete: the header only declares them, and a
// unique_ptr needs the full type to delete its object.
SellingScreenData::~SellingScreenData() = default;

OpenOrdersFeed &SellingScreenData::openOrders()
{
    return madeOnce(m_openOrders, [this] { return std::make_unique<OpenOrdersFeed>(m_db); });
}

TablesFeed &SellingScreenData::tables()
{
    return madeOnce(m_tables, [this] { return std::make_unique<TablesFeed>(m_db); });
}

ProductsFeed &SellingScreenData::allProducts()
{
    return products(std::nullopt);
}

ProductsFeed &SellingScreenData::products(const std::optional<QString> &categoryId)
{
    // A new id first gets an empty slot from the map, which is then filled. Map nodes do not move,
    // so references handed out earlier stay valid as categories are added. No id and an empty id
    // are different keys.
    return madeOnce(m_products[categoryId],
                    [&] { return std::make_unique<ProductsFeed>(m_db, categoryId); });
}

CategoriesFeed &SellingScreenData::categories()
{
    return madeOnce(m_categories, [this] { return std::make_unique<CategoriesFeed>(m_db); });
}

CombosFeed &SellingScreenData::allCombos()
{
    return madeOnce(m_allCombos, [this] { return std::make_unique<CombosFeed>(m_db); });
}

CombosFeed &SellingScreenData::combosByCategory(const QString &categoryId)
{
    return madeOnce(m_combosByCategory[categoryId],
                    [&] { return std::make_unique<CombosFeed>(m_db, categoryId); });
}

ComboCategoriesFeed &SellingScreenData::allComboCategories()
{
    return madeOnce(m_allComboCategories, [this] {
        return std::make_unique<ComboCategoriesFeed>(m_db, ComboCategoriesFeed::Which::all);
    });
}

ComboCategoriesFeed &SellingScreenData::activeComboCategories()
{
    return madeOnce(m_activeComboCategories, [this] {
        return std::make_unique<ComboCategoriesFeed>(m_db, ComboCategoriesFeed::Which::active);
    });
}

OccupiedTablesFeed &SellingScreenData::occupiedTables()
{
    return madeOnce(m_occupiedTables, [this] {
        return std::make_unique<OccupiedTablesFeed>(openOrders(), tables());
    });
}

FilteredProductsFeed &SellingScreenData::filteredProducts()
{
    return madeOnce(m_filteredProducts, [this] {
        // The feed gets the very objects the controls write to, not copies of their values.
        // Product feeds are looked up through the function instead, so a category's feed is made
        // only once it is asked for.
        return std::make_unique<FilteredProductsFeed>(FilteredProductsFeed::Inputs{
                searchQuery(), favoritesOnly(), selectedCategory(), productFilter(), favorites(),
                [this](const std::optional<QString> &categoryId) -> const ProductsFeed & {
                    return products(categoryId);
                }});
    });
}

SyncStatusNotifier &SellingScreenData::syncStatus()
{
    return madeOnce(m_syncStatus, [this] {
        // The source is asked once. If it gives null at that moment, the notifier keeps null and
        // later calls do not ask again.
        return std::make_unique<SyncStatusNotifier>(m_syncSource ? m_syncSource() : nullptr);
    });
}

HeldValue<QString> &SellingScreenData::searchQuery()
{
    return heldOnce(m_searchQuery, QString());
}

HeldValue<bool> &SellingScreenData::searchOpen()
{
    return heldOnce(m_searchOpen, false);
}

HeldValue<bool> &SellingScreenData::favoritesOnly()
{
    return heldOnce(m_favoritesOnly, false);
}

HeldValue<std::optional<QString>> &SellingScreenData::selectedCategory()
{
    return heldOnce(m_selectedCategory, std::optional<QString>());
}

HeldValue<std::optional<QString>> &SellingScreenData::selectedComboCategory()
{
    return heldOnce(m_selectedComboCategory, std::optional<QString>());
}

HeldValue<bool> &SellingScreenData::catalogEditMode()
{
    return heldOnce(m_catalogEditMode, false);
}

HeldValue<CatalogViewMode> &SellingScreenData::catalogViewMode()
{
    return heldOnce(m_catalogViewMode, CatalogViewMode::grid);
}

ProductFilterNotifier &SellingScreenData::productFilter()
{
    return madeOnce(m_productFilter, [] { return std::make_unique<ProductFilterNotifier>(); });
}

FavoritesNotifier &SellingScreenData::favorites()
{
    return madeOnce(m_favorites, [] { return std::make_unique<FavoritesNotifier>(); });
}

namespace {
// A child of the holder: destroyed with it, after the children made before it.
class SellingDataKeeper final : public QObject
{
public:
    // Passing the holder as parent makes QObject delete the keeper with it, which releases this
    // share of the data.
    SellingDataKeeper(std::shared_ptr<SellingScreenData> data, QObject &holder)
        : QObject(&holder)
        , m_data(std::move(data))
    {
    }

private:
    std::shared_ptr<SellingScreenData> m_data;
};
} // namespace

CartNotifier &SellingScreenData::cart()
{
    return madeOnce(m_cart, [] { return std::make_unique<CartNotifier>(); });
}

CartSend &SellingScreenData::cartSend()
{
    return madeOnce(m_cartSend, [this] {
        // Throwing inside the maker leaves the slot empty, so each further call throws as well.
        if (!m_makeCartSend)
            throw std::logic_error("selling-screen data without a cart send");
        // Uses the same cart that cart() gives the screens, creating it first if needed, so the
        // Send works on the lines they show.
        return m_makeCartSend(cart());
    });
}

void keepSellingData(QObject &holder, SellingScreenData &data)
{
    // The lock gives null when no shared_ptr owns the data, and then nothing is attached.
    // Otherwise the holder owns the new keeper, so it needs no delete here. Call this after the
    // holder's children are built: children are deleted in the order they were added, and those
    // before the keeper can still read the data while they go.
    if (std::shared_ptr<SellingScreenData> shared = data.weak_from_this().lock())
        new SellingDataKeeper(std::move(shared), holder);
}

} // namespace velmora::pos
