// The inventory screens and dialogs on the real widgets against the demo back
// end: the list's counts, groups, search and back; movements from the list and
// the low-stock screen, a lost answer and a stale count; a stock product in a
// new category; tracking a menu product; a category's delete text.
#include "DemoBackendProcess.h"
#include "fixtures/ShownTexts.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/FakeLowStockSocket.h"
#include "fixtures/PullDrag.h"

#include "platform/api/ApiClient.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/InventoryService.h"
#include "core/inventory/StockListModel.h"
#include "core/realtime/LowStockNotifier.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "features/inventory/AddToStockDialog.h"
#include "features/inventory/InventoryListScreen.h"
#include "features/inventory/LowStockScreen.h"
#include "features/inventory/StockCategoriesScreen.h"
#include "features/inventory/StockMovementDialog.h"
#include "features/inventory/StockProductCreateDialog.h"
#include "features/inventory/StockRowDelegate.h"
#include "platform/i18n/keys/ops.h"
#include "platform/i18n/keys/stock.h"
#include "uikit/AppDialog.h"
#include "uikit/NetworkImage.h"
#include "uikit/PullToReload.h"
#include "uikit/TopToast.h"
#include "theme/AppTheme.h"
#include "fixtures/ProgramServices.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Gives each test its own demo back end, signed-in client, service and window. Screens reach all
// of it through sources(), whose callbacks also count what the screens ask for.
class InventoryScreensTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // A fatal failure here skips the test's body, but TearDown still runs; it copes because
        // resetting empty pointers and deleting a null screen do nothing.
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        useInMemorySecureStore();
        // The order matters: the in-memory store is chosen first, then the token is written to it,
        // and only then is the client built on that store.
        token = demo.signIn(QStringLiteral("2222"));
        waitOrThrow(programSecureStorage().write(SecureStoreKeys::kAccessToken, token));
        api = std::make_unique<ApiClient>(demo.baseUrl(), programSecureStorage());
        service = std::make_unique<InventoryService>(*api, [] { return true; });
        window.resize(1366, 768);
        window.show();
    }
    void TearDown() override
    {
        // Dialogs and the screen go first, since they hold references to the service and callbacks
        // into this fixture.
        for (AppDialog *dialog : window.findChildren<AppDialog *>())
            delete dialog;
        delete screen;
        // The holders' loaders call the service, and the service uses the client, so they are
        // released in that order.
        stock.reset();
        low.reset();
        categories.reset();
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Creates a holder and starts its load at the first request, and hands out the same one
    // afterwards, so screens and dialogs share one list. When a test has already filled the slot,
    // the loader passed here is ignored.
    template<class Holder>
    std::shared_ptr<Holder> held(std::shared_ptr<Holder> &slot, typename Holder::Loader loader)
    {
        if (!slot) {
            slot = std::make_shared<Holder>(std::move(loader));
            slot->reload();
        }
        return slot;
    }

    // Builds the set of callbacks a screen works with; they capture the fixture and are valid as
    // long as it lives. An invalidate call reloads a holder that exists and does nothing for one
    // not yet requested. Keys run "key-1", "key-2" and so on, and the clock stands still at 4
    // March 2026, 09:15:30.
    InventorySources sources()
    {
        return InventorySources{
                .service = *service,
                .pictures = pictures,
                .stockList =
                        [this] { return held(stock, [this] { return service->listStock(); }); },
                .lowStock = [this] { return held(low, [this] { return service->lowStock(); }); },
                .categories =
                        [this] {
                            return held(categories,
                                        [this] { return service->listStockCategories(); });
                        },
                .invalidateStockList = [this] { stock ? stock->reload() : void(); },
                .invalidateLowStock = [this] { low ? low->reload() : void(); },
                .invalidateCategories = [this] { categories ? categories->reload() : void(); },
                .refreshWarnings = [this] { ++warningRefreshes; },
                .newIdempotencyKey = [this] { return QStringLiteral("key-%1").arg(++keys); },
                .now = [] { return QDateTime(QDate(2026, 3, 4), QTime(9, 15, 30)); },
                .open = [this](const QString &path) { opened << path; },
                .back = [this] { ++backs; },
        };
    }

    // Waits for a visible child of the wanted type. With several visible ones the last found wins.
    // A timeout records a failure and returns null, so callers check the pointer before using it.
    template<class T>
    T *shown(int ms = 10000)
    {
        T *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    for (T *candidate : window.findChildren<T *>())
                        if (candidate->isVisible())
                            found = candidate;
                    return found != nullptr;
                },
                ms));
        return found;
    }

    // Asks the back end directly, past the client and the holders, so it tells what is stored and
    // not what a screen has cached. An unknown id gives an empty object.
    QJsonObject demoItem(const QString &id)
    {
        const DemoBackendProcess::Reply listed = demo.request("GET", "/inventory/stock", {}, token);
        for (const QJsonValue &value : listed.body.toObject().value("data").toArray())
            if (value.toObject().value("id").toString() == id)
                return value.toObject();
        return {};
    }

    // Gives an empty text when no toast is up, so a check for a message then fails in the ordinary
    // way.
    QString toastText()
    {
        QWidget *toast = TopToast::current();
        return toast ? shownTexts(toast).join(QLatin1Char('\n')) : QString();
    }

    // The window owns the list as its child, while "screen" remembers it for TearDown. Deleting a
    // child takes it out of its parent, so it is not deleted twice.
    InventoryListScreen *openList()
    {
        auto *list = new InventoryListScreen(sources(), &window);
        screen = list;
        list->resize(window.size());
        list->show();
        // The slot is filled when the screen asks sources() for the stock list, hence the check
        // for null before the state is read.
        EXPECT_TRUE(QTest::qWaitFor([&] { return stock && stock->state().hasData(); }, 10000));
        return list;
    }

    DemoBackendProcess demo;
    QString token;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<InventoryService> service;
    // These three slots are filled by held() or by a test in advance; the invalidate callbacks
    // look at the same slots.
    std::shared_ptr<StockListHolder> stock;
    std::shared_ptr<StockListHolder> low;
    std::shared_ptr<StockCategoriesHolder> categories;
    // Memory only; declared before the window whose screens draw from it.
    NetworkImageLoader pictures{{}};
    QWidget window;
    QWidget *screen = nullptr;
    // Tallies written by the callbacks of sources(): warning refreshes, keys handed out, steps
    // back and paths opened.
    int warningRefreshes = 0;
    int keys = 0;
    int backs = 0;
    QStringList opened;
};

