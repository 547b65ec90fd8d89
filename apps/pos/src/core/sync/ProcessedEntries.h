#pragma once

#include <QDateTime>

namespace velmora::pos {

class AppDatabase;
class Session;

// Entries the server has taken ("processed") stay in the queue only as long
// as something may still ask about them: the open-orders pull (a create that
// reached the server keeps an order from being pushed again as an orphan) and
// the removal of a line (the entries that carried the line tell which ids the
// server has). Both ask only about orders still open, so an entry is kept for
// a week and, beyond that, as long as any order older than it is still open.
// Waiting and refused entries are never removed here.
namespace ProcessedEntries {

inline constexpr qint64 kKeepSeconds = 7 * 24 * 60 * 60;

// Removes the processed entries past keeping, inside the caller's
// transaction; gives how many went.
int removeExpired(Session &s, const AppDatabase &db, const QDateTime &now);

} // namespace ProcessedEntries

} // namespace velmora::pos
