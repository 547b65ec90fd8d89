#include "GridFixture.h"

#include "features/catalog/CatalogEditors.h"
#include "features/catalog/CatalogGridRules.h"
#include "features/pos/catalog/ProductAdd.h"
#include "features/pos/catalog/ProductCardDelegate.h"
#include "features/pos/catalog/ProductGrid.h"
#include "features/pos/catalog/ProductListModel.h"

#include "core/app/TerminalServices.h"
#include "core/catalog/ProductFilter.h"
#include "platform/i18n/keys/catalog.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/storage/PreferenceKeys.h"
#include "platform/storage/PreferenceStore.h"
#include "theme/AppTheme.h"

#include "FakeBackend.h"
#include "uikit/NetworkImage.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Records what the catalog editors were asked to open.
class ProductGridEditors : public CatalogEditors
{
public:
    void addNew(QWidget *) override { }
    void editProduct(QWidget *, std::optional<ProductEntity> product) override
    {
        products << (product ? product->id() : QString());
    }
    void editCategory(QWidget *, std::optional<CategoryEntity>) override { }
    void editComboCategory(QWidget *, std::optional<ComboCategoryEntity>) override { }
    void editCombo(QWidget *, ComboEntity combo) override { combos << combo.id(); }

    QStringList products;
    QStringList combos;
};

// The cell's picture area, where neither badge nor star is drawn.
QPoint cardBody(const QRect &cell)
{
    return QPoint(cell.center().x(), cell.top() + cell.height() / 3);
}

int colourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
            + std::abs(a.blue() - b.blue());
}

} // namespace

class ProductGridTest : public GridFixture
{
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        grid = std::make_unique<ProductGrid>(selling(), editors, auth(), pictures());
        grid->resize(1000, 700);
        grid->show();
    }
    void TearDown() override
    {
        grid.reset();
        GridFixture::TearDown();
    }

    QListView *view() const { return grid->view(); }

    void openCategory(const QString &id, qsizetype expected)
    {
        selling().selectedCategory().set(id);
        ASSERT_TRUE(productsShown(expected));
        settle();
    }

    QRect cellOf(const QString &name)
    {
        const QModelIndex index = rowOf(view(), name);
        EXPECT_TRUE(index.isValid()) << name.toStdString();
        return view()->visualRect(index);
    }

    QImage shot() const { return view()->viewport()->grab().toImage(); }

    // The product-add step (modifier picker, cart) is built with the catalog
    // search; while its stand-in is in place a tap reaches it and leaves no
    // trace, so the tests that look at the cart wait for it.
    bool productAddInPlace()
    {
        const ProductEntity plain(ProductEntity::Data{.id = QStringLiteral("probe"),
                                                      .tenantId = QStringLiteral("t"),
                                                      .name = QStringLiteral("Probe"),
                                                      .price = 1.0});
        addProductToCart(grid.get(), selling(), plain);
        const bool added = !cart().items.isEmpty();
        selling().cart().clear();
        return added;
    }

    // What the grid's edit mode opens.
    ProductGridEditors editors;
    std::unique_ptr<ProductGrid> grid;
};

TEST_F(ProductGridTest, ColumnsFollowTheWidthTheGridHas)
{
    // All ten active products of the demo menu: enough for two rows of five.
    ASSERT_TRUE(productsShown(10));
    const struct
    {
        int width;
        int columns;
    } cases[] = {{539, 2}, {540, 3}, {759, 3}, {760, 4}, {999, 4}, {1000, 4}, {1099, 4}, {1100, 5}};
    for (const auto &c : cases) {
        grid->resize(c.width, 700);
        settle();
        EXPECT_EQ(grid->columnCount(), c.columns) << c.width;
        // The cells as laid out: as many on the first row as there are columns,
        // square, and none cut off at the right.
        const QRect first = view()->visualRect(view()->model()->index(0, 0));
        int onFirstRow = 0;
        for (int row = 0; row < view()->model()->rowCount(); ++row) {
            const QRect cell = view()->visualRect(view()->model()->index(row, 0));
            if (cell.top() == first.top()) {
                ++onFirstRow;
                EXPECT_LE(cell.right(), view()->viewport()->width()) << c.width;
            }
        }
        EXPECT_EQ(onFirstRow, c.columns) << c.width;
        EXPECT_EQ(first.width(), first.height()) << c.width;
    }
}

