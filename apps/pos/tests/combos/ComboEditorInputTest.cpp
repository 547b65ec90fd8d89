/*
 * Checks the logic behind the combo editor without a window or a database: the ordered selection
 * of components, the reading of the typed fields, and the colour of a group. comboFormOf() returns
 * either a ComboForm ready to store or the text of one error, so the tests look at which of the
 * two it holds before reading it.
 */
#include "core/catalog/ComboEditorInput.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/cat.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// What the combo editor's fields read into, and the colour texts of groups.
namespace {

// p1 comes twice, with 3 and then 5: it keeps the first place but takes the later quantity. A
// quantity of 0 is kept too.
TEST(ComboEditorInput, AStoredListKeepsItsOrderAndADuplicateItsFirstPlace)
{
    ComboSelection selection =
            ComboSelection::fromItems({{"p1", 3}, {"p2", 1}, {"p1", 5}, {"p3", 0}});
    EXPECT_EQ(selection.items(), QList<ComboItem>({{"p1", 5}, {"p2", 1}, {"p3", 0}}));
    selection.tick("p2"); // already in: unchanged
    // Unticking forgets both place and quantity, so p1 returns at the end with 1 instead of its
    // earlier 5.
    selection.untick("p1");
    selection.tick("p1");
    EXPECT_EQ(selection.items(), QList<ComboItem>({{"p2", 1}, {"p3", 0}, {"p1", 1}}));
}

// Cases with two faults fix the order of the checks: category before name, name before price,
// components before tenant.
TEST(ComboEditorInput, TheFirstFailedCheckNamesTheProblem)
{
    // The padded name and the decimal comma are deliberate: the last checks expect "Set" and 12.5
    // from them.
    const ComboFields good{.categoryId = QStringLiteral("g1"),
                           .name = QStringLiteral(" Set "),
                           .price = QStringLiteral("12,5"),
                           .description = {},
                           .imageUrl = std::nullopt,
                           .isActive = true,
                           .selection = ComboSelection::fromItems({{"p1", 2}})};
    struct Case
    {
        const char *name;
        std::function<void(ComboFields &)> change;
        std::optional<QString> tenant;
        QString error;
    };
    const QList<Case> cases{
            {"no category, no name",
             [](ComboFields &f) {
                 f.categoryId.reset();
                 f.name.clear();
             },
             "t1", t(tr::catErrorComboCategoryRequired)},
            {"empty category", [](ComboFields &f) { f.categoryId = QString(); }, "t1",
             t(tr::catErrorComboCategoryRequired)},
            {"blank name, bad price",
             [](ComboFields &f) {
                 f.name = "  ";
                 f.price = "x";
             },
             "t1", t(tr::catErrorComboNameEmpty)},
            {"zero", [](ComboFields &f) { f.price = "0"; }, "t1", t(tr::catErrorComboPriceInvalid)},
            {"negative", [](ComboFields &f) { f.price = "-3"; }, "t1",
             t(tr::catErrorComboPriceInvalid)},
            {"three decimals", [](ComboFields &f) { f.price = "1.005"; }, "t1",
             t(tr::catErrorComboPriceInvalid)},
            {"no components, no tenant", [](ComboFields &f) { f.selection = {}; }, std::nullopt,
             t(tr::catErrorComboNoItems)},
            {"no tenant", [](ComboFields &) {}, std::nullopt, t(tr::catErrorTenantNotFound)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so one change doesn't carry over into the next.
        ComboFields fields = good;
        c.change(fields);
        const auto form = comboFormOf(fields, c.tenant);
        // Stops here on the wrong kind of result, because std::get would throw on it.
        ASSERT_TRUE(std::holds_alternative<QString>(form));
        EXPECT_EQ(std::get<QString>(form), c.error);
    }
    const auto form = comboFormOf(good, QStringLiteral("t1"));
    ASSERT_TRUE(std::holds_alternative<ComboForm>(form));
    EXPECT_EQ(std::get<ComboForm>(form).price, 12.5);
    EXPECT_EQ(std::get<ComboForm>(form).name, QStringLiteral("Set"));
    EXPECT_EQ(std::get<ComboForm>(form).items, QList<ComboItem>({{"p1", 2}}));
}

// Eight digits carry the alpha first, so #8010B981 keeps 80, while six digits get FF. Text that
// isn't a hex colour, the empty one included, falls back to 0xFFEC4899.
TEST(ComboEditorInput, ColourTextsReadWithOrWithoutTheirHash)
{
    struct Case
    {
        const char *text;
        QRgb argb;
    };
    for (const Case &c :
         {Case{"#10B981", 0xFF10B981u}, Case{"10B981", 0xFF10B981u}, Case{"#8010B981", 0x8010B981u},
          Case{"blue", 0xFFEC4899u}, Case{"", 0xFFEC4899u}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(comboCategoryColorOf(QString::fromLatin1(c.text)).rgba(), c.argb);
    }
}

} // namespace
