#pragma once

#include "core/database/tables/Customers.h"

#include <QObject>

#include <QCoroTask>

#include <optional>

class QWidget;

// What the launcher reads of subsystems that are built elsewhere, as the
// narrowest interfaces it needs. Each subsystem installs its implementation at
// start-up; until then a quiet stand-in answers.

// The low-stock warning list (one entry per product); the launcher reads only
// how many entries it holds.
class LowStockListInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int count() const = 0;
signals:
    void changed();
};

// The customer picker: opens over `page` in the standard app dialog and
// completes with the chosen customers row, or none when closed without a choice.
class CustomerPickerInterface
{
public:
    virtual ~CustomerPickerInterface() = default;
    virtual QCoro::Task<std::optional<CustomerEntity>> show(QWidget *page) = 0;
};

class DashboardNeighbours
{
public:
    static LowStockListInterface &lowStock();
    static CustomerPickerInterface &customerPicker();

    // Not owned; must outlive its use. nullptr puts the stand-in back.
    static void setLowStock(LowStockListInterface *impl);
    static void setCustomerPicker(CustomerPickerInterface *impl);
};
