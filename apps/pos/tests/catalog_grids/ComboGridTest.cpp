/*
 * Drives the combo grid over the demo catalog in a temporary store and judges it by what a cashier
 * would get: cart lines, toasts, labels and columns. A test adds the combos it needs, selects a
 * combo category, waits until the expected number of rows is shown, lets the layout settle and
 * only then taps or measures cells. The fixture's selling data links the steps: the selection goes
 * in through it, and the cart is read back from it.
 */
#include "GridFixture.h"

#include "core/app/TerminalServices.h"
#include "core/catalog/CatalogFeeds.h"
#include "features/catalog/CatalogEditors.h"
#include "features/pos/catalog/ComboCatalogGrid.h"
#include "features/catalog/ComboListModel.h"

#include "platform/i18n/keys/catalog.h"
#include "platform/i18n/keys/combo.h"
#include "platform/i18n/TranslationsProvider.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Records the combos whose editor was asked for.
class OpenedCombos : public CatalogEditors
{
public:
    void addNew(QWidget *) override { }
    void editProduct(QWidget *, std::optional<ProductEntity>) override { }
    void editCategory(QWidget *, std::optional<CategoryEntity>) override { }
    void editComboCategory(QWidget *, std::optional<ComboCategoryEntity>) override { }
    // The one editor call that leaves a trace, which lets a test show that a tap did not open the
    // editor.
    void editCombo(QWidget *, ComboEntity combo) override { opened << combo.id(); }

    // Ids in the order of the calls; a combo opened twice appears twice.
    QStringList opened;
};

} // namespace

class ComboGridTest : public GridFixture
{
protected:
    void SetUp() override
    {
        // Has to come first, since the grid is built from the selling data, sign-in and picture
        // loader that the base prepares.
        GridFixture::SetUp();
        grid = std::make_unique<ComboCatalogGrid>(selling(), editors, auth(), pictures());
        // At 900 wide the grid lays out four columns, as the width table in the column test shows.
        // It must also be shown, because combosShown waits for a visible view.
        grid->resize(900, 700);
        grid->show();
        // The active products, which name the components.
        ASSERT_TRUE(QTest::qWaitFor([this] { return selling().allProducts().state().hasData(); },
                                    5000));
    }
    void TearDown() override
    {
        // The grid goes before the base tears down the selling data and services it was built on.
        grid.reset();
        GridFixture::TearDown();
    }

    // Returns after the insert has finished. `items` is stored as raw text, so a test can also put
    // in something that is not JSON; price and sort order are the same for each combo made here.
    static void insertCombo(const QString &id, const QString &name, const QString &items,
                            bool active = true,
                            const QString &category = QStringLiteral("cmbcat_lunch"))
    {
        waitOrThrow(TerminalServices::current().database().combos().insert(CombosCompanion::insert(
                id, QStringLiteral("tnt_demo_0001"), name, 9.5, items,
                {.categoryId = category, .isActive = active, .sortOrder = 5})));
    }

    // Rows arrive some time after a category is selected, so this polls for a visible view and an
    // exact count. `cmbcat_lunch` has one combo from the seed, so a test that inserts one more
    // there waits for 2.
    bool combosShown(int count)
    {
        return QTest::qWaitFor(
                [&] { return grid->view()->isVisible() && grid->model()->rowCount() == count; },
                30000);
    }

    // A name that is not in the grid gives an invalid index and so an empty rectangle.
    QRect cellOf(const QString &name)
    {
        return grid->view()->visualRect(rowOf(grid->view(), name));
    }

    // What the grid's edit mode opens.
    OpenedCombos editors;
    // Declared after `editors`, which it is handed, so it is destroyed first even if TearDown did
    // not reset it.
    std::unique_ptr<ComboCatalogGrid> grid;
};

