/*
 * Decides from role codes alone who may write which staff account. A fixed table turns each code
 * into a number, and the public functions compare those numbers.
 */
#include "core/staff/StaffRanks.h"

#include "platform/i18n/LanguageCase.h"

#include <array>
#include <utility>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

// Lies below every real rank, so `rank > 0` turns away an unknown writer. `rank <= writer` would
// let an unknown role pass, so that check names it explicitly.
constexpr int kUnknownRole = -1;

// Higher is stronger; the four roles that write nothing share the lowest rank.
int staffRoleRank(const QString &role)
{
    static constexpr std::array<std::pair<const char *, int>, 8> kRanks{{
            {"SUPER_ADMIN", 4},
            {"OWNER", 3},
            {"ADMIN", 2},
            {"MANAGER", 1},
            {"CASHIER", 0},
            {"WAITER", 0},
            {"KITCHEN", 0},
            {"RECEPTION", 0},
    }};
    const QString code = upperAscii(role);
    for (const auto &[name, rank] : kRanks)
        if (code == QLatin1String(name))
            return rank;
    return kUnknownRole;
}

} // namespace

bool isStaffWriter(const QString &role)
{
    return staffRoleRank(role) > 0;
}

bool mayWriteStaffAccount(const QString &writerRole, const std::optional<QString> &presentRole,
                          const std::optional<QString> &newRole)
{
    if (!isStaffWriter(writerRole))
        return false;
    const int writer = staffRoleRank(writerRole);
    // A role not given sets no limit. A MANAGER (1) may make a CASHIER (0) a MANAGER, but not an
    // ADMIN (2).
    const auto within = [writer](const std::optional<QString> &role) {
        if (!role)
            return true;
        const int rank = staffRoleRank(*role);
        return rank != kUnknownRole && rank <= writer;
    };
    return within(presentRole) && within(newRole);
}

} // namespace velmora::pos
