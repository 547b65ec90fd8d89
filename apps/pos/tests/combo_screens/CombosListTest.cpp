// The combos list on the real widgets over a store: the chip strip, the
// cards, what opens the editors and the notices for inactive things.
#include "ComboScreensFixture.h"

#include "platform/i18n/TranslationsProvider.h"
#include "features/catalog/ComboListModel.h"
#include "platform/i18n/keys/cat.h"
#include "uikit/TopToast.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// One request to open the combo editor. It keeps ids instead of entities, so a test compares them
// directly with what category() and combo() returned.
struct Opened
{
    std::optional<QString> comboId; // none: a new combo
    std::optional<QString> category;
};

class CombosList : public ComboScreensTest
{
protected:
    // The screen was built over feeds that the base TearDown resets, so it goes first. Deleting it
    // also takes it out of window, and a null screen is fine for a test that never called open().
    void TearDown() override
    {
        delete screen;
        ComboScreensTest::TearDown();
    }

    // Shows a screen whose callbacks only record what it asks for, then waits for both combo
    // feeds. Call it once per test, as TearDown deletes just the screen held last. The rows may
    // still be on their way when it returns, so tests go on with waitForRows().
    CombosListScreen *open()
    {
        screen = new CombosListScreen(
                CombosListSources{
                        *allCategories,
                        *allCombos,
                        *products,
                        pictures,
                        [this](QWidget *, std::optional<ComboEntity> combo,
                               std::optional<QString> category) {
                            openedCombos << Opened{
                                    combo ? std::optional(combo->id()) : std::nullopt, category};
                        },
                        [this](QWidget *, std::optional<ComboCategoryEntity> category) {
                            // A request without a category is recorded as "new", an edit as the
                            // category's id.
                            openedCategories << (category ? category->id() : QStringLiteral("new"));
                        },
                        {}},
                &window);
        screen->resize(window.size());
        screen->show();
        EXPECT_TRUE(QTest::qWaitFor(
                [this] { return allCombos->state().hasData() && allCategories->state().hasData(); },
                3000));
        return screen;
    }
    // Chips are found by an object name that ends in the category id; the result is nullptr when
    // the strip has no such chip.
    ComboChip *chip(const QString &id)
    {
        return screen->findChild<ComboChip *>(QStringLiteral("combosListChip_") + id);
    }
    // A change in the store reaches the model through the event loop, so the count is polled for
    // up to 3 s instead of being read once.
    bool waitForRows(int rows)
    {
        return QTest::qWaitFor([&] { return screen->model()->rowCount() == rows; }, 3000);
    }
    // Presses until `done` (the long press's effect), then lets go.
    static void hold(QWidget *target, QPoint at, const std::function<bool()> &done)
    {
        // The button stays down while qWaitFor runs the event loop, which lets the long press take
        // effect. The release is sent even after a timeout, so the next click starts with the
        // button up.
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        EXPECT_TRUE(QTest::qWaitFor(done, 3000));
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    }
    // Gives an empty text when no toast is up, so a comparison fails instead of crashing on a null
    // pointer.
    QString toastText()
    {
        QWidget *toast = TopToast::current();
        QLabel *content = toast ? toast->findChild<QLabel *>("TopToastContent") : nullptr;
        return content ? content->text() : QString();
    }

    CombosListScreen *screen = nullptr;
    QList<Opened> openedCombos;
    QStringList openedCategories;
};