// Returns a copy, which stays usable after the model reloads. A missing name gives a default item
// with an empty id, and several waits below rely on that emptiness.
StockItem itemNamed(const StockListModel &model, const QString &name)
{
    for (const StockItem &item : model.items())
        if (item.name == name)
            return item;
    return {};
}

} // namespace

// Goes through the list's states in sequence: groups, one open category, a search over it, and
// back out. Each step starts from the state the one before it left.
TEST_F(InventoryScreensTest, TheListCountsGroupsSearchesAndGoesBackOneStepAtATime)
{
    InventoryListScreen *list = openList();
    // Opening the list asks for the warnings once; nothing else in the test has asked for them
    // yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return warningRefreshes == 1; }, 3000));
    const StockListModel &model = list->model();
    // Seeded: cola 0/5 and lemon 0/10 are out; milk 2.5/5 and coffee 1/1 are low.
    EXPECT_EQ(model.counts().out, 2);
    EXPECT_EQ(model.counts().low, 2);
    EXPECT_TRUE(window.findChild<QPushButton *>("inventoryLowChip")->isVisible());
    // The first text of a row is its name. Only the ends of the list are checked: the drinks stand
    // first and the group without a category last.
    QStringList groups;
    for (int row = 0; row < model.rowCount(); ++row)
        groups << list->delegate()->rowTexts(row).at(0);
    EXPECT_EQ(groups.constLast(), t(tr::stockUncategorised));
    EXPECT_EQ(groups.first(), QStringLiteral("İçkilər"));
    const int drinks = 0;
    // The cola is the one drink with nothing left, so the group's fourth text says one is out.
    EXPECT_EQ(list->delegate()->rowTexts(drinks).at(3), t(tr::stockOutCount).arg(1));

    // Opening a group row replaces the groups with that category's items, so from here the same
    // row numbers mean items.
    list->openRow(drinks);
    EXPECT_TRUE(list->categoryOpen());
    EXPECT_EQ(list->title(), QStringLiteral("İçkilər"));
    EXPECT_FALSE(window.findChild<QWidget *>("inventoryTotalChip")->isVisible());
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << list->delegate()->rowTexts(row).at(0);
    // Sorted because this check is about which items are in the category, not about their order.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Coca-Cola 0.33", "Su 0.5"}));

    // A search looks in every category, by SKU too; blanks alone are no search.
    window.findChild<QLineEdit *>("inventorySearch")->setText(QStringLiteral("drk-002"));
    // "Ayran" is not among the two drinks just listed, so finding it shows that the search left
    // the open category.
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(list->delegate()->rowTexts(0).at(0), QStringLiteral("Ayran"));
    list->setSearch(QStringLiteral("   "));
    // Two rows are the two items of the category, which stayed open beneath the search.
    EXPECT_EQ(model.rowCount(), 2);
    list->setSearch(QStringLiteral("zzz"));
    EXPECT_TRUE(window.findChild<QWidget *>("inventoryNoneFound")->isVisible());
    list->setSearch(QString());

    // The first step back closes the category and stays on the screen, so no back is counted; the
    // second leaves the screen.
    list->goBack();
    EXPECT_FALSE(list->categoryOpen());
    EXPECT_EQ(backs, 0);
    list->goBack();
    EXPECT_EQ(backs, 1);
    QTest::mouseClick(window.findChild<QPushButton *>("inventoryLowChip"), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"/settings/inventory/low-stock"});
    QTest::mouseClick(window.findChild<QPushButton *>("inventoryRecipes"), Qt::LeftButton);
    EXPECT_EQ(opened.constLast(), QStringLiteral("/settings/inventory/recipes"));
}

