/*
 * Keeps the fixed role list behind the staff screens and turns a role code into its entry or its
 * colour. Both lookups compare codes exactly and both answer an unknown code, though differently:
 * byCode gives the manager's entry, colourOf the palette's primary colour. "OWNER" is thus
 * labelled "Menecer" but does not go through the manager's colour branch.
 */
#include "core/staff/StaffRole.h"

#include "theme/AppPalette.h"
#include "theme/AppTheme.h"
#include "theme/SemanticColors.h"

using namespace velmora::theme;

namespace velmora::pos {

namespace {

// The texts hold letters such as "ə", so they must be decoded as UTF-8; Latin-1 would garble them.
StaffRole catalogueRole(const char *code, const char *label, const char *description)
{
    return {QString::fromUtf8(code), QString::fromUtf8(label), QString::fromUtf8(description)};
}

} // namespace

// Built on the first call and kept until the process ends, so the returned reference stays valid.
const QList<StaffRole> &StaffRole::catalogue()
{
    // The manager's entry first: it stands for every code the catalogue lacks.
    static const QList<StaffRole> roles{
            catalogueRole("MANAGER", "Menecer", "Tam icazə: heyət, qiymət, endirim, void"),
            catalogueRole("CASHIER", "Kassir",
                          "Sifariş + ödəniş; void üçün menecer PIN-i lazımdır"),
            catalogueRole("WAITER", "Ofisiant", "Sifariş götürmə, masa idarəetməsi"),
            catalogueRole("KITCHEN", "Mətbəx", "KDS giriş + sifarişlərin statusunu dəyişmə"),
            catalogueRole("RECEPTION", "Resepşn",
                          "Rezervasiya, zəng qəbulu, qarşılama (Reception panel)"),
    };
    return roles;
}

StaffRole StaffRole::byCode(const QString &code)
{
    for (const StaffRole &role : catalogue())
        if (role.code == code)
            return role;
    return catalogue().front();
}

QColor StaffRole::colourOf(const QString &code, const AppPalette &palette)
{
    // These codes repeat the catalogue's: a role added there without a branch here gets the
    // primary colour.
    if (code == QLatin1String("MANAGER"))
        return AppTheme::color(Semantic::staffManager);
    if (code == QLatin1String("CASHIER"))
        return QColor::fromRgba(palette.actionBlue);
    if (code == QLatin1String("WAITER"))
        return QColor::fromRgba(palette.success);
    if (code == QLatin1String("KITCHEN"))
        return AppTheme::color(Semantic::staffKitchen);
    if (code == QLatin1String("RECEPTION"))
        return AppTheme::color(Semantic::staffReception);
    return QColor::fromRgba(palette.primary);
}

QColor StaffRole::colourOf(const QString &code)
{
    return colourOf(code, AppTheme::palette());
}

} // namespace velmora::pos
