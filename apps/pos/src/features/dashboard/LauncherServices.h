#pragma once

#include "core/database/tables/Customers.h"

#include <QObject>

#include <QCoroTask>

#include <optional>

class QWidget;

namespace velmora::pos {

// What the launcher (and the cart's customer button) reads of subsystems that
// are built elsewhere, as the narrowest interfaces it needs. The feature
// modules make the implementations and hand them to the screens' constructors;
// the stand-ins below answer where nothing is there (and in tests).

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

// No low-stock list: always empty, never changes.
class EmptyLowStockList final : public LowStockListInterface
{
public:
    using LowStockListInterface::LowStockListInterface;
    int count() const override { return 0; }
};

// No customer picker: every opening ends without a choice.
class NoCustomerPicker final : public CustomerPickerInterface
{
public:
    QCoro::Task<std::optional<CustomerEntity>> show(QWidget *) override { co_return std::nullopt; }
};

} // namespace velmora::pos