// Resting the pointer on an item's "more" mark tells what it opens; a
// category's chevron and the rest of a row tell nothing.
// The stock list and the stock categories, pulled down, load their list
// again; the pull's ring goes once the load has ended.
TEST_F(InventoryScreensTest, PullingAnInventoryListDownLoadsItAgain)
{
    // The holders are made here with loaders that count, and put into the fixture's slots before
    // any screen opens. held() then returns them, and every load passes the counters.
    int stockLoads = 0;
    int categoryLoads = 0;
    int lowLoads = 0;
    stock = std::make_shared<StockListHolder>([&] {
        ++stockLoads;
        return service->listStock();
    });
    categories = std::make_shared<StockCategoriesHolder>([&] {
        ++categoryLoads;
        return service->listStockCategories();
    });
    low = std::make_shared<StockListHolder>([&] {
        ++lowLoads;
        return service->lowStock();
    });
    stock->reload();
    categories->reload();
    low->reload();
    // Holds references to the counter and the holder, so the loop below sees their current values
    // and not those at the time the table was made.
    struct Case
    {
        const char *what;
        std::function<QWidget *()> open;
        int &loads;
        InventoryListHolderBase &holder;
    };
    const Case cases[] = {
            {"stock list", [&] { return new InventoryListScreen(sources(), &window); }, stockLoads,
             *stock},
            {"categories", [&] { return new StockCategoriesScreen(sources(), &window); },
             categoryLoads, *categories},
            {"low stock", [&] { return new LowStockScreen(sources(), &window); }, lowLoads, *low},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's screen, so that one screen at a time stands in the window.
        // In the first round the pointer is null.
        delete screen;
        screen = c.open();
        screen->resize(window.size());
        screen->show();
        // The count is taken after the loads under way have ended; a load still running from the
        // opening would blur what the pull adds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.holder.isLoading(); }, 10000));
        const int before = c.loads;
        auto *pull = screen->findChild<PullToReload *>();
        ASSERT_NE(pull, nullptr);
        // Drags three times the threshold, well beyond the point at which a pull counts. The pull
        // object is a child of the scroll area it serves, so its parent is the widget to drag.
        ASSERT_TRUE(pullDown(qobject_cast<QAbstractScrollArea *>(pull->parent()),
                             3 * PullToReload::kThreshold));
        // Checked without a wait: the load must have started by the time the pull ends, and
        // exactly once.
        EXPECT_EQ(c.loads, before + 1);
        // The screen is deleted in the next round, so both the load and the ring have to be
        // finished first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.holder.isLoading() && !pull->isRunning(); },
                                    10000));
    }
}

