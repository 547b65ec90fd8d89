#include "features/catalog/CatalogEditors.h"
#include "features/pos/catalog/CategoryCardGrid.h"
#include "features/pos/catalog/CategoryGridView.h"

#include "fixtures/CatalogSeed.h"
#include "FakeBackend.h"
#include "fixtures/FakeNetworkMonitor.h"
#include "TaskWait.h"
#include "fixtures/TestSellingData.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/catalog/CatalogFeeds.h"
#include "platform/async/Detached.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/CategoryOrderSaver.h"
#include "core/sync/PendingServerWrites.h"
#include "core/sync/SyncService.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/catalog.h"
#include "platform/i18n/keys/err.h"
#include "uikit/NetworkImage.h"
#include "uikit/TopToast.h"
#include "uikit/ThemeApplication.h"
#include "uikit/WidgetStyle.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include "TestPaths.h"
#include "fixtures/ProgramServices.h"

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

// The catalog's home grid driven like a user: taps open a category or its
// editor, a card held for a moment and dropped on another takes its place in
// the store and on the server, and an order the server did not take is
// announced and sent by the next sync cycle.
namespace {

const QString kReorder = QStringLiteral("/api/v1/menu/categories/reorder");

class StillTicker : public SyncTicker
{
public:
    void start() override { }
    void stop() override { }
};

class NoPulls : public SyncPulls
{
public:
    QCoro::Task<> pullMasterData() override { co_return; }
    QCoro::Task<> pullOpenOrders() override { co_return; }
};

class CategoryGridEditors : public CatalogEditors
{
public:
    QStringList calls;
    void addNew(QWidget *) override { calls << "addNew"; }
    void editProduct(QWidget *, std::optional<ProductEntity> p) override
    {
        calls << "product:" + (p ? p->id() : QString());
    }
    void editCategory(QWidget *, std::optional<CategoryEntity> c) override
    {
        calls << "category:" + (c ? c->id() : QString());
    }
    void editComboCategory(QWidget *, std::optional<ComboCategoryEntity> c) override
    {
        calls << "comboCategory:" + (c ? c->id() : QString());
    }
    void editCombo(QWidget *, ComboEntity c) override { calls << "combo:" + c.id(); }
};

bool settle(const std::function<bool()> &done, int ms = 5000)
{
    return QTest::qWaitFor(done, ms);
}

class CategoryCardGridTest : public ::testing::Test
{
protected:
    // Made for each test: it outlives the grid the test builds over it.
    std::shared_ptr<SellingScreenData> sellingData = makeTestSellingData();
    SellingScreenData &selling() { return *sellingData; }

    void SetUp() override
    {
        db = &TerminalServices::current().database();
        wipe();
        selling().selectedCategory().set(std::nullopt);
        selling().selectedComboCategory().set(std::nullopt);
        selling().catalogEditMode().set(false);

        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        events = std::make_unique<EventReporter>(*api, programSecureStorage());
        staff = std::make_unique<StaffCredentialsCache>(*api, programSecureStorage());
        diagnostics = std::make_unique<DiagnosticsLog>(programSecureStorage());
        SyncService::Options options;
        options.ticker = std::make_unique<StillTicker>();
        options.pulls = std::make_unique<NoPulls>();
        options.pendingWritesFile = dir.filePath(QStringLiteral("pending.json"));
        sync = std::make_unique<SyncService>(*db, *api, programSecureStorage(), network, *events,
                                             *staff, *diagnostics, std::move(options));
    }

    void TearDown() override
    {
        grid.reset();
        settle([this] { return !sync->isBusy(); });
        sync.reset();
        settle([] { return detachedTasksRunning() == 0; });
        QCoro::waitFor(programSecureStorage().remove(SecureStoreKeys::kAccessToken));
        diagnostics.reset();
        staff.reset();
        events.reset();
        api.reset();
    }

