/*
 * Answers what the signed-in role may do and makes changed copies of the sign-in record. The role
 * tests compare whole names against the same upper-cased role, so an absent or unknown role passes
 * none of them. The two grants widen the answer for a staff member whose role alone is not enough.
 */
#include "core/auth/AuthState.h"

#include "platform/i18n/LanguageCase.h"

#include <QStringList>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

const QStringList &managerRoles()
{
    static const QStringList roles{QStringLiteral("OWNER"), QStringLiteral("MANAGER"),
                                   QStringLiteral("ADMIN"), QStringLiteral("SUPER_ADMIN")};
    return roles;
}

bool isManagerOrCashier(const QString &role)
{
    return managerRoles().contains(role) || role == QLatin1String("CASHIER");
}

template<typename T>
void take(T &field, const std::optional<T> &value)
{
    if (value)
        field = *value;
}

// Chosen for fields that are optional themselves. An absent change means "keep", so copyWith can
// replace such a field but never empty it again.
template<typename T>
void take(std::optional<T> &field, const std::optional<T> &value)
{
    if (value)
        field = value;
}

} // namespace

AuthState AuthState::copyWith(const AuthStateChanges &changes) const
{
    AuthState next = *this;
    take(next.status, changes.status);
    take(next.tenantId, changes.tenantId);
    take(next.tenantName, changes.tenantName);
    take(next.userId, changes.userId);
    take(next.userName, changes.userName);
    take(next.role, changes.role);
    take(next.setupStage, changes.setupStage);
    take(next.cachedBrandSlug, changes.cachedBrandSlug);
    take(next.cachedTenantName, changes.cachedTenantName);
    take(next.canFreeTableGrant, changes.canFreeTableGrant);
    take(next.canAcceptPaymentGrant, changes.canAcceptPaymentGrant);
    take(next.sessionExpired, changes.sessionExpired);
    return next;
}

bool AuthState::isSignedIn() const
{
    // Both are needed: an authenticated status without a tenant counts as signed out.
    return status == AuthStatus::authenticated && tenantId.has_value();
}

QString AuthState::normalizedRole() const
{
    return upperAscii(role.value_or(QString()));
}

bool AuthState::isManager() const
{
    return managerRoles().contains(normalizedRole());
}

bool AuthState::seesProfit() const
{
    return isAdministrator();
}

bool AuthState::isAdministrator() const
{
    const QString role = normalizedRole();
    return role == QLatin1String("OWNER") || role == QLatin1String("ADMIN")
            || role == QLatin1String("SUPER_ADMIN");
}

bool AuthState::canFreeTable() const
{
    // Managers and the cashier need no grant here; for a waiter the grant decides.
    return isManagerOrCashier(normalizedRole()) || canFreeTableGrant;
}

bool AuthState::canAcceptPayment() const
{
    // The cashier's role is not enough here: CASHIER with both grants false may free a table but
    // not accept a payment.
    return isManager() || canAcceptPaymentGrant;
}

bool AuthState::isCatalogEditor() const
{
    return isManagerOrCashier(normalizedRole());
}

bool AuthState::isWaiter() const
{
    return normalizedRole() == QLatin1String("WAITER");
}

bool maySendOrders(const AuthState &auth)
{
    // The catalog editors are exactly the managers and the cashier.
    return auth.isCatalogEditor() || auth.isWaiter();
}

} // namespace velmora::pos
