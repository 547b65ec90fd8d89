#pragma once

#include "platform/async/Loadable.h"
#include "platform/async/Observable.h"
#include "core/catalog/ProductFilter.h"
#include "core/database/tables/Products.h"
#include "core/utils/ProductSearch.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::pos {

class FavoritesNotifier;
class ProductsFeed;

// What decides the products the selling screen's catalog shows.
struct ProductListCriteria
{
    QString searchQuery;
    bool favoritesOnly = false;
    std::optional<QString> selectedCategory;
    ProductFilter filter;
    QSet<QString> favorites;

    // Searching means a query that is not blank.
    bool isSearching() const;
    // A search, and favourites-only, look through every active product; else
    // the list comes from the selected category's products (all without one).
    bool readsAllProducts() const;
};

// The products of `source` (the list readsAllProducts() chose) that the
// criteria keep: within the price bounds; in stock when in-stock-only is on
// and the product tracks its stock; a favourite with favourites-only (and of
// the selected category when not searching); matching the search. A search
// ranks them by productMatchScore, highest first, then by name (character
// codes, upper case first); otherwise the source's order stays.
QList<ProductEntity> filterProducts(const QList<ProductEntity> &source,
                                    const ProductListCriteria &criteria);
// The same with the source's search texts folded beforehand (foldProducts of
// the same list; only read while searching).
QList<ProductEntity> filterProducts(const QList<ProductEntity> &source,
                                    const QList<FoldedProductText> &folded,
                                    const ProductListCriteria &criteria);
QList<FoldedProductText> foldProducts(const QList<ProductEntity> &products);

using FilteredProductsState = velmora::platform::Loadable<QList<ProductEntity>>;

// The selling screen's product list: loading or failed while its source is,
// recomputed (and `changed`) whenever the criteria or the chosen source change.
class FilteredProductsFeed : public velmora::platform::Observable
{
public:
    struct Inputs
    {
        const velmora::platform::HeldValue<QString> &searchQuery;
        const velmora::platform::HeldValue<bool> &favoritesOnly;
        const velmora::platform::HeldValue<std::optional<QString>> &selectedCategory;
        const ProductFilterNotifier &filter;
        const FavoritesNotifier &favorites;
        // The active products, of one category or (none) of all.
        std::function<const ProductsFeed &(const std::optional<QString> &categoryId)> products;
    };

    explicit FilteredProductsFeed(Inputs inputs, QObject *parent = nullptr);

    const FilteredProductsState &state() const { return m_state; }

private:
    ProductListCriteria criteria() const;
    const ProductsFeed &currentSource(const ProductListCriteria &criteria) const;
    void recompute();

    Inputs m_inputs;
    QSet<const ProductsFeed *> m_watchedSources;
    // The folded search texts of the last source list searched (a search runs
    // again on every keystroke; the list changes only with the store).
    QList<ProductEntity> m_foldedSource;
    QList<FoldedProductText> m_folded;
    FilteredProductsState m_state;
};

} // namespace velmora::pos
