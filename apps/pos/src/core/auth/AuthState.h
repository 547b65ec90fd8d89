#pragma once

#include <QString>

#include <optional>

namespace velmora::pos {

// Where the terminal's sign-in session stands.
enum class AuthStatus { unknown, loading, authenticated, loggedOut };

// Which sign-in screen a signed-out terminal shows. The order matters: routing
// compares the positions 0, 1, 2.
enum class SetupStage { brand = 0, email = 1, pin = 2 };

// The named fields of AuthState::copyWith. A field left absent keeps the old
// value.
struct AuthStateChanges
{
    std::optional<AuthStatus> status;
    std::optional<QString> tenantId;
    std::optional<QString> tenantName;
    std::optional<QString> userId;
    std::optional<QString> userName;
    std::optional<QString> role;
    std::optional<SetupStage> setupStage;
    std::optional<QString> cachedBrandSlug;
    std::optional<QString> cachedTenantName;
    std::optional<bool> canFreeTableGrant;
    std::optional<bool> canAcceptPaymentGrant;
    std::optional<bool> sessionExpired;
};

// The one immutable record of the terminal's sign-in session. The session tokens
// are not part of it: they live in the secure store, where the HTTP client reads
// them.
struct AuthState
{
    AuthStatus status = AuthStatus::unknown;
    std::optional<QString> tenantId;
    std::optional<QString> tenantName;
    std::optional<QString> userId;
    std::optional<QString> userName;
    std::optional<QString> role;
    SetupStage setupStage = SetupStage::brand;
    std::optional<QString> cachedBrandSlug;
    std::optional<QString> cachedTenantName;
    bool canFreeTableGrant = false;
    bool canAcceptPaymentGrant = true;
    // Signed in here while the server refuses the terminal's session: sales
    // are kept locally and reach the server only after a new online sign-in.
    bool sessionExpired = false;

    AuthState copyWith(const AuthStateChanges &changes = {}) const;

    // Signed in exactly when a staff member is authenticated for a known tenant.
    bool isSignedIn() const;

    // Role checks: on the upper-cased role, whole words only (no trimming).
    bool isManager() const;
    // OWNER, ADMIN or SUPER_ADMIN: the roles that may open the settings.
    bool isAdministrator() const;
    // The roles that see the profit and the risky operations of the reports:
    // OWNER, ADMIN and SUPER_ADMIN.
    bool seesProfit() const;
    bool canFreeTable() const;
    bool canAcceptPayment() const;
    bool isCatalogEditor() const;
    bool isWaiter() const;

    // The role as the role checks compare it: upper case, "" when absent.
    QString normalizedRole() const;

    friend bool operator==(const AuthState &, const AuthState &) = default;
};

// Whether the signed-in role may turn a cart into an order: the managers, the
// cashier and the waiter. A kitchen account or an unknown role may not.
bool maySendOrders(const AuthState &auth);

} // namespace velmora::pos