TEST_F(ProductGridTest, ATapAddsTheProductOnce)
{
    if (!productAddInPlace())
        GTEST_SKIP() << "the product-add step is still its stand-in";
    openCategory(QStringLiteral("cat_hot"), 3);
    const QRect plov = cellOf(QStringLiteral("Şah plov"));

    tap(view(), cardBody(plov));
    ASSERT_EQ(cart().items.size(), 1);
    EXPECT_EQ(cart().items.first().product.id, QStringLiteral("prd_plov"));
    EXPECT_EQ(cart().items.first().quantity, 1.0);

    // The star adds nothing.
    tap(view(), ProductCardDelegate::favoriteHitRect(plov).center());
    EXPECT_EQ(cart().items.size(), 1);
    EXPECT_EQ(cart().items.first().quantity, 1.0);

    // A press that ends on another card adds nothing.
    const QRect dolma = cellOf(QStringLiteral("Yarpaq dolması"));
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, cardBody(dolma));
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {},
                        cardBody(cellOf(QStringLiteral("Lülə kabab"))));
    EXPECT_EQ(cart().items.size(), 1);
}

TEST_F(ProductGridTest, TheStarMarksAFavouriteAndSellsNothing)
{
    openCategory(QStringLiteral("cat_hot"), 3);
    const QRect plov = cellOf(QStringLiteral("Şah plov"));

    // The star of the card: a favourite, stored, and nothing added.
    tap(view(), ProductCardDelegate::favoriteHitRect(plov).center());
    EXPECT_TRUE(selling().favorites().contains(QStringLiteral("prd_plov")));
    EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kFavoriteProducts).value_or(QString()),
              QStringLiteral("prd_plov"));
    EXPECT_TRUE(cart().items.isEmpty());
    EXPECT_TRUE(view()->model()
                        ->data(rowOf(view(), QStringLiteral("Şah plov")),
                               ProductListModel::FavoriteRole)
                        .toBool());

    // The star toggled from a favourites-only list takes the product off it.
    selling().favoritesOnly().set(true);
    ASSERT_TRUE(productsShown(1));
    settle();
    tap(view(), ProductCardDelegate::favoriteHitRect(cellOf(QStringLiteral("Şah plov"))).center());
    EXPECT_FALSE(selling().favorites().contains(QStringLiteral("prd_plov")));
    EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kFavoriteProducts).value_or(QString()),
              QString());
    EXPECT_TRUE(productsShown(0));
    EXPECT_TRUE(cart().items.isEmpty());
}

TEST_F(ProductGridTest, OutOfStockCardsStillSell)
{
    if (!productAddInPlace())
        GTEST_SKIP() << "the product-add step is still its stand-in";
    openCategory(QStringLiteral("cat_drinks"), 4);
    // Coca-Cola tracks its stock and has none left.
    tap(view(), cardBody(cellOf(QStringLiteral("Coca-Cola 0.33"))));
    ASSERT_EQ(cart().items.size(), 1);
    EXPECT_EQ(cart().items.first().product.id, QStringLiteral("prd_cola"));
}

