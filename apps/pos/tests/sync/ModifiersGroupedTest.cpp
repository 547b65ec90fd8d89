/*
 * Checks two conversions through tables of cases: a server product's modifier links into the
 * grouped JSON text that gets stored, and a group name into its id. A row's input goes through
 * parse() into buildModifiersGrouped(), which ends in one of three ways: a text, no value when no
 * usable modifier is left, or a DataFormatError for a field of the wrong kind. Texts are compared
 * as exact strings, so key order, number format and spacing are part of the stored form. The tests
 * share no state.
 */
#include "platform/api/ApiException.h"
#include "core/sync/ModifiersGrouped.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// The stored form of a product's modifiers, as the modifier picker reads it.
namespace {

// A JSON document holds a list or an object at its top, so the text "null" gives neither and ends
// in the Null value at the bottom. Mistyped JSON in a row takes the same way: it would be tested
// as null, not reported as a bad row.
QJsonValue parse(const char *json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return QJsonValue(QJsonValue::Null);
}

// Input and expected text stay raw literals, so a row reads as the two JSON texts it compares.
struct GroupedCase
{
    const char *name;
    const char *input;    // the server product's "modifiers"
    const char *expected; // the stored text; nullptr: nothing stored
};

// Covers inputs that end in a text or in nothing. Bad links are skipped one by one here, and
// prices that cannot be read become 0; the kinds of value that throw are in the last test.
TEST(ModifiersGrouped, ServerLinksBecomeTheStoredGroups)
{
    // Prices are written with a decimal point even when whole: 2 and "1.50" become 2.0 and 1.5.
    // Rows whose text contains )" , such as the one with "Acı (sous)", need the R"j( form, since a
    // plain raw literal would end in the middle of the name.
    const QList<GroupedCase> cases{
            {"null", "null", nullptr},
            {"not a list", R"({"modifier":{"id":"m1","name":"A"}})", nullptr},
            {"empty list", "[]", nullptr},
            {"the only modifier inactive",
             R"([{"modifier":{"id":"m1","name":"A","price":1,"isActive":false}}])", nullptr},
            {"links and modifiers that are not objects are skipped",
             R"([1,"x",{"modifier":"m1"},{"modifier":null},
                 {"modifier":{"id":"m2","name":"B","price":2,"groupName":"Sous"}}])",
             R"([{"groupId":"sous","groupName":"Sous","required":false,"multiSelect":true,)"
             R"("options":[{"id":"m2","name":"B","price":2.0}]}])"},
            {"names that differ in case and blanks share the first group, trimmed",
             R"([{"modifier":{"id":"a","name":"A","price":0,"groupName":"Sous"}},
                 {"modifier":{"id":"b","name":"B","price":0,"groupName":" sous "}},
                 {"modifier":{"id":"c","name":"C","price":0,"groupName":"SOUS"}}])",
             R"([{"groupId":"sous","groupName":"Sous","required":false,"multiSelect":true,"options":[)"
             R"({"id":"a","name":"A","price":0.0},{"id":"b","name":"B","price":0.0},)"
             R"({"id":"c","name":"C","price":0.0}]}])"},
            {"no group name, and a null one, go to Əlavə; text stays as itself",
             R"([{"modifier":{"id":"a","name":"Pendir","price":"1.50"}},
                 {"modifier":{"id":"b","name":"Bekon","price":2,"groupName":null,"isActive":null}}])",
             R"([{"groupId":"əlavə","groupName":"Əlavə","required":false,"multiSelect":true,)"
             R"("options":[{"id":"a","name":"Pendir","price":1.5},{"id":"b","name":"Bekon","price":2.0}]}])"},
            {"groups in the order of their first modifier; required from any link",
             R"j([{"modifier":{"id":"s1","name":"S","price":0,"groupName":"Ölçü / Həcm"}},
                 {"modifier":{"id":"x1","name":"X","price":0,"groupName":"Acı (sous)"},"isRequired":false},
                 {"modifier":{"id":"s2","name":"M","price":0,"groupName":"ölçü / həcm"},"isRequired":true},
                 {"modifier":{"id":"s3","name":"L","price":0,"groupName":"Ölçü / Həcm"},"isRequired":false}])j",
             R"([{"groupId":"ölçü_həcm","groupName":"Ölçü / Həcm","required":true,"multiSelect":true,)"
             R"("options":[{"id":"s1","name":"S","price":0.0},{"id":"s2","name":"M","price":0.0},)"
             R"({"id":"s3","name":"L","price":0.0}]},)"
             R"j({"groupId":"acı_sous_","groupName":"Acı (sous)","required":false,"multiSelect":true,)j"
             R"("options":[{"id":"x1","name":"X","price":0.0}]}])"},
            {"options by sort order, equal ones in input order; null sorts as 0",
             R"([{"modifier":{"id":"c","name":"C","price":0,"groupName":"G","sortOrder":3}},
                 {"modifier":{"id":"a","name":"A","price":0,"groupName":"G","sortOrder":1}},
                 {"modifier":{"id":"b1","name":"B1","price":0,"groupName":"G","sortOrder":2}},
                 {"modifier":{"id":"z","name":"Z","price":0,"groupName":"G","sortOrder":null}},
                 {"modifier":{"id":"b2","name":"B2","price":0,"groupName":"G","sortOrder":2}}])",
             R"([{"groupId":"g","groupName":"G","required":false,"multiSelect":true,"options":[)"
             R"({"id":"z","name":"Z","price":0.0},{"id":"a","name":"A","price":0.0},)"
             R"({"id":"b1","name":"B1","price":0.0},{"id":"b2","name":"B2","price":0.0},)"
             R"({"id":"c","name":"C","price":0.0}]}])"},
            {"isDefault only where the link says true; unreadable prices are 0",
             R"([{"modifier":{"id":"a","name":"A","price":"abc","groupName":"G"},"isDefault":true},
                 {"modifier":{"id":"b","name":"B","price":null,"groupName":"G"},"isDefault":false},
                 {"modifier":{"id":"c","name":"C","price":"12,50","groupName":"G"},"isDefault":"yes"},
                 {"modifier":{"id":"d","name":"D","groupName":"G"}}])",
             R"([{"groupId":"g","groupName":"G","required":false,"multiSelect":true,"options":[)"
             R"({"id":"a","name":"A","price":0.0,"isDefault":true},{"id":"b","name":"B","price":0.0},)"
             R"({"id":"c","name":"C","price":0.0},{"id":"d","name":"D","price":0.0}]}])"},
            {"a blank group name gives the empty group",
             R"([{"modifier":{"id":"a","name":"A","price":0.25,"groupName":"   "}}])",
             R"([{"groupId":"","groupName":"","required":false,"multiSelect":true,)"
             R"("options":[{"id":"a","name":"A","price":0.25}]}])"},
            {"quotes in names are escaped, nothing else",
             R"([{"modifier":{"id":"q","name":"\"Ev\" sousu","price":1,"groupName":"İsti"}}])",
             R"([{"groupId":"i_sti","groupName":"İsti","required":false,"multiSelect":true,)"
             R"("options":[{"id":"q","name":"\"Ev\" sousu","price":1.0}]}])"},
    };
    for (const GroupedCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> stored = buildModifiersGrouped(parse(c.input));
        // This test has to come before the comparison below: a std::string must not be built from
        // a null pointer.
        if (!c.expected) {
            // The text after << is evaluated only when the check fails, and then there is a value
            // to read.
            EXPECT_FALSE(stored) << stored->toStdString();
            continue;
        }
        // Leaves the whole test on failure, so the dereference below has a value; later rows then
        // do not run.
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->toStdString(), std::string(c.expected));
    }
}