TEST_F(ComboGridTest, ATapAddsTheComboAsOneLineEachTimeWithItsToast)
{
    selling().selectedComboCategory().set(QStringLiteral("cmbcat_lunch"));
    ASSERT_TRUE(combosShown(1));
    settle();
    const QRect lunch = cellOf(QStringLiteral("Biznes nahar"));

    tap(grid->view(), lunch.center());
    ASSERT_EQ(cart().items.size(), 1);
    // A reference into the cart's list, so it is read in full before the second tap changes that
    // list.
    const CartItem &line = cart().items.first();
    // The line's product id is the combo's id behind a "combo:" prefix, which keeps it apart from
    // the ids of ordinary products.
    EXPECT_EQ(line.product.id, QStringLiteral("combo:cmb_business_lunch"));
    EXPECT_EQ(line.product.price, 17.0);
    EXPECT_EQ(line.product.description.value_or(QString()),
              QStringLiteral("Lülə kabab • Çoban salatı • Ayran"));
    const QString added = t(tr::comboAddedToCartPrefix) + QStringLiteral(" \"Biznes nahar\" ")
            + t(tr::comboAddedToCartSuffix);
    EXPECT_EQ(toastText(), added);

    // Again: a second line, never merged, and a toast in place of the first.
    tap(grid->view(), lunch.center());
    EXPECT_EQ(cart().items.size(), 2);
    EXPECT_EQ(toastText(), added);
}

TEST_F(ComboGridTest, AnInactiveComboOnlySaysSo)
{
    insertCombo(QStringLiteral("cmb_off"), QStringLiteral("Köhnə dəst"),
                QStringLiteral(R"([{"productId":"prd_plov","quantity":1}])"), false);
    selling().selectedComboCategory().set(QStringLiteral("cmbcat_lunch"));
    // The seeded combo and the inactive one: being inactive does not hide a combo from the grid.
    ASSERT_TRUE(combosShown(2));
    settle();
    tap(grid->view(), cellOf(QStringLiteral("Köhnə dəst")).center());
    EXPECT_TRUE(cart().items.isEmpty());
    EXPECT_EQ(toastText(), QStringLiteral("\"Köhnə dəst\" — ") + t(tr::catalogNotActive));

    // Drawn faded: its centre is paler than the active combo's.
    const QImage image = grid->view()->viewport()->grab().toImage();
    // Samples the same spot in each cell, 20 pixels in from the left and 20 below the middle, so
    // the two colours can be compared.
    const auto pixel = [&](const QString &name) {
        const QRect cell = cellOf(name);
        return image.pixelColor(cell.left() + 20, cell.center().y() + 20);
    };
    // Lightness runs from 0 to 255; the margin of 30 keeps small drawing differences from passing
    // as fading.
    EXPECT_GT(pixel(QStringLiteral("Köhnə dəst")).lightness(),
              pixel(QStringLiteral("Biznes nahar")).lightness() + 30);
}

TEST_F(ComboGridTest, ComponentLabelsNameOnlyActiveProducts)
{
    insertCombo(QStringLiteral("cmb_pair"), QStringLiteral("Cütlük"),
                QStringLiteral(R"([{"productId":"prd_cola","quantity":2},)"
                               R"({"productId":"prd_shakarbura","quantity":1}])"));
    // Şəkərbura is inactive, the other two are unknown.
    insertCombo(QStringLiteral("cmb_ghost"), QStringLiteral("Xəyal"),
                QStringLiteral(R"([{"productId":"prd_shakarbura","quantity":1},)"
                               R"({"productId":"gone_1","quantity":1},)"
                               R"({"productId":"gone_2","quantity":4}])"));
    insertCombo(QStringLiteral("cmb_broken"), QStringLiteral("Yazı səhvi"),
                QStringLiteral("not json"));
    selling().selectedComboCategory().set(QStringLiteral("cmbcat_lunch"));
    // One seeded combo and the three above. The one with unreadable items still gets a card.
    ASSERT_TRUE(combosShown(4));

    const auto rowNamed = [&](const QString &name) {
        return grid->model()->row(rowOf(grid->view(), name).row());
    };
    // The quantity of 2 becomes "×2", and the inactive second component leaves no label.
    EXPECT_EQ(rowNamed(QStringLiteral("Cütlük")).labels,
              QStringList{QStringLiteral("Coca-Cola 0.33 ×2")});
    EXPECT_TRUE(rowNamed(QStringLiteral("Xəyal")).labels.isEmpty());
    // Counts the entries, not the pieces: the quantities 1, 1 and 4 would add up to 6. Entries
    // without a label are counted too.
    EXPECT_EQ(rowNamed(QStringLiteral("Xəyal")).itemCount, 3);
    EXPECT_EQ(rowNamed(QStringLiteral("Yazı səhvi")).itemCount, 0);

    // Without labels the cart line keeps the combo's own description (none here).
    settle();
    tap(grid->view(), cellOf(QStringLiteral("Xəyal")).center());
    ASSERT_EQ(cart().items.size(), 1);
    EXPECT_EQ(cart().items.first().product.description, std::nullopt);
}