    // An empty store, and the shared category list caught up with it (a late
    // delivery would move the cards under a test's finger).
    void wipe()
    {
        waitOrThrow(db->wipeAll());
        ASSERT_TRUE(settle([this] {
            const auto &state = selling().categories().state();
            return state.hasData() && state.value.isEmpty();
        }));
    }

    // Categories A to E (sort orders with gaps), an inactive X between them,
    // an active and an inactive combo category.
    void seed()
    {
        waitOrThrow(db->transaction([this](Session &s) {
            const QList<std::pair<QString, qint64>> rows{{"A", 1}, {"B", 5},  {"X", 6},
                                                         {"C", 9}, {"D", 13}, {"E", 17}};
            for (const auto &[name, order] : rows)
                db->categories().insert(
                        s,
                        CategoriesCompanion::insert(
                                "cat-" + name.toLower(), "t1", name,
                                {.sortOrder = order, .isActive = name != QLatin1String("X")}));
            db->comboCategories().insert(
                    s, ComboCategoriesCompanion::insert("cc-on", "t1", "Lunch", {.sortOrder = 1}));
            db->comboCategories().insert(
                    s,
                    ComboCategoriesCompanion::insert("cc-off", "t1", "Night",
                                                     {.isActive = false, .sortOrder = 2}));
        }));
        ASSERT_TRUE(settle([this] { return selling().categories().state().value.size() == 5; }));
    }

    // Waits until the cards of seed() are shown (both lists arrived: a late one
    // would move the cards under the finger), or with `cards` false until
    // the grid has settled on having none.
    void showGrid(QSize size = {1000, 760}, bool cards = true)
    {
        grid = std::make_unique<CategoryCardGrid>(selling(), editors,
                                                  services([this] { return editor; }));
        grid->resize(size);
        grid->show();
        ASSERT_TRUE(settle([this, cards] {
            // The scroll bar shows exactly when needed: the widths are final.
            const QScrollBar *bar = view()->verticalScrollBar();
            return bar->isVisible() == (bar->maximum() > 0)
                    && (cards ? !view()->cardRect("card-cat-a").isEmpty()
                                        && !view()->cardRect("combo-cat-cc-on").isEmpty()
                              : view()->phase() == CategoryGridView::Phase::empty);
        }));
    }

    // The grid's services: this test's store and order saver, the program's
    // sign-in and this test's picture loader, with `isEditor` as the role check.
    CategoryCardGrid::Services services(std::function<bool()> isEditor)
    {
        return CategoryCardGrid::Services{.orderSaver = sync->categoryOrder(),
                                          .auth = TerminalServices::current().authService(),
                                          .database = *db,
                                          .pictures = pictures,
                                          .isCatalogEditor = std::move(isEditor)};
    }

    CategoryGridView *view() const { return grid->view(); }
    QWidget *surface() const { return view()->viewport(); }
    QPoint centreOf(const QString &card) const { return view()->cardRect(card).center(); }

    void tap(const QString &card)
    {
        const QRect rect = view()->cardRect(card);
        ASSERT_FALSE(rect.isEmpty()) << card.toStdString();
        QTest::mouseClick(surface(), Qt::LeftButton, {}, rect.center());
    }

    // Press on one card, hold it until the drag starts (as a user waits for
    // the card to lift; `lifts` false: past the delay, when it must not), move
    // over the other, let go.
    void drag(const QString &from, const QString &to, bool lifts = true)
    {
        const QPoint start = centreOf(from);
        const QPoint end = centreOf(to);
        ASSERT_FALSE(start.isNull());
        ASSERT_FALSE(end.isNull());
        QElapsedTimer held;
        held.start();
        QTest::mousePress(surface(), Qt::LeftButton, {}, start);
        if (lifts) {
            ASSERT_TRUE(settle([this] { return view()->isDragging(); }));
            EXPECT_GE(held.elapsed(), CategoryGridView::kHoldMs * 3 / 4); // not at once
        } else {
            QTest::qWait(CategoryGridView::kHoldMs + 80);
            EXPECT_FALSE(view()->isDragging());
        }
        QTest::mouseMove(surface(), (start + end) / 2);
        QTest::mouseMove(surface(), end);
        QTest::mouseRelease(surface(), Qt::LeftButton, {}, end);
    }

