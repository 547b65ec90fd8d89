#pragma once

#include "core/database/tables/Customers.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::pos {

// A dialog listing `customers` by name and phone under `title`, over the
// window of `context`; `done` gets the customer tapped, or none when it was
// closed without a choice.
void showCustomerListDialog(QWidget *context, const QString &title,
                            const QList<CustomerEntity> &customers,
                            std::function<void(std::optional<CustomerEntity>)> done);

} // namespace velmora::pos
