#pragma once

#include <QString>

#include <QCoroTask>

namespace velmora::pos {

class AppDatabase;

// Whether the outgoing queue still holds something of this order (its local
// id) that the server must have before a write about it: an entry of the
// order under its local id or, once it was pushed, its server id (its change
// to paid among them), or a payment or line change naming either in its body. An entry is
// unsent until it is processed, so one being pushed right now counts.
QCoro::Task<bool> orderHasUnsentQueueEntries(AppDatabase &db, QString orderId);

} // namespace velmora::pos
