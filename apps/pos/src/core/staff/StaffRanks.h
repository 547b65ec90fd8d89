#pragma once

#include <QString>

#include <optional>

namespace velmora::pos {

// Who may write whose staff account. Writers are SUPER_ADMIN, OWNER, ADMIN and
// MANAGER, ranked in that order above the other four roles (CASHIER, WAITER,
// KITCHEN, RECEPTION, which rank alike). Codes are compared in upper case.
//
// A writer touches an account only when its present role (none for a new
// account) and its new role (none for a deletion) both rank no higher than
// the writer's own. The repository checks this before sending, and the
// screens use the same answer to offer only what will be accepted:
//
//     mayWriteStaffAccount(writer, std::nullopt, "CASHIER")   // create a cashier
//     mayWriteStaffAccount(writer, member.role, newRole)      // change a member
//     mayWriteStaffAccount(writer, member.role, std::nullopt) // delete a member
//
// A role code outside the eight is never touched from the terminal: it may
// stand for more than the terminal knows of.
bool mayWriteStaffAccount(const QString &writerRole, const std::optional<QString> &presentRole,
                          const std::optional<QString> &newRole);

// True for the four roles that may write staff accounts at all.
bool isStaffWriter(const QString &role);

} // namespace velmora::pos