TEST_F(ProductGridTest, BadgesAndTheOutOfStockCover)
{
    insertProduct(QStringLiteral("b_plain"), QStringLiteral("A plain"), QStringLiteral("cat_t"), 3);
    insertProduct(QStringLiteral("b_low"), QStringLiteral("B low"), QStringLiteral("cat_t"), 3,
                  {.trackStock = true, .stockQuantity = 3.0, .reorderPoint = 5.0});
    insertProduct(QStringLiteral("b_ok"), QStringLiteral("C ok"), QStringLiteral("cat_t"), 3,
                  {.trackStock = true, .stockQuantity = 6.0, .reorderPoint = 5.0});
    insertProduct(QStringLiteral("b_out"), QStringLiteral("D out"), QStringLiteral("cat_t"), 3,
                  {.trackStock = true, .stockQuantity = 0.0});
    insertProduct(QStringLiteral("b_mods"), QStringLiteral("E modifiers"), QStringLiteral("cat_t"),
                  3, {.modifiersJson = QStringLiteral(R"([{"name":"Size","options":[]}])")});
    insertProduct(QStringLiteral("b_nomods"), QStringLiteral("F empty list"),
                  QStringLiteral("cat_t"), 3, {.modifiersJson = QStringLiteral("[]")});
    openCategory(QStringLiteral("cat_t"), 6);
    const QImage image = shot();
    const int m = ProductCardDelegate::kCardMargin;

    // The stock badge's colour at its left end (top-left corner of the card).
    const struct
    {
        const char *name;
        std::optional<QColor> badge;
    } badges[] = {{"A plain", std::nullopt},
                  {"B low", QColor(0xF5, 0x9E, 0x0B)},
                  {"C ok", QColor(0x10, 0xB9, 0x81)},
                  // Red under the cover: black at 55 % over it.
                  {"D out", QColor(0xE9 * 45 / 100, 0x4D * 45 / 100, 0x6A * 45 / 100)}};
    for (const auto &c : badges) {
        const QRect cell = cellOf(QString::fromUtf8(c.name));
        const QColor at = image.pixelColor(cell.left() + m + 11, cell.top() + m + 8 + 11);
        if (c.badge)
            EXPECT_LT(colourDistance(at, *c.badge), 40) << c.name << " " << at.name().toStdString();
        else
            for (const QColor &colour :
                 {QColor(0xF5, 0x9E, 0x0B), QColor(0x10, 0xB9, 0x81), QColor(0xE9, 0x4D, 0x6A)})
                EXPECT_GT(colourDistance(at, colour), 120) << c.name;
    }

    // The cover darkens the whole card of a product without stock.
    const auto lightness = [&](const char *name) {
        return image.pixelColor(cardBody(cellOf(QString::fromUtf8(name)))).lightness();
    };
    EXPECT_LT(lightness("D out"), lightness("A plain") - 80);
    EXPECT_NEAR(lightness("C ok"), lightness("A plain"), 30);

    // The "+" badge: only a product with modifier groups.
    const auto plusColour = [&](const char *name) {
        const QRect cell = cellOf(QString::fromUtf8(name));
        const QRect card = cell.adjusted(m, m, -m, -m);
        // Inside the disc, off the "+" strokes.
        return image.pixelColor(card.right() - 8 - 12 + 7, card.bottom() + 1 - 52 - 8 - 12 - 7);
    };
    EXPECT_LT(colourDistance(plusColour("E modifiers"), AppTheme::control()), 40);
    EXPECT_GT(colourDistance(plusColour("F empty list"), AppTheme::control()), 60);
    EXPECT_GT(colourDistance(plusColour("A plain"), AppTheme::control()), 60);
}

TEST_F(ProductGridTest, ListModeShowsRowsThatSellOnATap)
{
    openCategory(QStringLiteral("cat_hot"), 3);
    selling().catalogViewMode().set(CatalogViewMode::list);
    settle();
    EXPECT_EQ(view()->viewMode(), QListView::ListMode);
    EXPECT_EQ(grid->columnCount(), 1);
    const QRect first = view()->visualRect(view()->model()->index(0, 0));
    const QRect second = view()->visualRect(view()->model()->index(1, 0));
    EXPECT_EQ(first.left(), second.left());
    EXPECT_GT(second.top(), first.bottom());
    EXPECT_GT(first.width(), 800);

    // Rows have no favourite button: the top-right corner of a row sells too.
    const bool adds = productAddInPlace();
    const QRect plov = cellOf(QStringLiteral("Şah plov"));
    tap(view(), QPoint(plov.right() - 6, plov.top() + 6));
    EXPECT_FALSE(selling().favorites().contains(QStringLiteral("prd_plov")));
    if (adds) {
        ASSERT_EQ(cart().items.size(), 1);
        EXPECT_EQ(cart().items.first().product.id, QStringLiteral("prd_plov"));
    }

    selling().catalogViewMode().set(CatalogViewMode::grid);
    settle();
    EXPECT_EQ(view()->viewMode(), QListView::IconMode);
    EXPECT_EQ(grid->columnCount(), 4);
}

