/*
 * Checks the session record as a plain value: the tests set its fields directly, ask its role and
 * sign-in questions and compare the answers, with no service, storage or network involved. Role
 * answers come from a table whose rows pass through withRole. The other tests fix the starting
 * values, the two conditions for being signed in, and how copyWith merges named changes with the
 * values already there.
 */
#include "core/auth/AuthState.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// The grant defaults equal those of a fresh record: freeing a table is off, accepting payment is
// on.
AuthState withRole(std::optional<QString> role, bool freeGrant = false, bool payGrant = true)
{
    AuthState state;
    state.role = std::move(role);
    state.canFreeTableGrant = freeGrant;
    state.canAcceptPaymentGrant = payGrant;
    return state;
}

// One row holds three inputs and then the five expected answers. Rows are filled by position, so
// moving one of the bools silently changes what the rows claim.
struct RoleCase
{
    const char *name;
    std::optional<QString> role;
    bool freeGrant;
    bool payGrant;
    bool isManager, canFreeTable, canAcceptPayment, isCatalogEditor, isWaiter;
};

} // namespace

TEST(AuthStateRoles, ChecksFollowTheRoleWordsAndFallBackOnTheGrants)
{
    // The owner, super admin, manager and admin rows pass with both grants off, so those roles do
    // not depend on grants. CASHIER may free a table without the grant but needs the pay grant to
    // accept payment. WAITER, KITCHEN and an absent role follow the grants for both. Letter case
    // is ignored but blanks are not trimmed, so " OWNER" with both grants off is allowed nothing.
    const RoleCase cases[] = {
            {"owner lower case", QStringLiteral("owner"), false, false, true, true, true, true,
             false},
            {"Owner mixed case", QStringLiteral("Owner"), false, false, true, true, true, true,
             false},
            {"super admin", QStringLiteral("SUPER_ADMIN"), false, false, true, true, true, true,
             false},
            {"manager", QStringLiteral("MANAGER"), false, false, true, true, true, true, false},
            {"admin", QStringLiteral("admin"), false, false, true, true, true, true, false},
            {"cashier without pay grant", QStringLiteral("CASHIER"), false, false, false, true,
             false, true, false},
            {"cashier with pay grant", QStringLiteral("CASHIER"), false, true, false, true, true,
             true, false},
            {"waiter default grants", QStringLiteral("WAITER"), false, true, false, false, true,
             false, true},
            {"waiter with free grant", QStringLiteral("waiter"), true, false, false, true, false,
             false, true},
            {"kitchen by grants", QStringLiteral("KITCHEN"), true, true, false, true, true, false,
             false},
            {"absent role", std::nullopt, false, true, false, false, true, false, false},
            {"absent role other grants", std::nullopt, true, false, false, true, false, false,
             false},
            {"blank around the word matches nothing", QStringLiteral(" OWNER"), false, false, false,
             false, false, false, false},
            {"trailing blank on waiter", QStringLiteral("WAITER "), false, false, false, false,
             false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AuthState state = withRole(c.role, c.freeGrant, c.payGrant);
        EXPECT_EQ(state.isManager(), c.isManager);
        EXPECT_EQ(state.canFreeTable(), c.canFreeTable);
        EXPECT_EQ(state.canAcceptPayment(), c.canAcceptPayment);
        EXPECT_EQ(state.isCatalogEditor(), c.isCatalogEditor);
        EXPECT_EQ(state.isWaiter(), c.isWaiter);
    }
}

TEST(AuthStateRoles, DefaultRecordMatchesAFreshStart)
{
    const AuthState state;
    EXPECT_EQ(state.status, AuthStatus::unknown);
    EXPECT_EQ(state.setupStage, SetupStage::brand);
    EXPECT_FALSE(state.canFreeTableGrant);
    EXPECT_TRUE(state.canAcceptPaymentGrant);
    // The stage numbers are part of what is tested: reordering the enum fails here even if the
    // names stay.
    EXPECT_EQ(static_cast<int>(SetupStage::brand), 0);
    EXPECT_EQ(static_cast<int>(SetupStage::email), 1);
    EXPECT_EQ(static_cast<int>(SetupStage::pin), 2);
}

TEST(AuthStateSignedIn, NeedsAuthenticatedStatusAndTenant)
{
    AuthState state;
    state.status = AuthStatus::authenticated;
    // Authenticated status alone is not enough while the tenant is absent.
    EXPECT_FALSE(state.isSignedIn());
    state.tenantId = QStringLiteral("t1");
    EXPECT_TRUE(state.isSignedIn());
    state.status = AuthStatus::loggedOut;
    EXPECT_FALSE(state.isSignedIn());
}

TEST(AuthStateCopyWith, KeepsUnnamedAndAbsentFields)
{
    AuthState state;
    state.tenantId = QStringLiteral("t1");
    state.userName = QStringLiteral("Aysel");

    EXPECT_EQ(state.copyWith(), state);
    // An explicit nullopt means the same as leaving the field out, so copyWith cannot clear the
    // tenant or the user name.
    EXPECT_EQ(state.copyWith({.tenantId = std::nullopt, .userName = std::nullopt}), state);

    // Designated initializers must follow the declaration order of the fields.
    const AuthState changed = state.copyWith({.status = AuthStatus::loading,
                                              .role = QStringLiteral("WAITER"),
                                              .setupStage = SetupStage::pin,
                                              .canFreeTableGrant = true});
    EXPECT_EQ(changed.status, AuthStatus::loading);
    EXPECT_EQ(changed.role, QStringLiteral("WAITER"));
    EXPECT_EQ(changed.setupStage, SetupStage::pin);
    EXPECT_TRUE(changed.canFreeTableGrant);
    EXPECT_EQ(changed.tenantId, QStringLiteral("t1"));
    EXPECT_EQ(changed.userName, QStringLiteral("Aysel"));
}
