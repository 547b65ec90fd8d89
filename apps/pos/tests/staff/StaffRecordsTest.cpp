// The staff account record, the role catalogue and its colours, and who may
// write whose account.
#include "platform/api/ApiException.h"
#include "core/staff/StaffMember.h"
#include "core/staff/StaffRanks.h"
#include "core/staff/StaffRole.h"
#include "theme/AppPalette.h"
#include "theme/AppTheme.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;

namespace {

// Checks how staff accounts are read from JSON, which roles exist and how they are coloured, and
// which writer may change which account. The tests are mostly tables of input and expected result,
// with a trace naming the case that failed, and they share no state. This helper flattens an
// account into six strings, with the two flags turned into words, so an expected account can be
// written as a plain list and a mismatch shows the whole record at once.
QStringList rowOf(const StaffMember &m)
{
    return {m.id,
            m.fullName,
            m.email,
            m.role,
            m.isActive ? "active" : "inactive",
            m.canAcceptPayment ? "pays" : "calls a manager"};
}

// A missing or null key falls back to its default: CASHIER, active, may take payment, and empty
// texts. For the name, "fullName" is tried before "name", so a null "fullName" next to "name"
// "Rauf" gives "Rauf". A "pin" key is ignored whatever its type, so a number there causes no
// error.
TEST(StaffMemberReader, ReadsEachFieldWithItsDefaultAndNeverThePin)
{
    struct Case
    {
        const char *name;
        QJsonObject json;
        QStringList expected;
    };
    const QList<Case> cases = {
            {"every field",
             {{"id", "u-1"},
              {"fullName", "Leyla Kassir"},
              {"email", "leyla@velmora.test"},
              {"role", "WAITER"},
              {"isActive", false},
              {"canAcceptPayment", false}},
             {"u-1", "Leyla Kassir", "leyla@velmora.test", "WAITER", "inactive",
              "calls a manager"}},
            {"only the id", {{"id", "u-2"}}, {"u-2", "", "", "CASHIER", "active", "pays"}},
            {"\"name\" stands in for \"fullName\"",
             {{"id", "u-3"}, {"name", "Orxan"}},
             {"u-3", "Orxan", "", "CASHIER", "active", "pays"}},
            {"\"fullName\" wins over \"name\"",
             {{"id", "u-4"}, {"fullName", "Nigar"}, {"name", "N."}},
             {"u-4", "Nigar", "", "CASHIER", "active", "pays"}},
            {"null reads as absent",
             {{"id", "u-5"},
              {"fullName", QJsonValue::Null},
              {"name", "Rauf"},
              {"email", QJsonValue::Null},
              {"role", QJsonValue::Null},
              {"isActive", QJsonValue::Null},
              {"canAcceptPayment", QJsonValue::Null}},
             {"u-5", "Rauf", "", "CASHIER", "active", "pays"}},
            {"a PIN of any kind is not read",
             {{"id", "u-6"}, {"pin", 1234}, {"role", "MANAGER"}},
             {"u-6", "", "", "MANAGER", "active", "pays"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowOf(StaffMember::fromJson(c.json)), c.expected);
    }
}

// The id has no default, so a missing or null one throws. The other keys may be absent but not of
// the wrong type: 1 is not accepted for a flag, nor "true" as text.
TEST(StaffMemberReader, AKeyOfAnotherKindIsAFormatError)
{
    const QList<QPair<const char *, QJsonObject>> cases = {
            {"no id", {{"fullName", "Leyla"}}},
            {"a null id", {{"id", QJsonValue::Null}}},
            {"a number id", {{"id", 7}}},
            {"a number name", {{"id", "u-1"}, {"fullName", 7}}},
            {"a list as \"name\"", {{"id", "u-1"}, {"name", QJsonArray{"Leyla"}}}},
            {"a number e-mail", {{"id", "u-1"}, {"email", 1}}},
            {"a truth value as role", {{"id", "u-1"}, {"role", true}}},
            {"\"isActive\" as text", {{"id", "u-1"}, {"isActive", "true"}}},
            {"\"canAcceptPayment\" as a number", {{"id", "u-1"}, {"canAcceptPayment", 1}}},
    };
    for (const auto &[name, json] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(StaffMember::fromJson(json), DataFormatError);
    }
}

// The order is part of the check, because an unknown code falls back to the first entry. Lookup is
// by exact code.
TEST(StaffRoleCatalogue, FiveRolesInOrderAndEveryOtherCodeIsTheManager)
{
    QStringList codes;
    for (const StaffRole &role : StaffRole::catalogue()) {
        codes << role.code;
        EXPECT_FALSE(role.label.isEmpty()) << role.code.toStdString();
        EXPECT_FALSE(role.description.isEmpty()) << role.code.toStdString();
    }
    EXPECT_EQ(codes, (QStringList{"MANAGER", "CASHIER", "WAITER", "KITCHEN", "RECEPTION"}));
    EXPECT_EQ(StaffRole::byCode("WAITER").description,
              QString::fromUtf8("Sifariş götürmə, masa idarəetməsi"));
    for (const char *code : {"OWNER", "SUPER_ADMIN", "manager", ""}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(StaffRole::byCode(code), StaffRole::catalogue().front());
    }
}

// Run on two palettes to tell fixed colours from palette ones: MANAGER, KITCHEN and RECEPTION keep
// the same value in both, while the others follow the palette. Lower-case "cashier" gets the
// primary colour like a code without one of its own, so case matters here.
TEST(StaffRoleCatalogue, ColoursFollowThePaletteWhereTheRoleHasOne)
{
    for (const AppPalette *palette : {&AppPalette::orvanta, &AppPalette::darkMode}) {
        SCOPED_TRACE(palette == &AppPalette::orvanta ? "orvanta" : "dark");
        const QList<QPair<const char *, QRgb>> cases = {
                {"MANAGER", 0xFFA855F7},       {"CASHIER", palette->actionBlue},
                {"WAITER", palette->success},  {"KITCHEN", 0xFFF59E0B},
                {"RECEPTION", 0xFF0EA5E9},     {"OWNER", palette->primary},
                {"cashier", palette->primary},
        };
        for (const auto &[code, rgba] : cases) {
            SCOPED_TRACE(code);
            EXPECT_EQ(StaffRole::colourOf(code, *palette).rgba(), rgba);
        }
    }
    // Called without a palette, the colour comes from the current theme.
    EXPECT_EQ(StaffRole::colourOf("WAITER"), AppTheme::success());
}

// Every writer against every present and new role, for the three operations:
// a create has no present role, a deletion no new one.
TEST(StaffRanks, AWriterTouchesOnlyAccountsRankedNoHigherThanItself)
{
    const QStringList roles = {"SUPER_ADMIN", "OWNER",  "ADMIN",   "MANAGER",
                               "CASHIER",     "WAITER", "KITCHEN", "RECEPTION"};
    // What each role may touch, written out rather than derived from ranks.
    const QHash<QString, QSet<QString>> reach = {
            {"SUPER_ADMIN", QSet<QString>(roles.begin(), roles.end())},
            {"OWNER", {"OWNER", "ADMIN", "MANAGER", "CASHIER", "WAITER", "KITCHEN", "RECEPTION"}},
            {"ADMIN", {"ADMIN", "MANAGER", "CASHIER", "WAITER", "KITCHEN", "RECEPTION"}},
            {"MANAGER", {"MANAGER", "CASHIER", "WAITER", "KITCHEN", "RECEPTION"}},
    };
    // The empty optional stands for "no such role": as from it means a create, as to a deletion.
    QList<std::optional<QString>> present = {std::nullopt};
    for (const QString &role : roles)
        present << role;
    for (const QString &writer : roles) {
        // Roles from CASHIER down have no entry in reach and get an empty set, so they may write
        // nothing.
        const QSet<QString> mayTouch = reach.value(writer);
        for (const std::optional<QString> &from : present) {
            for (const std::optional<QString> &to : present) {
                if (!from && !to)
                    continue;
                SCOPED_TRACE(
                        (writer + " " + from.value_or("(new)") + " -> " + to.value_or("(deleted)"))
                                .toStdString());
                // Both ends must be within reach. A MANAGER turning a CASHIER into an ADMIN fails
                // on the new role, and one demoting an ADMIN fails on the present role.
                const bool expected =
                        (!from || mayTouch.contains(*from)) && (!to || mayTouch.contains(*to));
                EXPECT_EQ(mayWriteStaffAccount(writer, from, to), expected);
            }
        }
    }
}

// Case is ignored for writer and account alike. An unknown code is refused on either side, even
// for SUPER_ADMIN.
TEST(StaffRanks, CodesAreReadInUpperCaseAndUnknownOnesAreNeverTouched)
{
    struct Case
    {
        const char *writer;
        std::optional<QString> from;
        std::optional<QString> to;
        bool allowed;
    };
    // In the last case the new role is an empty text, not an absent one, so it counts as an
    // unknown code and not as a deletion.
    const QList<Case> cases = {
            {"manager", "cashier", "Waiter", true},
            {"Owner", std::nullopt, "owner", true},
            {"", std::nullopt, "CASHIER", false},
            {"ACCOUNTANT", std::nullopt, "CASHIER", false},
            {"SUPER_ADMIN", "ACCOUNTANT", "CASHIER", false},
            {"SUPER_ADMIN", "CASHIER", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.writer);
        EXPECT_EQ(mayWriteStaffAccount(c.writer, c.from, c.to), c.allowed);
    }
    EXPECT_TRUE(isStaffWriter("ADMIN"));
    EXPECT_FALSE(isStaffWriter("CASHIER"));
}

} // namespace
