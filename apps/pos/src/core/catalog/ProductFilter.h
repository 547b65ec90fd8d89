#pragma once

#include "platform/async/Observable.h"

#include <optional>

namespace velmora::pos {

struct ProductFilterChanges;

// The catalog filter of the selling screen. The filter that every run starts
// with (and `reset` returns to) has no upper price bound.
struct ProductFilter
{
    double minPrice = 0;
    std::optional<double> maxPrice; // none: no upper bound
    bool inStockOnly = false;
    // Shown and kept by the filter sheet; every product list here holds active
    // products only, so it does not change what is listed.
    bool activeOnly = true;

    ProductFilter copyWith(const ProductFilterChanges &changes) const;

    // Whether a price lies within the bounds (both included).
    bool admitsPrice(double price) const;
    // Whether it differs from the filter every run starts with: a lowest price,
    // any upper bound (the start has none, so a bound only ever narrows), in
    // stock only, or active only switched off.
    bool isSet() const;

    friend bool operator==(const ProductFilter &, const ProductFilter &) = default;
};

// The fields of ProductFilter::copyWith; a field not given keeps its value.
struct ProductFilterChanges
{
    std::optional<double> minPrice;
    std::optional<double> maxPrice;
    bool clearMaxPrice = false; // removes the upper bound
    std::optional<bool> inStockOnly;
    std::optional<bool> activeOnly;
};

// Holds the current catalog filter for the run; it is not saved.
class ProductFilterNotifier : public velmora::platform::Observable
{
public:
    using velmora::platform::Observable::Observable;

    const ProductFilter &state() const { return m_state; }

    // Both bounds at once; no maximum removes the upper bound.
    void setRange(double minPrice, std::optional<double> maxPrice);
    void setInStockOnly(bool on);
    void setActiveOnly(bool on);
    // Back to the filter every run starts with.
    void reset();

private:
    void replace(const ProductFilter &next);

    ProductFilter m_state;
};

} // namespace velmora::pos
