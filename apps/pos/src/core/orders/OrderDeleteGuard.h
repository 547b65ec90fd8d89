#pragma once

#include <QString>

namespace velmora::pos {

struct AuthState;

// Whether a staff member may delete an order line or void an order without
// being refused: always while the waiter delete lock is off; while it is on
// only the owner, admin, super admin and cashier roles (case ignored). Every
// other role, a manager's included, is refused and told to call the cashier.
bool orderDeleteAllowed(bool lockOn, const AuthState &auth);

// The roles allowed while the lock is on, in upper case.
bool mayDeleteWhileLocked(const QString &normalizedRole);

} // namespace velmora::pos
