#pragma once

#include "features/tables/TablePickerServices.h"

#include <QWidget>

namespace velmora::pos {

class FeatureFlagsService;
class OrderTypeChip;
class SellingScreenData;

// The bar's order-type chips: dine-in (always), take-away and delivery (each
// while the tenant's switch is on). Dine-in asks for a table first; the
// others take the cart off its table. Follows the cart, the switches and the
// language by itself.
class OrderTypeSelector : public QWidget
{
    Q_OBJECT
public:
    // The table picker lists the tables of `data` and works with `tables`; the chips offered follow
    // the switches of `flags`, which outlives the selector.
    OrderTypeSelector(SellingScreenData &data, FeatureFlagsService &flags,
                      TablePickerServices tables, QWidget *parent = nullptr);

    OrderTypeChip *dineInChip() const { return m_dineIn; }
    OrderTypeChip *takeawayChip() const { return m_takeaway; }
    OrderTypeChip *deliveryChip() const { return m_delivery; }

private:
    void refresh();
    void chooseDineIn();
    void chooseWithoutTable(const QString &orderType);

    SellingScreenData &m_data;
    TablePickerServices m_tables;
    FeatureFlagsService &m_flags;
    OrderTypeChip *m_dineIn = nullptr;
    OrderTypeChip *m_takeaway = nullptr;
    OrderTypeChip *m_delivery = nullptr;
};

} // namespace velmora::pos
