/*
 * Lets a delete or void pass when the lock is off, else looks the role up in a fixed list; the
 * match is exact, so callers pass a normalized role.
 */
#include "core/orders/OrderDeleteGuard.h"

#include "core/auth/AuthState.h"

#include <QStringList>

namespace velmora::pos {

bool mayDeleteWhileLocked(const QString &normalizedRole)
{
    static const QStringList allowed = {QStringLiteral("OWNER"), QStringLiteral("ADMIN"),
                                        QStringLiteral("SUPER_ADMIN"), QStringLiteral("CASHIER")};
    return allowed.contains(normalizedRole);
}

bool orderDeleteAllowed(bool lockOn, const AuthState &auth)
{
    return !lockOn || mayDeleteWhileLocked(auth.normalizedRole());
}

} // namespace velmora::pos
