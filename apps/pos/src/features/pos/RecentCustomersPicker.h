#pragma once

#include "features/dashboard/LauncherServices.h"

// The customer picker of the launcher and the cart until the customer
// screens exist: the customers of the latest visits in a list dialog.
class RecentCustomersPicker final : public CustomerPickerInterface
{
public:
    QCoro::Task<std::optional<CustomerEntity>> show(QWidget *page) override;
};