    QStringList storedOrder()
    {
        const CategoriesTable &t = db->categories();
        QStringList ids;
        for (const CategoryEntity &c :
             waitOrThrow(t.select(Query{t.col(QStringLiteral("is_active")).eq(true),
                                        {t.col(QStringLiteral("sort_order")).asc()},
                                        std::nullopt,
                                        0})))
            ids << c.id();
        return ids;
    }
    qint64 sortOrderOf(const QString &id)
    {
        const CategoriesTable &t = db->categories();
        return waitOrThrow(t.getSingleOrNull(t.col(QStringLiteral("id")).eq(id)))->sortOrder();
    }
    QList<QStringList> sentOrders() const
    {
        QList<QStringList> out;
        for (const RecordedRequest &r : backend.requestsTo(kReorder)) {
            QStringList ids;
            for (const QJsonValue &id : r.json().value(QStringLiteral("orderedIds")).toArray())
                ids << id.toString();
            out << ids;
        }
        return out;
    }
    // The cards from left to right, top to bottom, as the grid shows them.
    QStringList shownOrder() const
    {
        QList<std::pair<QPoint, QString>> cards;
        for (const QString id : {"a", "b", "c", "d", "e", "x"}) {
            const QRect r = view()->cardRect("card-cat-" + id);
            if (!r.isEmpty())
                cards.append({r.topLeft(), "cat-" + id});
        }
        std::sort(cards.begin(), cards.end(), [](const auto &l, const auto &r) {
            return std::pair(l.first.y(), l.first.x()) < std::pair(r.first.y(), r.first.x());
        });
        QStringList ids;
        for (const auto &card : cards)
            ids << card.second;
        return ids;
    }
    static QString toastText()
    {
        QWidget *toast = TopToast::current();
        if (!toast)
            return {};
        QStringList texts;
        for (const QLabel *label : toast->findChildren<QLabel *>())
            texts << label->text();
        return texts.join(QLatin1Char('|'));
    }