TEST_F(InventoryScreensTest, AnItemsMoreMarkTellsWhatItOpens)
{
    InventoryListScreen *list = openList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return warningRefreshes == 1; }, 3000));
    QListView *view = list->view();
    // Asks for the tooltip at one spot of a row and returns its text, or nothing. The old tip is
    // hidden and gone before the event is sent, since its text would otherwise pass for the
    // answer.
    const auto tipAt = [&](int row, bool onMark) {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        const QRect rect = view->visualRect(list->model().index(row, 0));
        // The mark's place comes from the delegate that draws it; the other point lies 100 pixels
        // from the row's left edge, away from the mark.
        const QPoint at = onMark ? StockRowDelegate::trailingMarkRect(rect).center()
                                 : QPoint(rect.left() + 100, rect.center().y());
        QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        // The event goes straight to the viewport, so the test depends neither on the real pointer
        // nor on the tooltip's delay.
        QApplication::sendEvent(view->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(0, true), QString()) << "a category's chevron";
    // Row 0 is a category until this call and an item after it, so the same spot is tried on both
    // kinds of row.
    list->openRow(0);
    ASSERT_TRUE(list->categoryOpen());
    EXPECT_EQ(tipAt(0, true), QStringLiteral("Redaktə / Sil / Stok"));
    EXPECT_EQ(tipAt(0, false), QString());
    QToolTip::hideText();
}

// Follows one purchase to each place it has to reach: the stored stock, the list's model, the
// warnings and the movement journal.
TEST_F(InventoryScreensTest, APurchaseFromTheListIsRecordedExactlyAndReloadsEverything)
{
    InventoryListScreen *list = openList();
    list->openMovementDialog(itemNamed(list->model(), QStringLiteral("Süd")));
    StockMovementDialog *dialog = shown<StockMovementDialog>();
    ASSERT_NE(dialog, nullptr);
    // A dialog opened for an item starts as a purchase, dated with the clock of sources(); the
    // seconds are left out of the text.
    EXPECT_EQ(dialog->kind(), StockMovementType::purchase);
    EXPECT_EQ(window.findChild<QPushButton *>("movementDate")->text(),
              QStringLiteral("4 mart 2026, 09:15"));

    // Nothing below a thousandth or at zero goes out.
    auto *quantity = window.findChild<QLineEdit *>("movementQuantity");
    // Zero is turned down in the dialog itself: the message appears and no save is started.
    quantity->setText(QStringLiteral("0"));
    dialog->submit();
    EXPECT_TRUE(toastText().contains(t(tr::stockQuantityInvalid))) << toastText().toStdString();
    EXPECT_FALSE(dialog->saving());

    quantity->setText(QStringLiteral("10,25"));
    window.findChild<QLineEdit *>("movementPrice")->setText(QStringLiteral("1,20"));
    // Taken just before the save, because opening the list has already refreshed the warnings
    // once.
    const int refreshesBefore = warningRefreshes;
    dialog->submit();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.findChild<StockMovementDialog *>() == nullptr; }, 10000));
    // The milk starts at 2.5, and 2.5 + 10.25 = 12.75.
    EXPECT_EQ(demoItem("stk_milk").value("stockQuantity").toDouble(), 12.75);
    // The dialog closes before the list has loaded again, so the model is waited for separately.
    // Quantities are kept in thousandths: 12.75 is 12750.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return itemNamed(list->model(), "Süd").stockQuantity
                        == StockQuantity::fromThousandths(12750);
            },
            10000));
    EXPECT_EQ(warningRefreshes, refreshesBefore + 1);
    // With a limit of one, the journal has to give the purchase just made; the price typed as
    // "1,20" is stored as 1.2.
    const QJsonArray journal = demo.request("GET", "/inventory/stock/movements?limit=1", {}, token)
                                       .body.toObject()
                                       .value("data")
                                       .toArray();
    EXPECT_EQ(journal.at(0).toObject().value("unitCost").toDouble(), 1.2);
}

