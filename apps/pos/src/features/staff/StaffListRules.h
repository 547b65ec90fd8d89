#pragma once

#include "core/staff/StaffMember.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace velmora::pos {

// What the staff list shows of its members, apart from how it draws them.

// The members that pass the filter, in the list's order: the role exactly
// the chosen one (none: every role), and the query (trimmed, any case) found
// in the full name or the e-mail (an empty query: everyone).
QList<StaffMember> filteredStaff(const QList<StaffMember> &staff, const QString &search,
                                 const std::optional<QString> &role);

// How many members have each role code, exactly as written.
QMap<QString, int> staffCountsByRole(const QList<StaffMember> &staff);

// The first letters of the first and last word of the name ("?" when it is
// empty; one letter for one word), upper-cased.
QString staffInitials(const QString &fullName);

} // namespace velmora::pos
