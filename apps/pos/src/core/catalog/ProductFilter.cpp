/*
 * Changes and tests the catalog filter. Setters build a new filter from the current one with
 * copyWith, and replace stores it before emitting, so listeners already read the new state.
 */
#include "core/catalog/ProductFilter.h"

namespace velmora::pos {

ProductFilter ProductFilter::copyWith(const ProductFilterChanges &changes) const
{
    ProductFilter next = *this;
    if (changes.minPrice)
        next.minPrice = *changes.minPrice;
    // An empty maxPrice means "leave it alone", so removing the bound needs its own flag, which
    // wins when both are given.
    if (changes.clearMaxPrice)
        next.maxPrice.reset();
    else if (changes.maxPrice)
        next.maxPrice = changes.maxPrice;
    if (changes.inStockOnly)
        next.inStockOnly = *changes.inStockOnly;
    if (changes.activeOnly)
        next.activeOnly = *changes.activeOnly;
    return next;
}

bool ProductFilter::admitsPrice(double price) const
{
    // Phrased as two refusals, so a NaN price, for which both comparisons are false, is admitted.
    return !(price < minPrice) && !(maxPrice && price > *maxPrice);
}

bool ProductFilter::isSet() const
{
    return minPrice != 0 || maxPrice.has_value() || inStockOnly || !activeOnly;
}

void ProductFilterNotifier::setRange(double minPrice, std::optional<double> maxPrice)
{
    replace(m_state.copyWith(
            {.minPrice = minPrice, .maxPrice = maxPrice, .clearMaxPrice = !maxPrice}));
}

void ProductFilterNotifier::setInStockOnly(bool on)
{
    replace(m_state.copyWith({.inStockOnly = on}));
}

void ProductFilterNotifier::setActiveOnly(bool on)
{
    replace(m_state.copyWith({.activeOnly = on}));
}

void ProductFilterNotifier::reset()
{
    replace(ProductFilter{});
}

void ProductFilterNotifier::replace(const ProductFilter &next)
{
    // Nothing is compared, so setting an equal filter also emits.
    m_state = next;
    emit changed();
}

} // namespace velmora::pos