    QTemporaryDir dir;
    FakeBackend backend;
    FakeNetworkMonitor network;
    AppDatabase *db = nullptr;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<EventReporter> events;
    std::unique_ptr<StaffCredentialsCache> staff;
    std::unique_ptr<DiagnosticsLog> diagnostics;
    std::unique_ptr<SyncService> sync;
    CategoryGridEditors editors;
    // Memory only; declared before the grid, which it outlives.
    NetworkImageLoader pictures{{}};
    std::unique_ptr<CategoryCardGrid> grid;
    bool editor = true;
};

TEST_F(CategoryCardGridTest, ACardDroppedOnAnotherTakesItsPlaceInTheStoreTheBodyAndTheGrid)
{
    struct Case
    {
        const char *from;
        const char *to;
        QStringList expected;
    };
    const QList<Case> cases{
            {"a", "d", {"cat-b", "cat-c", "cat-d", "cat-a", "cat-e"}},
            {"d", "a", {"cat-d", "cat-a", "cat-b", "cat-c", "cat-e"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " onto " + c.to);
        grid.reset();
        wipe();
        backend.clearRequests();
        backend.onJson("POST", kReorder, 200, QJsonObject{{"data", QJsonObject()}});
        seed();
        selling().catalogEditMode().set(true);
        showGrid();
        EXPECT_EQ(shownOrder(), QStringList({"cat-a", "cat-b", "cat-c", "cat-d", "cat-e"}));

        drag(QStringLiteral("card-cat-") + c.from, QStringLiteral("card-cat-") + c.to);
        ASSERT_TRUE(settle([this] { return backend.countOf("POST", kReorder) == 1; }));
        EXPECT_EQ(sentOrders().first(), c.expected);
        EXPECT_EQ(storedOrder(), c.expected);
        for (qsizetype i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(sortOrderOf(c.expected[i]), i) << c.expected[i].toStdString();
        // The inactive category is neither sent nor renumbered.
        EXPECT_EQ(sortOrderOf("cat-x"), 6);
        EXPECT_TRUE(settle([&] { return shownOrder() == c.expected; }));
        EXPECT_TRUE(editors.calls.isEmpty()) << editors.calls.join(' ').toStdString();
        EXPECT_FALSE(view()->isDragging());
    }
}

TEST_F(CategoryCardGridTest, ACardHeldAndLetGoOnItsOwnCellOrOutsideEditModeChangesNothing)
{
    backend.onJson("POST", kReorder, 200, QJsonObject());
    seed();
    selling().catalogEditMode().set(true);
    showGrid();
    drag("card-cat-b", "card-cat-b");
    // Not a catalog editor: edit mode is not in effect, a hold is no drag.
    editor = false;
    selling().catalogEditMode().set(false);
    selling().catalogEditMode().set(true);
    drag("card-cat-a", "card-cat-d", false);
    QTest::qWait(100);
    EXPECT_EQ(backend.countOf("POST", kReorder), 0);
    EXPECT_EQ(storedOrder(), QStringList({"cat-a", "cat-b", "cat-c", "cat-d", "cat-e"}));
    EXPECT_TRUE(editors.calls.isEmpty()) << editors.calls.join(' ').toStdString();
}

TEST_F(CategoryCardGridTest, AnOrderTheServerRefusesIsAnnouncedInAmberAndSentByTheNextSyncCycle)
{
    TopToast::setDisplayDuration(std::chrono::seconds(30));
    backend.onJson("POST", kReorder, 503, QJsonObject{{"message", "busy"}});
    seed();
    selling().catalogEditMode().set(true);
    showGrid();
    drag("card-cat-a", "card-cat-d");

    const QStringList expected{"cat-b", "cat-c", "cat-d", "cat-a", "cat-e"};
    EXPECT_TRUE(settle([] { return toastText().contains(t(tr::catalogReorderSavedLocally)); }))
            << toastText().toStdString();
    EXPECT_TRUE(settle([&] { return storedOrder() == expected; }));
    const QList<PendingServerWrite> waiting = sync->pendingWrites().entries();
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting.first().key, CategoryOrderSaver::kPendingKey);

    // The next cycle, signed in and reachable, sends it.
    QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken, "token-1"));
    backend.onJson("POST", "/api/v1/sync/push", 200, QJsonObject{{"data", QJsonArray()}});
    backend.onJson("POST", kReorder, 200, QJsonObject());
    waitOrThrow(sync->syncNow());
    EXPECT_EQ(sentOrders(), QList<QStringList>({expected, expected}));
    EXPECT_TRUE(sync->pendingWrites().isEmpty());
    TopToast::setDisplayDuration(std::chrono::seconds(5));
}

