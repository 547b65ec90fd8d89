#pragma once

#include "features/dashboard/LauncherServices.h"

namespace velmora::pos {

class AppDatabase;

// The customer picker of the launcher and the cart until the customer
// screens exist: the customers of the latest visits in a list dialog.
class RecentCustomersPicker final : public CustomerPickerInterface
{
public:
    // The customers are read from `database`, which outlives the picker.
    explicit RecentCustomersPicker(AppDatabase &database)
        : m_database(database)
    {
    }

    QCoro::Task<std::optional<CustomerEntity>> show(QWidget *page) override;

private:
    AppDatabase &m_database;
};

} // namespace velmora::pos