// The name is lower-cased, then a run of characters that are not letters becomes one underscore:
// "Ölçü / Həcm" gives "ölçü / həcm" and then "ölçü_həcm". Capital İ lower-cases to i plus a
// combining dot, and the dot counts as such a character, so "ŞİRİN" gives "şi_ri_n". A run at the
// end leaves its underscore, as in "acı_sous_", while a blank name gives an empty id.
TEST(ModifiersGrouped, GroupIdsAreLowerCasedWithoutLanguageRules)
{
    const QList<std::pair<QString, QString>> cases{
            {QStringLiteral("Sous"), QStringLiteral("sous")},
            {QStringLiteral("ICKI"), QStringLiteral("icki")}, // never the dotless ı
            {QStringLiteral("ƏLAVƏ ŞİRİN"), QStringLiteral("əlavə_şi_ri_n")},
            {QStringLiteral("Acı (sous)"), QStringLiteral("acı_sous_")},
            {QStringLiteral("Ölçü / Həcm"), QStringLiteral("ölçü_həcm")},
            {QStringLiteral("a__b--c"), QStringLiteral("a_b_c")},
            {QStringLiteral("Kofe 🍩 ilə"), QStringLiteral("kofe_ilə")},
            {QStringLiteral("  "), QString()},
    };
    for (const auto &[name, id] : cases)
        EXPECT_EQ(modifierGroupId(name).toStdString(), id.toStdString()) << name.toStdString();
}

// One wrong field in an active modifier throws for the whole list instead of dropping that
// modifier, so a product is not stored with options silently absent.
TEST(ModifiersGrouped, ValuesOfTheWrongKindRefuseTheProduct)
{
    // The rows carry no price, which by itself is allowed and gives 0, so what throws is the field
    // the row names. For the sort order, null counts as 0, but a fraction or a text is refused.
    const QList<std::pair<const char *, const char *>> cases{
            {"group name a number", R"([{"modifier":{"id":"a","name":"A","groupName":5}}])"},
            {"id a number", R"([{"modifier":{"id":7,"name":"A"}}])"},
            {"id missing", R"([{"modifier":{"name":"A"}}])"},
            {"name null", R"([{"modifier":{"id":"a","name":null}}])"},
            {"sort order 1.5", R"([{"modifier":{"id":"a","name":"A","sortOrder":1.5}}])"},
            {"sort order text", R"([{"modifier":{"id":"a","name":"A","sortOrder":"1"}}])"},
    };
    for (const auto &[name, input] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(buildModifiersGrouped(parse(input)), DataFormatError);
    }
    // An inactive modifier is skipped before its fields are read.
    EXPECT_FALSE(buildModifiersGrouped(
            parse(R"([{"modifier":{"id":7,"name":null,"isActive":false}}])")));
}

} // namespace