// The server out of reach and no room to keep the order for the next sync (a
// folder lies where the file of waiting writes goes): the order would last
// here only until the next pull, so it goes back and the grid says it failed
// rather than that the server will update.
TEST_F(CategoryCardGridTest, AnOrderThatCannotWaitForTheServerGoesBackAndIsAnError)
{
    TopToast::setDisplayDuration(std::chrono::seconds(30));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("pending.json"))));
    backend.onJson("POST", kReorder, 503, QJsonObject{{"message", "busy"}});
    seed();
    selling().catalogEditMode().set(true);
    showGrid();
    const QStringList before{"cat-a", "cat-b", "cat-c", "cat-d", "cat-e"};
    drag("card-cat-a", "card-cat-d");

    ASSERT_TRUE(settle([] { return toastText() == t(tr::errApiUnknown); }))
            << toastText().toStdString();
    const auto *card =
            TopToast::current()->findChild<RoundedPanel *>(QStringLiteral("TopToastCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->fill(), AppTheme::color(Semantic::danger));
    EXPECT_EQ(backend.countOf("POST", kReorder), 1);
    EXPECT_EQ(storedOrder(), before);
    const QList<qint64> seeded{1, 5, 9, 13, 17};
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(sortOrderOf(before[i]), seeded[i]) << before[i].toStdString();
    EXPECT_TRUE(settle([&] { return shownOrder() == before; }));
    EXPECT_TRUE(sync->pendingWrites().isEmpty());
    TopToast::setDisplayDuration(std::chrono::seconds(5));
}

TEST_F(CategoryCardGridTest, ATapOpensACategoryOrInEditModeItsEditor)
{
    seed();
    showGrid();

    // A product category replaces an open combo category.
    selling().selectedComboCategory().set(QStringLiteral("cc-on"));
    tap("card-cat-b");
    EXPECT_EQ(selling().selectedCategory().state(), std::optional<QString>("cat-b"));
    EXPECT_EQ(selling().selectedComboCategory().state(), std::nullopt);

    tap("combo-cat-cc-on");
    EXPECT_EQ(selling().selectedComboCategory().state(), std::optional<QString>("cc-on"));
    EXPECT_EQ(selling().selectedCategory().state(), std::nullopt);

    // An inactive combo category only says so.
    tap("combo-cat-cc-off");
    EXPECT_EQ(selling().selectedComboCategory().state(), std::optional<QString>("cc-on"));
    EXPECT_TRUE(toastText().contains(QStringLiteral("\"Night\" — ") + t(tr::catalogNotActive)))
            << toastText().toStdString();
    EXPECT_TRUE(editors.calls.isEmpty());

    // Edit mode: the editors, the selection stays.
    selling().catalogEditMode().set(true);
    tap("card-cat-c");
    tap("combo-cat-cc-off");
    tap("combo-cat-cc-on");
    EXPECT_EQ(editors.calls,
              QStringList({"category:cat-c", "comboCategory:cc-off", "comboCategory:cc-on"}));
    EXPECT_EQ(selling().selectedComboCategory().state(), std::optional<QString>("cc-on"));
    EXPECT_EQ(selling().selectedCategory().state(), std::nullopt);

    // Edit mode is only in effect for catalog editors.
    editor = false;
    selling().catalogEditMode().set(false);
    selling().catalogEditMode().set(true);
    tap("card-cat-d");
    EXPECT_EQ(selling().selectedCategory().state(), std::optional<QString>("cat-d"));
    EXPECT_EQ(editors.calls.size(), 3);
}

TEST_F(CategoryCardGridTest, ASwipeScrollsTheCardsAndOpensNothing)
{
    seed();
    showGrid({600, 300});
    QScrollBar *bar = view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    const QPoint start = centreOf("card-cat-b");
    QTest::mousePress(surface(), Qt::LeftButton, {}, start);
    QTest::mouseMove(surface(), start - QPoint(0, 40));
    QTest::mouseMove(surface(), start - QPoint(0, 100));
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, start - QPoint(0, 100));
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(selling().selectedCategory().state(), std::nullopt);
    // The cards moved with it: a tap still finds the card under the finger.
    tap("card-cat-c");
    EXPECT_EQ(selling().selectedCategory().state(), std::optional<QString>("cat-c"));
}