// A count replaces the stock, so one made against an outdated figure must not be saved silently.
// The first submit is refused and refreshes the item; the second goes through.
TEST_F(InventoryScreensTest, AStaleCountIsReadAgainAndTheCountSavedAgainstTheNewStock)
{
    InventoryListScreen *list = openList();
    list->openMovementDialog(itemNamed(list->model(), QStringLiteral("Düyü")));
    StockMovementDialog *dialog = shown<StockMovementDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->selectKind(StockMovementType::adjustment);
    // Someone else moves the stock while this one counts.
    ASSERT_EQ(demo.request("POST", "/inventory/stock/movements",
                           QJsonObject{{"productId", "stk_rice"},
                                       {"type", "WASTE"},
                                       {"quantity", 2},
                                       {"occurredAt", "2026-03-04T08:00:00.000Z"}},
                           token)
                      .status,
              201);
    window.findChild<QLineEdit *>("movementQuantity")->setText(QStringLiteral("17.5"));
    dialog->submit();
    // The dialog stays open after the refusal and now carries the stock of 18 that it read again.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return dialog->item().stockQuantity == StockQuantity::units(18); }, 10000));
    EXPECT_TRUE(toastText().contains(t(tr::stockErrorText).arg(t(tr::opsStockChangedRecount))))
            << toastText().toStdString();
    // The typed 17.5 is still in the field and is sent unchanged. The stock becomes 17.5 itself,
    // not 18 plus or minus it.
    dialog->submit();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.findChild<StockMovementDialog *>() == nullptr; }, 10000));
    EXPECT_EQ(demoItem("stk_rice").value("stockQuantity").toDouble(), 17.5);
}

TEST_F(InventoryScreensTest, TheLowStockScreenOrdersByUrgencyAndARestockLeavesIt)
{
    // Opened on its own without the stock list, so the low-stock holder is created and loaded by
    // this screen's request.
    auto *lows = new LowStockScreen(sources(), &window);
    screen = lows;
    lows->resize(window.size());
    lows->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lows->rows().size() == 4; }, 10000));
    QStringList order;
    for (const StockItem &item : lows->rows())
        order << item.id;
    // Empty first (lemon -0/10 and cola 0/5 tie at 0: by name), then milk 0.5, coffee 1.
    EXPECT_EQ(order, (QStringList{"prd_cola", "stk_lemon", "stk_milk", "stk_coffee"}));
    // Row 2 is the milk: 2.5 in stock against a minimum of 5 leaves a shortfall of 5 - 2.5 = 2.50
    // to buy.
    EXPECT_EQ(LowStockScreen::rowTexts(lows->rows().at(2)),
              (QStringList{"Süd", t(tr::stockBadgeLow),
                           t(tr::stockCurrentAndMinimum).arg("2.50 litr", "5", "litr"),
                           t(tr::stockBuyShortfall).arg("2.50", "litr")}));
    // The coffee stands exactly at its minimum, 1 of 1. It still counts as low, but nothing is
    // missing, so there is no text about buying.
    EXPECT_TRUE(LowStockScreen::rowTexts(lows->rows().at(3)).at(3).isEmpty());

    lows->openRow(2);
    StockMovementDialog *dialog = shown<StockMovementDialog>();
    ASSERT_NE(dialog, nullptr);
    // 2.5 + 10 = 12.5 is above the minimum of 5, so the row leaves and four become three.
    window.findChild<QLineEdit *>("movementQuantity")->setText(QStringLiteral("10"));
    dialog->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lows->rows().size() == 3; }, 10000));
    // The purchase accounts for the single refresh; opening this screen, unlike the stock list,
    // adds none.
    EXPECT_EQ(warningRefreshes, 1);
}