TEST_F(ComboGridTest, NothingSelectedEmptyCategoryAndColumns)
{
    // No combo category: nothing at all.
    EXPECT_FALSE(grid->view()->isVisible());
    // A label may exist as long as it is hidden or has no text.
    for (QLabel *label : grid->findChildren<QLabel *>())
        EXPECT_FALSE(label->isVisible() && !label->text().isEmpty()) << label->text().toStdString();

    selling().selectedComboCategory().set(QStringLiteral("cmbcat_none"));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Looked up afresh at each poll, so the title is found even if it is created only
                // after the category is selected.
                auto *title = grid->findChild<QLabel *>(QStringLiteral("noCombosTitle"));
                return title && title->isVisible();
            },
            5000));
    EXPECT_EQ(grid->findChild<QLabel *>(QStringLiteral("noCombosTitle"))->text(),
              t(tr::comboNoCombosTitle));

    // Cards take the product grid's columns.
    for (int i = 0; i < 6; ++i)
        insertCombo(QStringLiteral("cmb_n%1").arg(i), QStringLiteral("Dəst %1").arg(i),
                    QStringLiteral("[]"), true, QStringLiteral("cmbcat_none"));
    ASSERT_TRUE(combosShown(6));
    // The widths sit on both sides of each step: two columns up to 539, three from 540, four from
    // 760 and five from 1100. The first pair spells out its type so that the others can be plain
    // braces.
    for (const auto &[width, columns] :
         {std::pair{539, 2}, {540, 3}, {759, 3}, {760, 4}, {1099, 4}, {1100, 5}}) {
        grid->resize(width, 700);
        settle();
        EXPECT_EQ(grid->columnCount(), columns);
        const int top = grid->view()->visualRect(grid->model()->index(0, 0)).top();
        int onFirstRow = 0;
        // Counts the cards whose top edge matches the first card's, which checks the real layout
        // against columnCount(). With six cards even five columns leave one for a second row.
        for (int row = 0; row < 6; ++row)
            onFirstRow += grid->view()->visualRect(grid->model()->index(row, 0)).top() == top;
        EXPECT_EQ(onFirstRow, columns) << width;
    }
}

TEST_F(ComboGridTest, EditModeForSomeoneWhoIsNoEditorStillSells)
{
    // Switched on before the category is selected, so the cards load with edit mode already set.
    // The mode alone must not turn a tap into an edit: the combo goes into the cart and no editor
    // opens.
    selling().catalogEditMode().set(true);
    selling().selectedComboCategory().set(QStringLiteral("cmbcat_lunch"));
    ASSERT_TRUE(combosShown(1));
    settle();
    tap(grid->view(), cellOf(QStringLiteral("Biznes nahar")).center());
    EXPECT_TRUE(editors.opened.isEmpty());
    EXPECT_EQ(cart().items.size(), 1);
}