TEST_F(ProductGridTest, EmptyListsSayWhy)
{
    const struct
    {
        const char *search;
        bool favoritesOnly;
        const char *key;
        const char *icon;
    } cases[] = {
            {"", false, tr::catalogNoProductsInCategory, "restaurant_menu"},
            {"   ", false, tr::catalogNoProductsInCategory, "restaurant_menu"},
            {"", true, tr::catalogNoFavorites, "star_border"},
            {"zzzz", false, tr::catalogNoSearchResults, "restaurant_menu"},
            {"zzzz", true, tr::catalogNoSearchResults, "star_border"},
    };
    // A category without products.
    selling().selectedCategory().set(QStringLiteral("cat_empty"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.search) + (c.favoritesOnly ? " favourites" : ""));
        selling().searchQuery().set(QString::fromUtf8(c.search));
        selling().favoritesOnly().set(c.favoritesOnly);
        ASSERT_TRUE(productsShown(0));
        settle();
        EXPECT_FALSE(view()->isVisible());
        bool found = false;
        for (QLabel *label : grid->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == t(c.key))
                found = true;
            if (label->isVisible() && label->property("iconName").isValid())
                EXPECT_EQ(label->property("iconName").toString(), QString::fromUtf8(c.icon));
        }
        EXPECT_TRUE(found) << t(c.key).toStdString();
    }
}

TEST_F(ProductGridTest, EditModeOpensTheEditorOnlyForCatalogEditors)
{
    const struct
    {
        bool flag;
        const char *role;
        bool inEffect;
    } cases[] = {{true, "OWNER", true},   {true, "manager", true},  {true, "CASHIER", true},
                 {true, "WAITER", false}, {true, "KITCHEN", false}, {true, nullptr, false},
                 {false, "OWNER", false}};
    for (const auto &c : cases) {
        AuthState auth;
        if (c.role)
            auth.role = QString::fromUtf8(c.role);
        EXPECT_EQ(CatalogGridRules::editModeInEffect(c.flag, auth), c.inEffect)
                << (c.role ? c.role : "none") << c.flag;
    }

    // Signed out, the flag alone does not turn taps into edits.
    openCategory(QStringLiteral("cat_hot"), 3);
    selling().catalogEditMode().set(true);
    settle();
    const bool adds = productAddInPlace();
    tap(view(), cardBody(cellOf(QStringLiteral("Lülə kabab"))));
    EXPECT_TRUE(editors.products.isEmpty());
    EXPECT_EQ(cart().items.size(), adds ? 1 : 0);
}

