#pragma once

#include "core/database/tables/Customers.h"

#include <QList>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::pos {

// A picker's one answer: the customer chosen, or none when it closed without one.
using CustomerAnswer = std::function<void(std::optional<CustomerEntity>)>;

// Opens a customer picker through `open` (which shows it and calls the answer
// it is given once) and completes with that answer, so pickers that answer
// through a callback can be awaited by whoever owns the work.
QCoro::Task<std::optional<CustomerEntity>>
awaitCustomerChoice(std::function<void(CustomerAnswer)> open);

// The same over customers read first: `open` gets them with the answer. None,
// and no picker, when `stillWanted` says the one who asked went while they
// were read.
QCoro::Task<std::optional<CustomerEntity>>
awaitCustomerChoiceAmong(QCoro::Task<QList<CustomerEntity>> candidates,
                         std::function<bool()> stillWanted,
                         std::function<void(QList<CustomerEntity>, CustomerAnswer)> open);

} // namespace velmora::pos
