#pragma once

#include <QToolButton>
#include <QWidget>

#include "features/tables/TablePickerServices.h"

#include <functional>

class QPushButton;

namespace velmora::pos {

class CustomerPickerInterface;
class FeatureFlagsService;
class SellingScreenData;

// One 44 x 44 icon control of the strip; its icon takes the accent colour
// while what it stands for is set on the cart.
class CartActionIcon : public QToolButton
{
    Q_OBJECT
public:
    CartActionIcon(const QString &iconName, QWidget *parent = nullptr);

    void setHighlighted(bool highlighted);
    bool highlighted() const { return m_highlighted; }

private:
    void paintIcon();

    QString m_iconName;
    bool m_highlighted = false;
};

// The row of whole-cart controls at the top of the cart panel: table,
// customer, discount for every line, order note and the print hint. It redraws
// with the cart, the tenant's loyalty switch and the language by itself.
class CartActionStrip : public QWidget
{
    Q_OBJECT
public:
    // The customer button opens `customerPicker`, and is labelled while the
    // loyalty switch of `flags` is on; both outlive the strip. The table picker
    // lists the tables of `data` and works with `tables`; the discount dialog
    // asks `isManager` whether the signed-in staff member is a manager.
    CartActionStrip(SellingScreenData &data, CustomerPickerInterface &customerPicker,
                    FeatureFlagsService &flags, std::function<bool()> isManager,
                    TablePickerServices tables, QWidget *parent = nullptr);

private:
    void refresh();
    void chooseTable();
    void chooseCustomer();

    SellingScreenData &m_data;
    CustomerPickerInterface &m_customerPicker;
    FeatureFlagsService &m_flags;
    std::function<bool()> m_isManager;
    TablePickerServices m_tables;
    CartActionIcon *m_table = nullptr;
    QPushButton *m_addCustomer = nullptr;
    CartActionIcon *m_customer = nullptr;
    CartActionIcon *m_discount = nullptr;
    CartActionIcon *m_note = nullptr;
    CartActionIcon *m_print = nullptr;
};

} // namespace velmora::pos