// One combo is in Nahar and one in no group, so the list shows 2 rows at first, 1 once Nahar is
// selected, and 1 again after Nahar and its combo are deleted.
TEST_F(CombosList, InactiveChipsAndTheSelectedGroup)
{
    const QString lunch = category(QStringLiteral("Nahar"), true, 1);
    const QString night = category(QStringLiteral("Gecə"), false, 2);
    category(QStringLiteral("Səhər"), true, 3);
    combo(QStringLiteral("Nahar seti"), lunch, {{QStringLiteral("p-tea"), 1}});
    combo(QStringLiteral("Qrupsuz"), std::nullopt, {{QStringLiteral("p-tea"), 1}});
    open();
    ASSERT_TRUE(waitForRows(2));

    // A tap on an inactive chip changes nothing but tells why.
    QTest::mouseClick(chip(night), Qt::LeftButton, {}, chip(night)->rect().center());
    EXPECT_FALSE(screen->selectedCategory());
    EXPECT_EQ(toastText(), QStringLiteral("\"Gecə\"") + t(tr::catInactiveCategorySnackSuffix));
    // Its long press opens the category editor.
    hold(chip(night), chip(night)->rect().center(), [&] { return !openedCategories.isEmpty(); });
    // Read after the release: one entry and still no selection show that letting go didn't count
    // as a tap as well.
    EXPECT_EQ(openedCategories, QStringList({night}));
    EXPECT_FALSE(screen->selectedCategory());

    // A group: only its combos, and a new combo starts in it.
    QTest::mouseClick(chip(lunch), Qt::LeftButton, {}, chip(lunch)->rect().center());
    EXPECT_EQ(screen->selectedCategory(), std::optional(lunch));
    ASSERT_TRUE(waitForRows(1));
    screen->newComboButton()->click();
    ASSERT_EQ(openedCombos.size(), 1);
    EXPECT_FALSE(openedCombos[0].comboId);
    EXPECT_EQ(openedCombos[0].category, std::optional(lunch));

    // The selected group deleted elsewhere: back to all.
    waitOrThrow(db->combos().deleteWhere(db->combos().col("category_id").eq(lunch)));
    ASSERT_EQ(waitOrThrow(comboCategories->hardDelete(lunch)).value(), 0);
    // Waited for before the rows, because the count is 1 both under the filter and after it and
    // can't tell the two apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->selectedCategory(); }, 3000));
    ASSERT_TRUE(waitForRows(1));
    screen->newComboButton()->click();
    ASSERT_EQ(openedCombos.size(), 2);
    EXPECT_FALSE(openedCombos[1].category);
}

TEST_F(CombosList, WithOnlyInactiveGroupsANewComboAsksForAGroupFirst)
{
    category(QStringLiteral("Gecə"), false);
    open();
    // click() works on a hidden button too, so that the button is on screen is checked separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->newComboButton()->isVisible(); }, 3000));
    screen->newComboButton()->click();
    // The search covers the whole window, not just the screen, so it finds the button wherever
    // under window the prompt is placed.
    QPushButton *create =
            opened<QPushButton>(QStringLiteral("combosListCreateCategoryFirstCreate"));
    ASSERT_TRUE(create);
    EXPECT_TRUE(openedCombos.isEmpty());
    create->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return openedCategories == QStringList({"new"}); }, 3000));
    EXPECT_TRUE(openedCombos.isEmpty());
}

// The four components cover the label rules: quantity 1 gives the bare name, quantity 3 adds ×3,
// and p-old (inactive) and p-gone (never seeded) give no label. That leaves two labels for an
// itemCount of 4.
TEST_F(CombosList, CardsNameTheirComponentsAndAnInactiveOneTellsWhy)
{
    const QString group = category(QStringLiteral("Nahar"));
    const QString sleeping = combo(QStringLiteral("Yatmış set"), group,
                                   {{QStringLiteral("p-kebab"), 1},
                                    {QStringLiteral("p-tea"), 3},
                                    {QStringLiteral("p-old"), 1},
                                    {QStringLiteral("p-gone"), 2}},
                                   false);
    open();
    ASSERT_TRUE(waitForRows(1));
    const ComboListModel::Row &row = screen->model()->row(0);
    EXPECT_EQ(row.labels, QStringList({QStringLiteral("Toyuq kababı"), QStringLiteral("Çay ×3")}));
    EXPECT_EQ(row.itemCount, 4); // the inactive and missing products counted too

    QListView *grid = screen->grid();
    // visualRect is in the viewport's coordinates and a list view takes its mouse events there, so
    // the clicks go to the viewport and not to the grid.
    const QPoint centre = grid->visualRect(screen->model()->index(0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(openedCombos.isEmpty());
    EXPECT_EQ(toastText(), QStringLiteral("\"Yatmış set\"") + t(tr::catInactiveComboSnackSuffix));
    QPushButton *edit = TopToast::current()->findChild<QPushButton *>("TopToastAction");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), t(tr::catEdit));
    edit->click();
    ASSERT_EQ(openedCombos.size(), 1);
    EXPECT_EQ(openedCombos[0].comboId, std::optional(sleeping));

    // A long press opens the editor even for an inactive combo, and passes the combo's own group
    // although no chip is selected.
    hold(grid->viewport(), centre, [&] { return openedCombos.size() == 2; });
    // Counted again after the release, which would show up as a third request if it also acted as
    // a tap.
    ASSERT_EQ(openedCombos.size(), 2);
    EXPECT_EQ(openedCombos[1].comboId, std::optional(sleeping));
    EXPECT_EQ(openedCombos[1].category, std::optional(group));
}

} // namespace
