#include "DashboardNeighbours.h"

namespace {
class EmptyLowStockList final : public LowStockListInterface
{
public:
    int count() const override { return 0; }
};

class NoCustomerPicker final : public CustomerPickerInterface
{
public:
    QCoro::Task<std::optional<CustomerEntity>> show(QWidget *) override { co_return std::nullopt; }
};

LowStockListInterface *g_lowStock = nullptr;
CustomerPickerInterface *g_customerPicker = nullptr;

EmptyLowStockList &emptyLowStock()
{
    static EmptyLowStockList list;
    return list;
}
} // namespace

LowStockListInterface &DashboardNeighbours::lowStock()
{
    // The choice is made anew on each call, so a reference fetched before setLowStock still names
    // the earlier object afterwards.
    return g_lowStock ? *g_lowStock : emptyLowStock();
}

CustomerPickerInterface &DashboardNeighbours::customerPicker()
{
    static NoCustomerPicker none;
    return g_customerPicker ? *g_customerPicker : none;
}

void DashboardNeighbours::setLowStock(LowStockListInterface *impl)
{
    g_lowStock = impl;
}

void DashboardNeighbours::setCustomerPicker(CustomerPickerInterface *impl)
{
    g_customerPicker = impl;
}