TEST_F(InventoryScreensTest, ACategoryAndAStockProductInItAreCreatedOnce)
{
    auto *screenOfCategories = new StockCategoriesScreen(sources(), &window);
    screen = screenOfCategories;
    screenOfCategories->resize(window.size());
    screenOfCategories->show();
    // With no category given, the editor makes a new one instead of changing an old one.
    screenOfCategories->openEditor(std::nullopt);
    auto *editor = shown<StockCategoryEditDialog>();
    ASSERT_NE(editor, nullptr);
    // The tags in the name must come back as typed, neither stripped nor escaped.
    window.findChild<QLineEdit *>("stockCategoryName")->setText(QStringLiteral("Ərzaq <b>x</b>"));
    editor->save();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.findChild<StockCategoryEditDialog *>() == nullptr; }, 10000));
    // Three categories are seeded, so the fourth is the new one, and it is expected at the end of
    // the list.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return categories->state().hasData() && categories->state().value.size() == 4; },
            10000));
    const StockCategory made = categories->state().value.constLast();
    EXPECT_EQ(made.name, QStringLiteral("Ərzaq <b>x</b>"));
    // No sign was chosen in the editor, so this is the one a new category gets by default.
    EXPECT_EQ(made.iconEmoji, QStringLiteral("📦"));

    StockProductCreateDialog::show(&window, sources(), {});
    auto *create = shown<StockProductCreateDialog>();
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.findChild<QComboBox *>("stockProductCategory") != nullptr; },
            10000));
    auto *category = window.findChild<QComboBox *>("stockProductCategory");
    // Picked by the id kept with the entry, which does not depend on how the name is shown.
    category->setCurrentIndex(category->findData(made.id));
    window.findChild<QComboBox *>("stockProductUnit")->setCurrentText(QStringLiteral("kq"));
    window.findChild<QLineEdit *>("stockProductName")->setText(QStringLiteral("  Un "));
    window.findChild<QLineEdit *>("stockProductInitial")->setText(QStringLiteral("12,5"));
    window.findChild<QLineEdit *>("stockProductThreshold")->setText(QStringLiteral("5"));
    // Compared byte for byte before the save: the blanks around the name are gone, "12,5" has
    // become 12.5, and the whole number 5 is written as 5.0.
    EXPECT_EQ(InventoryService::stockProductBody(create->form()),
              QByteArray(R"({"name":"Un","categoryId":")") + made.id.toUtf8()
                      + R"(","unit":"kq","initialStock":12.5,"reorderPoint":5.0})");
    create->save();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.findChild<StockProductCreateDialog *>() == nullptr; }, 10000));
    const DemoBackendProcess::Reply listed = demo.request("GET", "/inventory/stock", {}, token);
    // Counts every item of that name on the server, so a product sent twice would show as 2.
    int flour = 0;
    for (const QJsonValue &value : listed.body.toObject().value("data").toArray()) {
        const QJsonObject item = value.toObject();
        if (item.value("name").toString() == QStringLiteral("Un")) {
            ++flour;
            EXPECT_EQ(item.value("stockQuantity").toDouble(), 12.5);
            EXPECT_EQ(item.value("category").toObject().value("id").toString(), made.id);
        }
    }
    EXPECT_EQ(flour, 1);

    // The delete asks with the number of items that lose their category.
    StockCategory counted = made;
    counted.productCount = 3;
    EXPECT_EQ(StockCategoriesScreen::deleteQuestion(counted),
              t(tr::stockDeleteCategoryQuestion).arg(made.name)
                      + t(tr::stockDeleteCategoryRemaining).arg(3));
    counted.productCount = 0;
    EXPECT_EQ(StockCategoriesScreen::deleteQuestion(counted),
              t(tr::stockDeleteCategoryQuestion).arg(made.name));
}

TEST_F(InventoryScreensTest, AMenuProductIsPutUnderTrackingWithItsUnitAndThreshold)
{
    bool added = false;
    // The callback writes to a local variable, which turns true when the picker reports that the
    // product was added.
    AddToStockDialog::show(&window, sources(), [&added](bool done) { added = done; });
    auto *picker = shown<AddToStockDialog>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->loading(); }, 10000));
    // Products already under tracking must not be offered a second time.
    for (const StockMenuProduct &product : picker->shown())
        EXPECT_FALSE(product.trackStock) << product.id.toStdString();
    // One product answers to this code; its id on the server is "prd_plov", which is checked at
    // the end.
    picker->setSearch(QStringLiteral("hot-001"));
    ASSERT_EQ(picker->shown().size(), 1);
    // Choosing a product does not add it yet: a second dialog asks for the unit and the threshold
    // first.
    picker->select(picker->shown().at(0));
    auto *setup = shown<StockSetupDialog>();
    ASSERT_NE(setup, nullptr);
    setup->chooseUnit(QStringLiteral("qutu"));
    window.findChild<QLineEdit *>("stockSetupThreshold")->setText(QStringLiteral("2,5"));
    setup->confirm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return added; }, 10000));
    const QJsonObject plov = demoItem("prd_plov");
    EXPECT_EQ(plov.value("unit").toString(), QStringLiteral("qutu"));
    EXPECT_EQ(plov.value("reorderPoint").toDouble(), 2.5);
}

