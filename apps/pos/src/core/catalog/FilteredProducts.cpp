/*
 * Works out the selling screen's product list and keeps it current. FilteredProductsFeed gathers
 * its inputs into criteria, picks the source feed they call for, runs filterProducts over that
 * feed's rows and emits changed. While searching it also keeps the folded texts of the source, so
 * another keystroke only matches again and does not fold again.
 */
#include "core/catalog/FilteredProducts.h"

#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/FavoritesNotifier.h"

#include <algorithm>
#include <stdexcept>

using namespace velmora::platform;

namespace velmora::pos {

bool ProductListCriteria::isSearching() const
{
    return !searchQuery.trimmed().isEmpty();
}

bool ProductListCriteria::readsAllProducts() const
{
    return isSearching() || favoritesOnly;
}

QList<FoldedProductText> foldProducts(const QList<ProductEntity> &products)
{
    QList<FoldedProductText> folded;
    folded.reserve(products.size());
    for (const ProductEntity &product : products)
        folded.append(foldProductText(product.name(), product.sku(), product.barcode()));
    return folded;
}

QList<ProductEntity> filterProducts(const QList<ProductEntity> &source,
                                    const ProductListCriteria &criteria)
{
    return filterProducts(
            source, criteria.isSearching() ? foldProducts(source) : QList<FoldedProductText>(),
            criteria);
}

QList<ProductEntity> filterProducts(const QList<ProductEntity> &source,
                                    const QList<FoldedProductText> &folded,
                                    const ProductListCriteria &criteria)
{
    // Whether to search is decided on the folded query, so foldedMatchScore is not called with an
    // empty one.
    const QString query = azFold(criteria.searchQuery.trimmed());
    const bool searching = !query.isEmpty();
    // Texts and products are paired by index, so the lengths must agree. Only the length is
    // checked; the order is the caller's duty.
    if (searching && folded.size() != source.size())
        throw std::invalid_argument("the folded texts are not those of the source");
    // Favourites-only reads all products, so the category has to be applied here. Without it the
    // source is already that category's list, and a search ignores the category.
    const bool sameCategoryOnly =
            !searching && criteria.favoritesOnly && criteria.selectedCategory.has_value();

    // Points into source, which stays alive for the whole call, so sorting moves small entries and
    // only the kept products are copied.
    struct Ranked
    {
        int score;
        const ProductEntity *product;
    };
    QList<Ranked> kept;
    kept.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const ProductEntity &product = source[i];
        if (sameCategoryOnly && product.categoryId() != criteria.selectedCategory)
            continue;
        if (criteria.favoritesOnly && !criteria.favorites.contains(product.id()))
            continue;
        if (!criteria.filter.admitsPrice(product.price()))
            continue;
        // A product that does not track stock passes whatever its quantity; a tracked one at 0 or
        // below is dropped.
        if (criteria.filter.inStockOnly && product.trackStock() && !(product.stockQuantity() > 0))
            continue;
        int score = 0;
        if (searching) {
            score = foldedMatchScore(folded[i], query);
            if (score == 0)
                continue;
        }
        kept.append(Ranked{score, &product});
    }
    if (searching) {
        // Being stable, the sort leaves products with equal score and equal name in the source's
        // order.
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
    // The inputs are held by reference and must outlive this feed. The recompute after the loop
    // fills the state before anyone can ask for it.
    for (const Observable *input : std::initializer_list<const Observable *>{
                 &m_inputs.searchQuery, &m_inputs.favoritesOnly, &m_inputs.selectedCategory,
                 &m_inputs.filter, &m_inputs.favorites})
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

const ProductsFeed &FilteredProductsFeed::currentSource(const ProductListCriteria &criteria) const
{
    return m_inputs.products(criteria.readsAllProducts() ? std::nullopt
                                                         : criteria.selectedCategory);
}

void FilteredProductsFeed::recompute()
{
    const ProductListCriteria current = criteria();
    const ProductsFeed &source = currentSource(current);
    // A source is followed from its first use on; only the one chosen at the
    // time of its change recomputes the list.
    if (!m_watchedSources.contains(&source)) {
        // Sources stay in the set once followed, so returning to an earlier category does not
        // connect twice and recompute twice per change.
        m_watchedSources.insert(&source);
        // After a switch from category A to B, a change in A is ignored. The comparison is by
        // address, so the products function must return the same feed object for the same
        // category.
        connect(&source, &Observable::changed, this, [this, feed = &source] {
            if (&currentSource(criteria()) == feed)
                recompute();
        });
    }

    const auto &rows = source.state();
    // The error is looked at first, so a source that has both an error and rows shows as failed.
    if (rows.hasError()) {
        m_state = FilteredProductsState::failed(rows.error);
    } else if (rows.hasData()) {
        // Sharing is a cheap test for "same list as last time". Keeping a copy in m_foldedSource
        // holds that data alive, so a new list cannot be mistaken for it.
        if (current.isSearching() && !m_foldedSource.isSharedWith(rows.value)) {
            m_folded = foldProducts(rows.value);
            m_foldedSource = rows.value;
        }
        m_state = FilteredProductsState::loaded(filterProducts(
                rows.value, current.isSearching() ? m_folded : QList<FoldedProductText>(),
                current));
    } else {
        m_state = FilteredProductsState();
    }
    emit changed();
}

} // namespace velmora::pos
