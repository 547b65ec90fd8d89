/*
 * Builds each catalog grid inside a mock selling page and saves it as a PNG: three views under
 * each of two themes, six images in a run. For each theme the test sets the application theme,
 * picks a category, builds the grid, lets page() wrap it between two plain side columns and hands
 * the result to save(). The selection, view mode and theme live outside the widgets and carry over
 * between passes, so each pass sets what it depends on before building.
 */
#include "GridFixture.h"

#include "features/catalog/CatalogEditors.h"
#include "features/pos/catalog/ComboCatalogGrid.h"
#include "features/pos/catalog/ProductGrid.h"

#include "theme/AppTheme.h"
#include "uikit/ThemeApplication.h"

#include <QDir>
#include <QHBoxLayout>

#include <gtest/gtest.h>
#include "TestPaths.h"

using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

// Renders of the grids as they stand in the selling screen (1366 x 768: the
// icon rail, the catalog column and the cart column) for people to look at,
// under the default theme and a dark one. The catalog column is checked to
// carry the page's look, not a stray default background.
namespace {

const QString kOutputDir = testOutputPath(QStringLiteral("screens"));

class GridLookTest : public GridFixture
{
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        // mkpath also succeeds when the folder already exists. A fatal failure in SetUp keeps the
        // test body from running, so nothing is rendered without a place to save it.
        ASSERT_TRUE(QDir().mkpath(kOutputDir));
        // Stock and modifiers shown on a few cards.
        insertProduct(QStringLiteral("look_low"), QStringLiteral("Limonad"),
                      QStringLiteral("cat_drinks"), 3.5,
                      {.unit = QStringLiteral("ədəd"),
                       .trackStock = true,
                       .stockQuantity = 3.0,
                       .reorderPoint = 5.0,
                       .modifiersJson = QStringLiteral(R"([{"name":"Buz","options":[]}])")});
        insertProduct(QStringLiteral("look_coffee"), QStringLiteral("Espresso"),
                      QStringLiteral("cat_drinks"), 4,
                      {.modifiersJson = QStringLiteral(R"([{"name":"Şəkər","options":[]}])")});
        selling().favorites().toggle(QStringLiteral("prd_tea"));
    }
    void TearDown() override
    {
        // The theme is application-wide and the loop ends on obsidian, so the default is put back
        // for whichever test runs next in this process.
        AppTheme::setVariant(ThemeVariant::orvanta);
        applyThemeToApplication(AppTheme::current());
        GridFixture::TearDown();
    }

    // The selling screen's columns with `content` in the catalog's place.
    static std::unique_ptr<QWidget> page(QWidget *content)
    {
        auto page = std::make_unique<QWidget>();
        page->setAutoFillBackground(true);
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, AppTheme::pageBg());
        page->setPalette(palette);
        auto *row = new QHBoxLayout(page.get());
        row->setContentsMargins(0, 0, 0, 0);
        auto *rail = new QWidget;
        rail->setFixedWidth(72);
        auto *cart = new QWidget;
        cart->setFixedWidth(440);
        for (QWidget *side : {rail, cart}) {
            // A plain child widget lets its parent's background through unless it fills its own,
            // so without this the side columns would show the page colour.
            side->setAutoFillBackground(true);
            QPalette p = side->palette();
            p.setColor(QPalette::Window, AppTheme::surface());
            side->setPalette(p);
        }
        row->addWidget(rail);
        // Adding content to the layout makes page its parent, so the returned pointer owns the
        // whole tree. The stretch gives content what the fixed columns leave, at most 1366 - 72 -
        // 440 = 854 pixels, within the four-column range of 760 to 1099.
        row->addWidget(content, 1);
        row->addWidget(cart);
        page->resize(1366, 768);
        page->show();
        return page;
    }

    static void save(QWidget &page, const QString &name)
    {
        settle(200); // past the fade-ins
        const QImage shot = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A grab is sized in device pixels, so this holds only at a scale factor of 1. A failure
        // leaves save() alone; the calling test carries on.
        ASSERT_EQ(shot.size(), QSize(1366, 768));
        EXPECT_TRUE(shot.save(kOutputDir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

} // namespace

TEST_F(GridLookTest, ProductsAsGridAndListAndCombos)
{
    NoCatalogEditors editors;
    for (ThemeVariant variant : {ThemeVariant::orvanta, ThemeVariant::obsidian}) {
        AppTheme::setVariant(variant);
        applyThemeToApplication(AppTheme::current());
        const QString id = themeVariantId(variant);
        SCOPED_TRACE(id.toStdString());

        // The previous pass ended with a combo category selected, so it is cleared before products
        // are shown again.
        selling().selectedComboCategory().set(std::nullopt);
        selling().selectedCategory().set(QStringLiteral("cat_drinks"));
        // Four drinks from the demo menu plus the two inserted in SetUp.
        ASSERT_TRUE(productsShown(6));
        selling().catalogViewMode().set(CatalogViewMode::grid);
        auto *products = new ProductGrid(selling(), editors, auth(), pictures());
        auto grid = page(products);
        save(*grid, id + QStringLiteral("_catalog_products_grid"));
        EXPECT_EQ(products->columnCount(), 4);
        // Between the cards the page shows through.
        const QImage shot = grid->grab().toImage();
        const QPoint gap = products->mapTo(grid.get(), QPoint(2, 2));
        EXPECT_EQ(shot.pixelColor(gap).rgb(), AppTheme::pageBg().rgb());

        selling().catalogViewMode().set(CatalogViewMode::list);
        save(*grid, id + QStringLiteral("_catalog_products_list"));
        selling().catalogViewMode().set(CatalogViewMode::grid);
        // Deletes the page and the ProductGrid inside it; products dangles from here on.
        grid.reset();

        selling().selectedComboCategory().set(QStringLiteral("cmbcat_lunch"));
        auto *combos = new ComboCatalogGrid(selling(), editors, auth(), pictures());
        auto comboPage = page(combos);
        ASSERT_TRUE(QTest::qWaitFor([&] { return combos->view()->isVisible(); }, 5000));
        save(*comboPage, id + QStringLiteral("_catalog_combos_grid"));
    }
}
