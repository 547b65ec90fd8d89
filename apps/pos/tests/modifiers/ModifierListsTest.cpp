// The modifier screen's pure parts: what a row says under the name, the
// dialog's product search and choice, and its fields for a stored modifier.
#include "platform/i18n/TranslationsProvider.h"
#include "features/modifiers/ModifierInput.h"
#include "features/modifiers/ModifierProductsModel.h"
#include "platform/i18n/keys/cat.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

QStringList shownNames(const ModifierProductsModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row).data().toString();
    return names;
}

TEST(ModifierRows, SayWhereTheModifierShowsAndWhetherItIsOff)
{
    const QString categories = t(tr::catModifiersCategoriesSuffix);
    const QString products = t(tr::catModifiersProductsSuffix);
    struct Case
    {
        const char *what;
        ModifierRecord record;
        QString expected;
    };
    const QList<Case> cases{
            {"linked to nothing", {.id = "1", .name = "Zero"}, t(tr::catModifiersUnlinked)},
            {"products only, with a description",
             {.id = "1", .name = "Buzlu", .description = "ayrıca", .productIds = {"a", "b"}},
             "2" + products + " · ayrıca"},
            {"off, categories and products, no description",
             {.id = "1",
              .name = "Limon",
              .isActive = false,
              .categoryIds = {"c1", "c2"},
              .productIds = {"a", "b", "c"}},
             "2" + categories + " · 3" + products + " · " + t(tr::catModifiersInactive)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(modifierRowSubtitle(c.record), c.expected);
    }
}

// The search narrows the rows (any case, blanks around it ignored); what was
// chosen stays chosen while hidden, in the order it was chosen, and an id the
// list no longer offers is kept.
TEST(ModifierProductSearch, NarrowsTheRowsAndKeepsTheChoice)
{
    ModifierProductsModel model;
    model.setProducts({{"p1", "Çay (armudu stəkan)"},
                       {"p2", "Limonad"},
                       {"p3", "Yaşıl çay"},
                       {"p4", "Ayran"}});
    model.setChosen({"gone", "p2"});
    QSignalSpy chosen(&model, &ModifierProductsModel::chosenChanged);

    model.setSearch(QStringLiteral("  ÇAY "));
    EXPECT_EQ(shownNames(model), (QStringList{"Çay (armudu stəkan)", "Yaşıl çay"}));
    ASSERT_TRUE(model.setData(model.index(1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.index(1).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(model.chosen(), (QStringList{"gone", "p2", "p3"}));

    model.setSearch(QStringLiteral("xyz"));
    EXPECT_EQ(model.rowCount(), 0);
    model.setSearch(QString());
    EXPECT_EQ(shownNames(model).size(), 4);
    EXPECT_EQ(model.index(1).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    ASSERT_TRUE(model.setData(model.index(1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(model.chosen(), (QStringList{"gone", "p3"}));
    EXPECT_EQ(chosen.size(), 2);

    // The local list changes while the dialog is open: the choice stays.
    model.setProducts({{"p3", "Yaşıl çay"}});
    EXPECT_EQ(model.chosen(), (QStringList{"gone", "p3"}));
}

// A stored modifier opens with its price at two decimals (a free one "0.00")
// and its links as they were; the form sent from it reads the same.
TEST(ModifierFields, OpenAsStoredAndSendWhatTheyShow)
{
    const ModifierRecord stored{.id = "m1",
                                .name = "Buzlu",
                                .price = 1.5,
                                .isActive = false,
                                .categoryIds = {"c2", "c1"},
                                .productIds = {"p9"}};
    const ModifierInput input = modifierInputOf(stored);
    EXPECT_EQ(input.price, "1.50");
    EXPECT_EQ(modifierInputOf(ModifierRecord{.id = "m2", .name = "Zero"}).price, "0.00");
    const auto checked = checkModifierInput(input);
    ASSERT_TRUE(std::holds_alternative<ModifierForm>(checked));
    EXPECT_EQ(std::get<ModifierForm>(checked),
              (ModifierForm{.name = "Buzlu",
                            .priceCents = 150,
                            .isActive = false,
                            .categoryIds = {"c2", "c1"},
                            .productIds = {"p9"}}));
}

} // namespace
