#pragma once

namespace velmora::pos {

// Which sign-in page a signed-out terminal needs, in the order the set-up runs.
enum class SignInStage { brand = 0, email = 1, pin = 2 };

// What the router reads of the sign-in session at each navigation: whether a
// staff member is signed in (authenticated for a known tenant), the set-up
// stage of a signed-out terminal and the role checks that gate routes.
struct RouterSession
{
    bool signedIn = false;
    SignInStage stage = SignInStage::brand;
    bool manager = false;       // OWNER, MANAGER, ADMIN, SUPER_ADMIN
    bool administrator = false; // OWNER, ADMIN, SUPER_ADMIN
    bool waiter = false;        // WAITER
    bool catalogEditor = false; // managers and CASHIER
};

} // namespace velmora::pos