// A manager's day: "Un" (kq, 12.5, minimum 5) in a new category; waste of 7.6
// makes it low and the warnings count it; a purchase of 10.25 from the
// low-stock screen leaves exactly 15.15 on the server, and the warnings drop it.
TEST_F(InventoryScreensTest, FlourComesInGoesLowAndIsRestockedExactly)
{
    // A real notifier runs on a fake socket, so its list comes from refreshes against the demo
    // back end. The socket and the tones are declared first because the notifier is built on them
    // and must go before them.
    FakeLowStockSocket socket;
    QuietTones tones;
    LowStockNotifier warnings(socket, *api, tones);
    // Waits for the server's answer before returning, so the list is current once a save has
    // called it.
    const auto refreshWarnings = [&] { waitOrThrow(warnings.refreshFromServer()); };
    refreshWarnings();
    const qsizetype before = warnings.state().items.size();
    const auto warned = [&](const QString &name) {
        for (const LowStockNotification &entry : warnings.state().items)
            if (entry.name == name)
                return true;
        return false;
    };

    // The same sources with one callback replaced: a save now refreshes the notifier itself, and
    // the fixture's refresh counter stays as it was.
    InventorySources withWarnings = sources();
    withWarnings.refreshWarnings = refreshWarnings;
    // The category is only groundwork here, so it is made through the service without its dialog.
    const Result<StockCategory> category = waitOrThrow(
            service->createStockCategory({QStringLiteral("Un məmulatları"), {}, {}, {}}, "c-1"));
    ASSERT_TRUE(category.ok());
    StockProductCreateDialog::show(&window, withWarnings, {});
    auto *create = shown<StockProductCreateDialog>();
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.findChild<QComboBox *>("stockProductCategory") != nullptr; },
            10000));
    // Within this test the name stands for the combo box and hides the fixture's category holder.
    auto *categories = window.findChild<QComboBox *>("stockProductCategory");
    categories->setCurrentIndex(categories->findData(category.value().id));
    window.findChild<QComboBox *>("stockProductUnit")->setCurrentText(QStringLiteral("kq"));
    window.findChild<QLineEdit *>("stockProductName")->setText(QStringLiteral("Un"));
    window.findChild<QLineEdit *>("stockProductInitial")->setText(QStringLiteral("12.5"));
    window.findChild<QLineEdit *>("stockProductThreshold")->setText(QStringLiteral("5"));
    create->save();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.findChild<StockProductCreateDialog *>() == nullptr; }, 10000));

    InventoryListScreen *list = new InventoryListScreen(withWarnings, &window);
    screen = list;
    list->resize(window.size());
    list->show();
    // An empty id means that the item has not arrived yet; opening the dialog before that would
    // hand it a default item.
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return !itemNamed(list->model(), "Un").id.isEmpty(); }, 10000));
    list->openMovementDialog(itemNamed(list->model(), "Un"));
    StockMovementDialog *waste = shown<StockMovementDialog>();
    ASSERT_NE(waste, nullptr);
    waste->selectKind(StockMovementType::waste);
    // 12.5 - 7.6 = 4.9, which falls below the minimum of 5.
    window.findChild<QLineEdit *>("movementQuantity")->setText(QStringLiteral("7.6"));
    waste->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return warned(QStringLiteral("Un")); }, 10000));
    EXPECT_EQ(warnings.state().items.size(), before + 1);
    // The warnings and the stock list load separately, so one being up to date says nothing about
    // the other.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return itemNamed(list->model(), "Un").level() == StockLevel::low; }, 10000));

    delete screen;
    auto *lows = new LowStockScreen(withWarnings, &window);
    screen = lows;
    lows->show();
    int flour = -1;
    // Finds the item's row by name, as soon as the low-stock list holds it.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (int i = 0; i < int(lows->rows().size()); ++i)
                    if (lows->rows().at(i).name == QStringLiteral("Un"))
                        flour = i;
                return flour >= 0;
            },
            10000));
    lows->openRow(flour);
    StockMovementDialog *purchase = shown<StockMovementDialog>();
    ASSERT_NE(purchase, nullptr);
    EXPECT_EQ(purchase->kind(), StockMovementType::purchase);
    window.findChild<QLineEdit *>("movementQuantity")->setText(QStringLiteral("10.25"));
    purchase->submit();
    // 4.9 + 10.25 = 15.15 is above the minimum, so the warning has to go and the count returns to
    // where it began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !warned(QStringLiteral("Un")); }, 10000));
    EXPECT_EQ(warnings.state().items.size(), before);
    // Read from the server and compared without a tolerance, so an inexact sum on the way would
    // show.
    QJsonObject stored;
    for (const QJsonValue &value :
         demo.request("GET", "/inventory/stock", {}, token).body.toObject().value("data").toArray())
        if (value.toObject().value("name").toString() == QStringLiteral("Un"))
            stored = value.toObject();
    EXPECT_EQ(stored.value("stockQuantity").toDouble(), 15.15);
}

