/*
 * Turns a staff role code into its on-screen wording by finding its table row and passing one of
 * that row's two text keys to the given translations. The table holds keys, not wording, so the
 * language is settled anew at each call.
 */
#include "ui/i18n/RoleNames.h"

#include "platform/i18n/Translations.h"
#include "platform/i18n/keys/role.h"

#include <QLatin1String>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

struct RoleNameEntry
{
    const char *code;
    const char *name;
    const char *heading;
};

constexpr RoleNameEntry kRoleNames[] = {
        {"MANAGER", tr::roleManager, tr::roleHeaderManager},
        {"CASHIER", tr::roleCashier, tr::roleHeaderCashier},
        {"WAITER", tr::roleWaiter, tr::roleHeaderWaiter},
        {"KITCHEN", tr::roleKitchen, tr::roleHeaderKitchen},
        {"RECEPTION", tr::roleReception, tr::roleHeaderReception},
};

const RoleNameEntry *roleEntryOf(const QString &code)
{
    // The match is exact and case-sensitive: "CASHIER" finds its row, while "cashier" or an empty
    // code runs through to nullptr, and both callers then return the code unchanged.
    for (const RoleNameEntry &entry : kRoleNames) {
        if (code == QLatin1String(entry.code))
            return &entry;
    }
    return nullptr;
}

} // namespace

QString roleName(const Translations &texts, const QString &code)
{
    const RoleNameEntry *entry = roleEntryOf(code);
    return entry ? texts.t(QString::fromLatin1(entry->name)) : code;
}

QString roleHeading(const Translations &texts, const QString &code)
{
    const RoleNameEntry *entry = roleEntryOf(code);
    return entry ? texts.t(QString::fromLatin1(entry->heading)) : code;
}

} // namespace velmora::pos