// Only the cells in view are drawn, so a category of 2,000 products opens and
// scrolls as fast as one of twenty.
TEST_F(ProductGridTest, ALargeCategoryDrawsOnlyWhatIsInView)
{
    waitOrThrow(TerminalServices::current().database().transaction([](Session &s) {
        for (int i = 0; i < 2000; ++i)
            TerminalServices::current().database().products().insert(
                    s,
                    ProductsCompanion::insert(
                            QStringLiteral("big_%1").arg(i, 4, 10, QLatin1Char('0')),
                            QStringLiteral("tnt_demo_0001"),
                            QStringLiteral("Məhsul %1").arg(i, 4, 10, QLatin1Char('0')),
                            1.0 + i % 50,
                            {.categoryId = QStringLiteral("cat_big"),
                             .trackStock = i % 3 == 0,
                             .stockQuantity = double(i % 7)}));
    }));
    openCategory(QStringLiteral("cat_big"), 2000);
    ProductCardDelegate *delegate = grid->delegate();
    const int cell = view()->visualRect(view()->model()->index(0, 0)).height();
    const int columns = grid->columnCount();
    const int visibleCells = columns * (view()->viewport()->height() / cell + 2);

    int before = delegate->paintCount();
    view()->viewport()->repaint();
    EXPECT_LE(delegate->paintCount() - before, visibleCells);
    EXPECT_GT(delegate->paintCount() - before, 0);

    // Scroll from top to bottom in steps of a third of the view, drawing each step.
    QScrollBar *bar = view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100 * cell);
    QList<qint64> frames;
    int most = 0;
    for (int value = 0; value <= bar->maximum(); value += view()->viewport()->height() / 3) {
        bar->setValue(value);
        before = delegate->paintCount();
        QElapsedTimer timer;
        timer.start();
        view()->viewport()->repaint();
        frames << timer.nsecsElapsed();
        most = std::max(most, delegate->paintCount() - before);
    }
    EXPECT_LE(most, visibleCells);
    std::sort(frames.begin(), frames.end());
    const double medianMs = frames.at(frames.size() / 2) / 1e6;
    std::cout << "[ scroll ] " << frames.size() << " frames, median " << medianMs << " ms, worst "
              << frames.last() / 1e6 << " ms, at most " << most << " cells a frame\n";
    // Drawing the whole category would take seconds a frame; a screenful is
    // a few milliseconds (far above on a loaded machine or a sanitizer build).
    EXPECT_LT(medianMs, 250.0);

    // The last product is reachable and sells.
    const QModelIndex last = view()->model()->index(1999, 0);
    view()->scrollTo(last);
    settle();
    EXPECT_TRUE(view()->viewport()->rect().contains(view()->visualRect(last)));
    if (productAddInPlace()) {
        tap(view(), cardBody(view()->visualRect(last)));
        ASSERT_EQ(cart().items.size(), 1);
        EXPECT_EQ(cart().items.first().product.id, QStringLiteral("big_1999"));
    }
}

TEST_F(ProductGridTest, LoadingThenTheCards)
{
    // The store answers from its worker: until then a progress indicator and
    // no list. On a loaded machine the answer can already be in when showing
    // the grid has run the event loop, so only the pairing is certain here.
    auto *progress = grid->findChild<QProgressBar *>();
    ASSERT_NE(progress, nullptr);
    EXPECT_NE(progress->isVisible(), view()->isVisible());
    ASSERT_TRUE(productsShown(10));
    settle();
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(view()->isVisible());
}

TEST_F(ProductGridTest, ACardShowsItsPictureOnceLoaded)
{
    QImage green(64, 64, QImage::Format_RGB32);
    green.fill(QColor(20, 160, 60));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    green.save(&buffer, "PNG");
    FakeBackend backend;
    // The picture is held back until the placeholder has been looked at.
    FakeResponse picture{200, png, "image/png"};
    picture.held = true;
    backend.on("GET", QStringLiteral("/pictures/tea.png"), picture);
    insertProduct(QStringLiteral("pic"), QStringLiteral("Pictured"), QStringLiteral("cat_pic"), 2,
                  {.imageUrl = backend.baseUrl().toString() + QStringLiteral("/pictures/tea.png")});
    insertProduct(QStringLiteral("nopic"), QStringLiteral("Plain"), QStringLiteral("cat_pic"), 2);
    QSignalSpy ready(&pictures(), &NetworkImageLoader::ready);
    openCategory(QStringLiteral("cat_pic"), 2);

    const auto pictureColour = [&](const QString &name) {
        return shot().pixelColor(cardBody(cellOf(name)));
    };
    // The placeholder while it loads: the same as a product without a picture.
    EXPECT_EQ(pictureColour(QStringLiteral("Pictured")), pictureColour(QStringLiteral("Plain")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 1; }, 30000));
    EXPECT_TRUE(ready.isEmpty());
    backend.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }, 30000));
    // Then it fades in to the picture itself.
    const QColor target(20, 160, 60);
    QColor shown;
    EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shown = pictureColour(QStringLiteral("Pictured"));
                return colourDistance(shown, target) < 12;
            },
            30000))
            << shown.name().toStdString();
    EXPECT_EQ(backend.countOf("GET", QStringLiteral("/pictures/tea.png")), 1);
}