// An item the local menu lacks is not opened in the editor; a delete asked
// for and confirmed goes to the server and reloads the list.
TEST_F(InventoryScreensTest, AnItemIsEditedOnlyFromTheLocalMenuAndDeletedAfterAsking)
{
    QStringList deleted;
    InventorySources withProducts = sources();
    // Answers at once that the product is not in the local menu, which is the case the screen has
    // to explain with a message.
    withProducts.editProduct = [](QWidget *, const QString &,
                                  std::function<void(InventorySources::Edited)> done) {
        done(InventorySources::Edited::notLocal);
    };
    // The id is taken by value because the coroutine pauses during the request and needs its own
    // copy afterwards. The id is noted first, so the test can tell how many deletes were asked
    // for.
    withProducts.deleteProduct = [this, &deleted](QString productId) -> QCoro::Task<Result<>> {
        deleted << productId;
        co_await api->del(QStringLiteral("/menu/products/") + productId);
        co_return Result<>{};
    };
    auto *list = new InventoryListScreen(withProducts, &window);
    screen = list;
    list->resize(window.size());
    list->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !itemNamed(list->model(), "Su 0.5").id.isEmpty(); },
                                10000));
    // A copy, so it can still be handed to the delete after the list has changed.
    const StockItem water = itemNamed(list->model(), "Su 0.5");
    list->openProductEdit(water);
    EXPECT_TRUE(toastText().contains(t(tr::stockProductNotLocal)));

    list->confirmDeleteProduct(water);
    // Asking opens a question first; the delete itself hangs on the click on its button.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.findChild<QPushButton *>("stockProductDeleteYes") != nullptr; },
            5000));
    EXPECT_TRUE(
            window.findChild<QLabel *>("stockProductDeleteText")->text().startsWith("\"Su 0.5\""));
    QTest::mouseClick(window.findChild<QPushButton *>("stockProductDeleteYes"), Qt::LeftButton);
    // Nothing in the test takes the item out of the model, so its absence shows that the list was
    // loaded again after the delete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return itemNamed(list->model(), "Su 0.5").id.isEmpty(); },
                                10000));
    EXPECT_EQ(deleted, QStringList{"prd_water"});
}

// A change of theme draws the list anew and keeps the open category and the search.
TEST_F(InventoryScreensTest, TheOpenCategoryAndTheSearchSurviveAChangeOfTheme)
{
    // The category and the search are both set before the change, so that each can be checked on
    // its own afterwards.
    InventoryListScreen *list = openList();
    list->openRow(0);
    list->setSearch(QStringLiteral("su"));
    // The theme belongs to the whole program and not to this window, so the old one is kept and
    // put back at the end for the tests that follow.
    const ThemeVariant before = AppTheme::notifier().value();
    // Picks a variant other than the current one; setting the same one again would change nothing
    // and prove nothing.
    AppTheme::setVariant(before == ThemeVariant::darkMode ? ThemeVariant::orvanta
                                                          : ThemeVariant::darkMode);
    EXPECT_TRUE(list->categoryOpen());
    EXPECT_EQ(list->title(), QStringLiteral("İçkilər"));
    EXPECT_EQ(window.findChild<QLineEdit *>("inventorySearch")->text(), QStringLiteral("su"));
    EXPECT_TRUE(list->model().searching());
    // Clearing the search brings back the two drinks and not the groups, so the category is still
    // applied to the rows, not just to the title.
    list->setSearch(QString());
    EXPECT_EQ(list->model().rowCount(), 2);
    AppTheme::setVariant(before);
}
