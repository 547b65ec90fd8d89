#include "core/catalog/FilteredProducts.h"

#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/FavoritesNotifier.h"
#include "core/utils/ProductSearch.h"

#include <algorithm>

bool ProductListCriteria::isSearching() const
{
    return !searchQuery.trimmed().isEmpty();
}

bool ProductListCriteria::readsAllProducts() const
{
    return isSearching() || favoritesOnly;
}

QList<ProductEntity> filterProducts(const QList<ProductEntity> &source,
                                    const ProductListCriteria &criteria)
{
    const QString query = criteria.searchQuery.trimmed();
    const bool searching = !query.isEmpty();
    const bool sameCategoryOnly =
            !searching && criteria.favoritesOnly && criteria.selectedCategory.has_value();

    struct Ranked
    {
        int score;
        const ProductEntity *product;
    };
    QList<Ranked> kept;
    kept.reserve(source.size());
    for (const ProductEntity &product : source) {
        if (sameCategoryOnly && product.categoryId() != criteria.selectedCategory)
            continue;
        if (criteria.favoritesOnly && !criteria.favorites.contains(product.id()))
            continue;
        if (!criteria.filter.admitsPrice(product.price()))
            continue;
        if (criteria.filter.inStockOnly && product.trackStock() && !(product.stockQuantity() > 0))
            continue;
        int score = 0;
        if (searching) {
            score = productMatchScore(product.name(), query, product.sku(), product.barcode());
            if (score == 0)
                continue;
        }
        kept.append(Ranked{score, &product});
    }
    if (searching) {
        std::stable_sort(kept.begin(), kept.end(), [](const Ranked &a, const Ranked &b) {
            if (a.score != b.score)
                return a.score > b.score;
            return a.product->name() < b.product->name();
        });
    }
    QList<ProductEntity> products;
    products.reserve(kept.size());
    for (const Ranked &entry : kept)
        products.append(*entry.product);
    return products;
}

FilteredProductsFeed::FilteredProductsFeed(Inputs inputs, QObject *parent)
    : Observable(parent)
    , m_inputs(std::move(inputs))
{
    for (const Observable *input :
         std::initializer_list<const Observable *>{&m_inputs.searchQuery, &m_inputs.favoritesOnly,
                                                   &m_inputs.selectedCategory, &m_inputs.filter,
                                                   &m_inputs.favorites})
        connect(input, &Observable::changed, this, &FilteredProductsFeed::recompute);
    recompute();
}

ProductListCriteria FilteredProductsFeed::criteria() const
{
    const QStringList &favorites = m_inputs.favorites.state();
    return ProductListCriteria{m_inputs.searchQuery.state(), m_inputs.favoritesOnly.state(),
                               m_inputs.selectedCategory.state(), m_inputs.filter.state(),
                               QSet<QString>(favorites.begin(), favorites.end())};
}

void FilteredProductsFeed::recompute()
{
    const ProductListCriteria current = criteria();
    const ProductsFeed &source = m_inputs.products(
            current.readsAllProducts() ? std::nullopt : current.selectedCategory);
    // Each source is followed from its first use on; the ones not chosen now
    // recompute to the same list.
    if (!m_watchedSources.contains(&source)) {
        m_watchedSources.insert(&source);
        connect(&source, &Observable::changed, this, &FilteredProductsFeed::recompute);
    }

    FilteredProductsState next;
    const auto &rows = source.state();
    if (rows.hasError())
        next = FilteredProductsState::failed(rows.error);
    else if (rows.hasData())
        next = FilteredProductsState::loaded(filterProducts(rows.value, current));
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit changed();
}
