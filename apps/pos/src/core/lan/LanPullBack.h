#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QString>

#include <QCoroTask>

namespace velmora::pos {

class AppDatabase;

// A slave copies its master's open orders ("/orders/open") and table states
// ("/tables") into its own store. Every element is read before anything is
// written, and all is written in one transaction; an element that cannot be
// read (a member of another type) is skipped alone.
//
// An order is known by the master's local id ("clientOrderId", else "id") or
// by its server id. A new one is stored under this terminal's tenant with its
// lines. One this terminal paid or voided keeps its state. One with a queue
// entry here not yet taken by a master or the server keeps its values, and its
// table its state, since the master has not seen the change yet. Otherwise
// status, table, notes and total follow the master and the paid amount never
// goes down. A table this terminal does not know is not made.
namespace LanPullBack {

struct Counts
{
    int orders = 0;  // orders read
    int tables = 0;  // tables read
    int skipped = 0; // elements that could not be read
};

QCoro::Task<Counts> apply(AppDatabase &db, QJsonArray orders, QJsonArray tables, QString tenantId,
                          QDateTime now);

} // namespace LanPullBack

} // namespace velmora::pos
