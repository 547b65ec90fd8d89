#pragma once

#include "platform/result/Result.h"

#include <QCoroTask>

namespace velmora::pos {

class AppDatabase;
class SyncService;

// Empties this terminal's local store (orders, catalog copy, customers, the
// outgoing queue; AppDatabase::wipeAll) without losing what the server has
// not yet received. It runs one sync cycle first; then, while queue rows wait
// to be sent or retried, or server writes made here wait for the server, it
// wipes nothing and fails `refused` with "set.wipeDbUnsent" naming how many
// remain. Parked rows hold it up too: a manager can still send them again.
// The check and the wipe are one transaction, so nothing queued meanwhile is
// lost and a failure leaves every table whole ("set.wipeDbFailed"). After the
// wipe the sync service forgets what it knew of the server's rows.
QCoro::Task<velmora::platform::Result<>> wipeLocalData(SyncService &sync, AppDatabase &db);

} // namespace velmora::pos