TEST_F(CategoryCardGridTest, ColumnsFollowTheWidthAtEveryStep)
{
    seed();
    const QList<std::pair<int, int>> cases{{539, 2}, {540, 3},  {759, 3},  {760, 4},
                                           {999, 4}, {1000, 5}, {1099, 5}, {1100, 5}};
    showGrid({1100, 3000}); // tall enough that no scroll bar takes width
    for (const auto &[width, columns] : cases) {
        SCOPED_TRACE(width);
        grid->resize(width, 3000);
        QCoreApplication::processEvents();
        ASSERT_EQ(surface()->width(), width);
        EXPECT_EQ(view()->productColumns(), columns);
        // The last card of the first row, and the first of the next one.
        const QStringList cards{"card-cat-a", "card-cat-b", "card-cat-c", "card-cat-d",
                                "card-cat-e"};
        const int firstTop = view()->cardRect(cards[0]).top();
        EXPECT_EQ(view()->cardRect(cards[columns - 1]).top(), firstTop);
        if (columns < cards.size())
            EXPECT_GT(view()->cardRect(cards[columns]).top(), firstTop);
        // Product cards are square.
        const QRect a = view()->cardRect(cards[0]);
        EXPECT_NEAR(a.width(), a.height(), 1);
    }
}

TEST_F(CategoryCardGridTest, WithoutCategoriesTheGridSaysSoAndOnlyCombosStillShowCards)
{
    showGrid({1000, 760}, false);

    waitOrThrow(
            db->comboCategories().insert(ComboCategoriesCompanion::insert("cc-on", "t1", "Lunch")));
    EXPECT_TRUE(settle([this] { return view()->phase() == CategoryGridView::Phase::cards; }));
    EXPECT_FALSE(view()->cardRect("combo-cat-cc-on").isEmpty());
    // At most 160 wide, 1.15 times as wide as high.
    const QRect combo = view()->cardRect("combo-cat-cc-on");
    EXPECT_LE(combo.width(), CategoryGridView::kComboCellMaxWidth);
    EXPECT_NEAR(double(combo.width()) / combo.height(), 1.15, 0.02);
}

TEST_F(CategoryCardGridTest, TheHomeGridIsRenderedUnderTheDefaultAndADarkTheme)
{
    CatalogSeed::loadInto(*db);
    const QString outputDir = testOutputPath(QStringLiteral("screens"));
    QDir().mkpath(outputDir);
    for (const ThemeVariant variant : {ThemeVariant::orvanta, ThemeVariant::obsidian}) {
        SCOPED_TRACE(themeVariantId(variant).toStdString());
        AppTheme::setVariant(variant);
        applyThemeToApplication(AppTheme::current());
        for (const bool editMode : {false, true}) {
            selling().catalogEditMode().set(editMode);
            QWidget page;
            page.setAutoFillBackground(true);
            QPalette palette = page.palette();
            palette.setColor(QPalette::Window, AppTheme::pageBg());
            page.setPalette(palette);
            page.resize(1366, 768);
            grid = std::make_unique<CategoryCardGrid>(selling(), editors,
                                                      services([] { return true; }), &page);
            grid->setGeometry(page.rect());
            page.show();
            ASSERT_TRUE(settle([this] {
                return !view()->cardRect("card-cat_desserts").isEmpty()
                        && !view()->cardRect("combo-cat-cmbcat_lunch").isEmpty();
            }));
            QTest::qWait(100); // the scroll area settles its bars
            const QImage shot = page.grab().toImage();
            const QString name = QStringLiteral("%1/%2_category_grid%3.png")
                                         .arg(outputDir, themeVariantId(variant),
                                              editMode ? QStringLiteral("_edit") : QString());
            EXPECT_TRUE(shot.save(name)) << name.toStdString();
            // The cards are drawn: a card's centre is not the page.
            const QPoint card = grid->mapTo(
                    &page, view()->viewport()->mapTo(grid.get(), centreOf("card-cat_hot")));
            EXPECT_NE(shot.pixelColor(card), AppTheme::pageBg());
            grid.reset();
        }
    }
    AppTheme::setVariant(ThemeVariant::orvanta);
    applyThemeToApplication(AppTheme::current());
}

} // namespace
