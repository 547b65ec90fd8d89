/*
 * Drives a sale through the terminal's real widgets in a child process, then checks over HTTP what
 * the server kept of it. The outer test starts the back end and launches the session test; the
 * child learns its role and the result path from two environment variables, and hands back the
 * leaf's id and the order's server id in a file. The session goes manager, cashier, manager, and
 * each step waits on a condition in the widgets, models or local database before the next step
 * uses it. The order matters: the recipe must exist before the sale, and the repeated push comes
 * after the checks on the screens.
 */
#include "core/app/SignedInSession.h"
#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/MovementHistory.h"
#include "core/inventory/StockListModel.h"
#include "core/realtime/LowStockNotifier.h"
#include "core/realtime/PosSocketService.h"
#include "core/router/AppRouter.h"
#include "core/sync/SyncService.h"
#include "features/dashboard/DashboardScreen.h"
#include "features/dashboard/ModuleCard.h"
#include "features/inventory/InventoryListScreen.h"
#include "features/inventory/LowStockScreen.h"
#include "features/inventory/MovementHistoryScreen.h"
#include "features/inventory/RecipePickers.h"
#include "features/pos/CatalogColumn.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CategorySelector.h"
#include "features/pos/topbar/NotificationBell.h"
#include "platform/i18n/keys/dashboard.h"
#include "uikit/AppDialog.h"

#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

// Stock taken by recipe, from the screens to the server and back: the manager
// (PIN 2222) adds "Çay yarpağı" (kq, minimum 0.5), buys 0.53 of it and gives
// the tea a recipe of 0.018 kq a glass; the cashier (PIN 3333) sells two teas
// in cash. The server holds exactly 0.494 and one sale of 0.036 for the order,
// its low-stock warning rings the cashier's bell, and the manager finds the
// leaf on the launcher, the low-stock screen and the history's sales. Pushing
// everything once more takes nothing again.
//
// The terminal's services learn the server address once per process, so the
// terminal part runs in a second run of this program pointed at the back end
// this test started; the server is then checked from here.
namespace {

// The session test skips itself unless the first variable is set, and it writes its result to the
// path held in the second.
const char *const kRecipeSession = "VELMORA_RECIPES_E2E_SESSION";
const char *const kRecipeResult = "VELMORA_RECIPES_E2E_RESULT";

// Rows are tapped by exact match on these names, while the search fields get the fragments "yarpa"
// and "armudu"; a renamed item needs its fragment changed too.
const QString kLeaf = QStringLiteral("Çay yarpağı");
const QString kTea = QStringLiteral("Çay (armudu stəkan)");

// The stock item `id` as the server lists it.
QJsonObject serverItem(DemoBackendProcess &demo, const QString &token, const QString &id)
{
    // EXPECT is used because gtest's fatal ASSERT macros work only in functions returning void. A
    // failed request ends in an empty object, so the caller's field checks fail as well.
    const DemoBackendProcess::Reply listed = demo.request("GET", "/inventory/stock", {}, token);
    EXPECT_EQ(listed.status, 200);
    for (const QJsonValue &value : listed.body.toObject().value("data").toArray())
        if (value.toObject().value("id").toString() == id)
            return value.toObject();
    // An unknown id gives an empty object, whose fields read as empty strings and 0; the caller's
    // name check then fails without a crash.
    return {};
}

// The terminal part must finish before anything is asked of the server, since both ids come from
// its result file. From there on the test reads over HTTP and changes no stock itself.
TEST(RecipesE2E, TwoTeasSoldTakeTheirLeafOnceAndWarnEveryone)
{
    // Lives to the end of the test: the child process talks to it first, and the checks below
    // query the same running server.
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resultPath = dir.filePath("leaf-and-order");
    // The filter is the suite name of the session test below, so the two must be renamed together.
    // The macro is needed because a fatal failure inside a helper only returns from that helper,
    // and the test would carry on without a result.
    ASSERT_NO_FATAL_FAILURE(demorun::runTerminalPart(demo, QStringLiteral("RecipesSession.*"),
                                                     kRecipeSession, kRecipeResult, resultPath,
                                                     240000));
    // The session writes this file as its last step, so a run that stopped earlier leaves nothing
    // to open.
    QFile result(resultPath);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the terminal's run named nothing";
    // The two ids are joined by one newline with none at the end; a trailing newline would make a
    // third, empty part and fail the size check.
    const QStringList ids = QString::fromUtf8(result.readAll()).split('\n');
    ASSERT_EQ(ids.size(), 2);
    const QString leafId = ids.at(0);
    const QString orderId = ids.at(1);
    const QString manager = demo.signIn(QStringLiteral("2222"));

    const QJsonObject leaf = serverItem(demo, manager, leafId);
    EXPECT_EQ(leaf.value("name").toString(), kLeaf);
    EXPECT_EQ(leaf.value("unit").toString(), QStringLiteral("kq"));
    EXPECT_EQ(leaf.value("reorderPoint").toDouble(), 0.5);
    // Compared in whole thousandths because a stock reached by subtraction may be off in its last
    // binary digits: 0.53 − 2 × 0.018 = 0.494, times 1000 and rounded is 494.
    EXPECT_EQ(qRound64(leaf.value("stockQuantity").toDouble() * 1000), 494);

    // The tea's recipe as the editor saved it.
    const DemoBackendProcess::Reply recipes =
            demo.request("GET", "/inventory/recipes", {}, manager);
    ASSERT_EQ(recipes.status, 200);
    // Stays empty when no recipe names the tea, which the assertion after the loop turns into a
    // clear message.
    QJsonObject tea;
    for (const QJsonValue &value : recipes.body.toObject().value("data").toArray())
        if (value.toObject().value("productId").toString() == QStringLiteral("prd_tea"))
            tea = value.toObject();
    ASSERT_FALSE(tea.isEmpty()) << "the tea has no recipe";
    EXPECT_EQ(tea.value("yieldQuantity").toDouble(), 1.0);
    const QJsonArray ingredients = tea.value("ingredients").toArray();
    ASSERT_EQ(ingredients.size(), 1);
    EXPECT_EQ(ingredients.at(0).toObject().value("productId").toString(), leafId);
    // Direct comparison of doubles is strict: the amount typed in the editor must come back as the
    // very same number, with no rounding on the way.
    EXPECT_EQ(ingredients.at(0).toObject().value("quantity").toDouble(), 0.018);

    // The leaf's journal: the purchase, and one sale for the order.
    const DemoBackendProcess::Reply journal =
            demo.request("GET", "/inventory/stock/movements?limit=200", {}, manager);
    ASSERT_EQ(journal.status, 200);
    // Splits the leaf's movements by type. Any third type is a failure, so creating the item with
    // nothing in stock must not leave an entry of another kind.
    QList<QJsonObject> purchases;
    QList<QJsonObject> sales;
    for (const QJsonValue &value : journal.body.toObject().value("data").toArray()) {
        const QJsonObject movement = value.toObject();
        if (movement.value("productId").toString() != leafId)
            continue;
        if (movement.value("type").toString() == QStringLiteral("PURCHASE"))
            purchases << movement;
        else if (movement.value("type").toString() == QStringLiteral("SALE"))
            sales << movement;
        else
            ADD_FAILURE() << "unexpected movement "
                          << movement.value("type").toString().toStdString();
    }
    ASSERT_EQ(purchases.size(), 1);
    EXPECT_EQ(purchases.at(0).value("quantity").toDouble(), 0.53);
    // The order has one line of two glasses, so one entry of 0.036 is expected, not two of 0.018.
    // The size is asserted before at(0), which needs an existing element.
    ASSERT_EQ(sales.size(), 1) << "the order's line was taken more than once, or never";
    // Exact equality can hold here, as doubling a double loses no digits: 2 × 0.018 gives the same
    // value as the literal 0.036.
    EXPECT_EQ(sales.at(0).value("quantity").toDouble(), 0.036);
    EXPECT_EQ(sales.at(0).value("referenceType").toString(), QStringLiteral("ORDER"));
    // The session hands over the server's id of the order, not the terminal's local one, so it can
    // be compared here and used in the request below.
    EXPECT_EQ(sales.at(0).value("referenceId").toString(), orderId);

    const DemoBackendProcess::Reply order =
            demo.request("GET", QStringLiteral("/orders/") + orderId, {}, manager);
    ASSERT_EQ(order.status, 200);
    const QJsonObject paid = order.body.toObject().value("data").toObject();
    EXPECT_EQ(paid.value("status").toString(), QStringLiteral("PAID"));
    const QJsonArray payments = paid.value("payments").toArray();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments.at(0).toObject().value("method").toString(), QStringLiteral("CASH"));

    // The terminal did send its order again: the journal above holds one sale regardless.
    int orderCreates = 0;
    for (const QJsonValue &item : demo.received())
        if (item.toObject().value("entityType").toString() == QStringLiteral("order")
            && item.toObject().value("operation").toString() == QStringLiteral("create"))
            ++orderCreates;
    // One create comes from the cashier's push and one from the push after the queue was set back
    // to pending. With a count of 1 the single sale in the journal would say nothing about
    // repeats.
    EXPECT_EQ(orderCreates, 2);
}

// --- the terminal's part, run by the test above -------------------------------

using demorun::kWaitMs;
using demorun::shownWidget;
using demorun::tap;
using demorun::waitShown;

// Looks only at the notifier's present state and asks the server nothing, so callers poll it or
// refresh the notifier first.
bool warned(const QString &name)
{
    for (const LowStockNotification &entry : TerminalServices::current().lowStock().state().items)
        if (entry.name == name)
            return true;
    return false;
}

// Taps the row titled `title` in the list view `listName` once it shows.
void tapListRow(const QString &listName, const QString &title)
{
    // Both are set inside the wait and used after it. The view is looked up anew in each round,
    // because the list may appear, fill or be filtered while the wait runs.
    QListView *view = nullptr;
    QModelIndex index;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                view = shownWidget<QListView>(listName);
                if (!view)
                    return false;
                QAbstractItemModel *model = view->model();
                // Starts at row 0 and stops at the first hit. The match is on the whole title, so
                // a longer name containing it does not count, and an empty model gives no hit.
                const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole,
                                                           title, 1, Qt::MatchExactly);
                index = found.isEmpty() ? QModelIndex() : found.first();
                if (!index.isValid())
                    return false;
                // Scrolling comes before measuring, so that the row's centre lies inside the
                // visible part. An empty rectangle means the row has no place in the layout yet,
                // and another round follows.
                view->scrollTo(index);
                return !view->visualRect(index).isEmpty();
            },
            kWaitMs))
            << title.toStdString() << " is not on " << listName.toStdString();
    // visualRect is in viewport coordinates, so the tap must go to the viewport and not to the
    // list view around it.
    tap(view->viewport(), view->visualRect(index).center());
}

// Opens the product picker once it offers `name`. The screen's menu follows
// the store a moment after the first sync wrote it; a picker opened before
// that lacks the product, and the manager closes it and taps again.
void openProductPickerOffering(const QString &name)
{
    // Every step sits inside the wait, so a failed round starts again from the tap on the add
    // button. On success the picker is left open for the caller to search in.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                tap(shownWidget(QStringLiteral("recipeListAdd")));
                if (!waitShown(QStringLiteral("recipeProductPicker")))
                    return false;
                auto *sheet =
                        shownWidget<RecipePickerDialog>(QStringLiteral("recipeProductPicker"));
                if (sheet->shownTitles().contains(name))
                    return true;
                // Deleted at once and not through deleteLater, so the next round cannot find this
                // stale dialog by name. The sheet must not be touched afterwards. If no dialog is
                // found, deleting null does nothing.
                delete sheet->window()->findChild<AppDialog *>();
                return false;
            },
            kWaitMs))
            << name.toStdString() << " is never offered";
}

// Types into the visible line edit of that name, the way a keyboard does
// (insert, as key clicks carry no letters outside Latin-1).
void typeInto(const QString &name, const QString &text)
{
    // Waits for the field first, since it may belong to a dialog that is still opening.
    ASSERT_TRUE(waitShown(name)) << name.toStdString();
    auto *edit = shownWidget<QLineEdit>(name);
    ASSERT_NE(edit, nullptr) << name.toStdString();
    edit->setFocus();
    // insert replaces the selection, so selecting everything first makes the new text stand alone
    // instead of joining what was there.
    edit->selectAll();
    edit->insert(text);
}

// The launcher's inventory card, once the launcher shows.
ModuleCard *inventoryCard()
{
    // Remains null if the launcher or its card does not show in time; the wait's own result is
    // dropped and callers must check the pointer.
    ModuleCard *found = nullptr;
    (void)QTest::qWaitFor(
            [&] {
                auto *launcher = shownWidget<DashboardScreen>(QStringLiteral("dashboardScreen"));
                if (!launcher)
                    return false;
                // Cards are told apart by their translated title, so the lookup follows the
                // language in use. While the cards are not there yet, the loop finds nothing and
                // the wait goes on.
                for (ModuleCard *card : launcher->cards())
                    if (card->module().title == t(tr::dashboardInventoryTitle))
                        found = card;
                return found != nullptr;
            },
            kWaitMs);
    return found;
}

void signOut()
{
    // Runs the logout coroutine to its end before the route changes, so the login screen opens
    // with the session already closed.
    QCoro::waitFor(TerminalServices::current().authService().logout(false));
    TerminalServices::current().router().go(QStringLiteral("/login"));
    // The keypad must be on screen before returning, because the next step of the session types a
    // PIN on it.
    ASSERT_TRUE(waitShown(QStringLiteral("digit1")));
}

// The manager's first visit: the leaf, its purchase and the tea's recipe.
// Returns the leaf's id in `leafId`.
void managerSetsUpTheTea(QString &leafId)
{
    // Needs the manager signed in and the first sync done. Each dialog is waited for before its
    // widgets are tapped.
    AppRouter &router = TerminalServices::current().router();
    router.go(QStringLiteral("/dashboard"));
    ModuleCard *card = inventoryCard();
    ASSERT_NE(card, nullptr);
    tap(card);
    ASSERT_TRUE(waitShown(QStringLiteral("inventoryListScreen")));
    auto *list = shownWidget<InventoryListScreen>(QStringLiteral("inventoryListScreen"));

    // The leaf, with nothing in stock and a minimum of 0.5 kq.
    tap(shownWidget(QStringLiteral("inventoryNewProduct")));
    ASSERT_TRUE(waitShown(QStringLiteral("stockAddCreate")));
    tap(shownWidget(QStringLiteral("stockAddCreate")));
    ASSERT_TRUE(waitShown(QStringLiteral("stockProductCreateDialog")));
    auto *unit = shownWidget<QComboBox>(QStringLiteral("stockProductUnit"));
    ASSERT_NE(unit, nullptr);
    // A combo box that is not editable keeps its old choice when it has no such entry; the unit
    // check on the server's item would then catch it.
    unit->setCurrentText(QStringLiteral("kq"));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("stockProductName"), kLeaf));
    // Key clicks add to what the field holds, so this relies on an empty field. Digits and a point
    // are Latin-1, so no insert is needed here.
    QTest::keyClicks(shownWidget<QLineEdit>(QStringLiteral("stockProductThreshold")),
                     QStringLiteral("0.5"));
    tap(shownWidget(QStringLiteral("stockProductSave")));
    // The id is read from the list's model, so the wait ends only when the saved item has reached
    // the list. Everything later that names the leaf by id depends on it.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const StockItem &item : list->model().items())
                    if (item.name == kLeaf)
                        leafId = item.id;
                return !leafId.isEmpty();
            },
            kWaitMs))
            << "the new item is not on the list";

    // A purchase of 0.53 from the item's actions: above its minimum again.
    list->setSearch(QStringLiteral("yarpa"));
    // A row of −1 means not found yet.
    int row = -1;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Model rows and items are numbered separately: a row points to its item through
                // index, and a negative index points to none. That test must come first, or at()
                // would be called with a negative position.
                for (int i = 0; i < list->model().rowCount(); ++i)
                    if (list->model().row(i).index >= 0
                        && list->model().items().at(list->model().row(i).index).id == leafId)
                        row = i;
                return row >= 0;
            },
            kWaitMs));
    // Takes the model's row number, not the position in items().
    list->openRow(row);
    ASSERT_TRUE(waitShown(QStringLiteral("stockActionMovement")));
    tap(shownWidget(QStringLiteral("stockActionMovement")));
    ASSERT_TRUE(waitShown(QStringLiteral("stockMovementDialog")));
    tap(shownWidget(QStringLiteral("movementKindPurchase")));
    QTest::keyClicks(shownWidget<QLineEdit>(QStringLiteral("movementQuantity")),
                     QStringLiteral("0.53"));
    tap(shownWidget(QStringLiteral("movementSave")));
    // 530 thousandths is 0.53, compared as a quantity without going through a double. An item
    // absent from the model counts as not yet, so a reload in between does no harm.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const StockItem &item : list->model().items())
                    if (item.id == leafId)
                        return item.stockQuantity == StockQuantity::fromThousandths(530);
                return false;
            },
            kWaitMs))
            << "the purchase did not reach the list";
    list->setSearch(QString());

    // The tea's recipe: the product picked, one line of 0.018 kq of leaf, yield 1.
    tap(shownWidget(QStringLiteral("inventoryRecipes")));
    ASSERT_TRUE(waitShown(QStringLiteral("recipeListScreen")));
    // The helper below taps this button without checking for null, so it has to be visible first.
    ASSERT_TRUE(
            QTest::qWaitFor([] { return shownWidget(QStringLiteral("recipeListAdd")); }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(openProductPickerOffering(kTea));
    ASSERT_NO_FATAL_FAILURE(
            typeInto(QStringLiteral("recipeProductPicker_search"), QStringLiteral("armudu")));
    ASSERT_NO_FATAL_FAILURE(tapListRow(QStringLiteral("recipeProductPicker_list"), kTea));
    ASSERT_TRUE(waitShown(QStringLiteral("recipeEditorAddLine")));
    tap(shownWidget(QStringLiteral("recipeEditorAddLine")));
    ASSERT_TRUE(waitShown(QStringLiteral("recipeIngredientPicker")));
    ASSERT_NO_FATAL_FAILURE(
            typeInto(QStringLiteral("recipeIngredientPicker_search"), QStringLiteral("yarpa")));
    ASSERT_NO_FATAL_FAILURE(tapListRow(QStringLiteral("recipeIngredientPicker_list"), kLeaf));
    ASSERT_NO_FATAL_FAILURE(
            typeInto(QStringLiteral("recipeLineQuantity_0"), QStringLiteral("0.018")));
    // The yield is left at its default and only checked. With a yield of 1 the 0.018 is the amount
    // for one glass, so two teas take 0.036.
    ASSERT_EQ(shownWidget<QLineEdit>(QStringLiteral("recipeEditorYield"))->text(),
              QStringLiteral("1"));
    tap(shownWidget(QStringLiteral("recipeEditorSave")));
    // The lookup returns null once the editor is no longer shown, which ends the wait.
    ASSERT_TRUE(
            QTest::qWaitFor([] { return !shownWidget(QStringLiteral("recipeEditor")); }, kWaitMs))
            << "the editor did not close after its save";
    // Opens the recipe again from the list and leaves it unchanged, which shows that the save
    // reached the list and that its row leads back to the editor.
    ASSERT_NO_FATAL_FAILURE(tapListRow(QStringLiteral("recipeListView"), kTea));
    ASSERT_TRUE(waitShown(QStringLiteral("recipeEditorBack")));
    tap(shownWidget(QStringLiteral("recipeEditorBack")));
    ASSERT_TRUE(
            QTest::qWaitFor([] { return !shownWidget(QStringLiteral("recipeEditor")); }, kWaitMs));
}

// The cashier's sale of two teas, paid in cash from the cart.
void cashierSellsTwoTeas(TerminalServices &services, int &bellBefore)
{
    // Needs the cashier signed in. bellBefore receives the bell's count just before payment, for
    // the caller to compare with.
    TerminalServices::current().router().go(QStringLiteral("/pos"));
    PosScreen *pos = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The screen is found by its type among all widgets of the application; the
                // visibility test passes over an instance that exists but is not on show.
                for (QWidget *w : QApplication::allWidgets())
                    if (auto *screen = qobject_cast<PosScreen *>(w); screen && screen->isVisible())
                        pos = screen;
                return pos != nullptr;
            },
            kWaitMs));
    CatalogColumn &catalog = *pos->catalog();
    ASSERT_TRUE(waitShown(QStringLiteral("orderTypeTakeaway")));
    tap(shownWidget(QStringLiteral("orderTypeTakeaway")));
    // The chip is named after the category's id and may not exist until the categories have
    // loaded, so its presence is awaited before the tap.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return catalog.categorySelector()->findChild<QWidget *>("chip-cat_drinks"); },
            kWaitMs));
    tap(catalog.categorySelector()->findChild<QWidget *>("chip-cat_drinks"));
    CartNotifier &cart = pos->cart();
    ASSERT_NO_FATAL_FAILURE(demorun::tapProduct(catalog, kTea));
    ASSERT_NO_FATAL_FAILURE(demorun::tapProduct(catalog, kTea));
    // Both taps must merge into one line with quantity 2, as the server is later expected to hold
    // a single sale of 0.036 for this order.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return cart.state().items.size() == 1 && cart.state().items.first().quantity == 2;
            },
            kWaitMs))
            << "the two teas are not one line of two";

    // The warning can only ring a bell that is listening.
    ASSERT_TRUE(QTest::qWaitFor([&] { return services.posSocket().isConnected(); }, kWaitMs))
            << "the socket did not connect";
    // Counted after the socket is up and before payment; a count taken later could already include
    // the warning.
    auto *bell = shownWidget<NotificationBell>(QStringLiteral("topBarBell"));
    ASSERT_NE(bell, nullptr);
    bellBefore = bell->count();
    // The leaf must not be listed beforehand, otherwise the wait for the warning after the sale
    // would succeed without any warning.
    ASSERT_FALSE(warned(kLeaf));

    tap(pos->cartPanel()->findChild<QWidget *>(QStringLiteral("cartPay")));
    ASSERT_TRUE(waitShown(QStringLiteral("paymentMethod_CASH")));
    tap(shownWidget(QStringLiteral("paymentMethod_CASH")));
    tap(shownWidget(QStringLiteral("paymentComplete")));
    AppDatabase &db = TerminalServices::current().database();
    // Reads the local database, not the screen: exactly one order, already paid. A second order on
    // this terminal would fail the wait too.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<OrderEntity> orders = waitOrThrow(db.orders().select(Query{}));
                return orders.size() == 1 && orders.first().status() == QLatin1String("PAID");
            },
            kWaitMs))
            << "the teas were not paid";
    // The server learns of the sale through this push. The warning and the order's server id, both
    // needed by the caller, come after it.
    ASSERT_NO_FATAL_FAILURE(demorun::pushEverything(services.sync()));
}

// Plays both people on one terminal in one process. Most assertions are fatal because each step
// builds on the screen or data left by the one before.
TEST(RecipesSession, ManagerGivesTheTeaARecipeAndTheCashierSellsTwo)
{
    // In an ordinary run of the whole program the variable is absent and the test skips itself,
    // leaving the process's services untouched.
    if (!qEnvironmentVariableIsSet(kRecipeSession))
        GTEST_SKIP() << "runs only inside the terminal run started by RecipesE2E";

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    // Declared before the signed-in sessions built from its assembly, so it is destroyed after
    // them.
    std::unique_ptr<demorun::DemoTerminal> terminal;
    ASSERT_NO_FATAL_FAILURE(demorun::openDemoTerminal(services, terminal));
    // What main keeps while someone is signed in: the socket the warning comes by.
    SignedInSessions signedIn(terminal->assembly.session(), terminal->assembly.signedInChannels());
    LowStockNotifier &warnings = services.lowStock();

    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kManagerPin, QStringLiteral("MANAGER")));
    // Fills the local store from the server first; the product picker offers the tea only from
    // there.
    waitOrThrow(services.sync().syncNow());
    QString leafId;
    ASSERT_NO_FATAL_FAILURE(managerSetsUpTheTea(leafId));
    // Reloaded so that the check below sees the state after the purchase: the leaf began at 0,
    // under its minimum of 0.5, and now stands at 0.53.
    waitOrThrow(warnings.refreshFromServer());
    ASSERT_FALSE(warned(kLeaf)) << "0.53 is above the minimum";
    // Other items may be low already, so later checks ask for one more than this number and not
    // for a fixed count.
    const qsizetype lowBefore = warnings.state().items.size();
    ASSERT_NO_FATAL_FAILURE(signOut());

    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kCashierPin, QStringLiteral("CASHIER")));
    int bellBefore = 0;
    ASSERT_NO_FATAL_FAILURE(cashierSellsTwoTeas(services, bellBefore));
    // One tea would leave 0.512, still above 0.5; the second brings the leaf to 0.494 and so below
    // its minimum.
    ASSERT_TRUE(QTest::qWaitFor([] { return warned(kLeaf); }, kWaitMs))
            << "no low-stock warning reached the terminal";
    auto *bell = shownWidget<NotificationBell>(QStringLiteral("topBarBell"));
    ASSERT_NE(bell, nullptr);
    // The widget may follow the notifier a moment later, so its count is awaited. Exactly one more
    // is expected, so a warning counted twice fails.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bell->count() == bellBefore + 1; }, kWaitMs))
            << "the bell shows " << bell->count() << ", was " << bellBefore;
    const QList<OrderEntity> orders =
            waitOrThrow(TerminalServices::current().database().orders().select(Query{}));
    ASSERT_EQ(orders.size(), 1);
    // Asserted before the optional is read, as reading an empty one is undefined behaviour.
    ASSERT_TRUE(orders.first().serverId().has_value());
    const QString orderId = *orders.first().serverId();
    ASSERT_NO_FATAL_FAILURE(signOut());

    // The manager again: the launcher counts the leaf among the low items.
    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kManagerPin, QStringLiteral("MANAGER")));
    TerminalServices::current().router().go(QStringLiteral("/dashboard"));
    // Both conditions are needed: the leaf is listed, and it is the only addition since the first
    // visit.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return warned(kLeaf) && warnings.state().items.size() == lowBefore + 1; },
            kWaitMs))
            << "the manager's terminal does not list the leaf as low";
    // With three low items before the sale this gives "4" followed by the translated word for low.
    const QString lowMeta =
            QStringLiteral("%1 %2").arg(lowBefore + 1).arg(t(tr::dashboardInventoryMetaLow));
    ModuleCard *card = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Fetched afresh in each round, because the launcher may replace its cards when
                // the count changes. It can be null, hence the test before the text is read, also
                // in the failure message.
                card = inventoryCard();
                return card && card->module().meta == lowMeta;
            },
            kWaitMs))
            << "the launcher's inventory card shows "
            << (card ? card->module().meta.toStdString() : std::string("nothing"));

    // The low-stock screen asks for the 0.006 kq missing, shown to the hundredth.
    tap(card);
    ASSERT_TRUE(waitShown(QStringLiteral("inventoryListScreen")));
    ASSERT_TRUE(waitShown(QStringLiteral("inventoryLowChip")));
    tap(shownWidget(QStringLiteral("inventoryLowChip")));
    ASSERT_TRUE(waitShown(QStringLiteral("lowStockScreen")));
    auto *lows = shownWidget<LowStockScreen>(QStringLiteral("lowStockScreen"));
    QStringList leafTexts;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const StockItem &item : lows->rows())
                    if (item.id == leafId)
                        leafTexts = LowStockScreen::rowTexts(item);
                return !leafTexts.isEmpty();
            },
            kWaitMs))
            << "the leaf is not on the low-stock screen";
    // 0.5 − 0.494 = 0.006, which rounds to 0.01. value(3) gives an empty string when there are
    // fewer than four texts, so a shorter row fails the comparison and does not crash.
    EXPECT_EQ(leafTexts.value(3), QStringLiteral("⚠ 0.01 kq alın"));
    tap(shownWidget(QStringLiteral("lowStockBack")));
    ASSERT_TRUE(waitShown(QStringLiteral("inventoryListScreen")));

    // The history's sales: the leaf taken by 0.036, shown as − 0.04.
    tap(shownWidget(QStringLiteral("inventoryHistory")));
    ASSERT_TRUE(waitShown(QStringLiteral("movementHistoryScreen")));
    auto *history = shownWidget<MovementHistoryScreen>(QStringLiteral("movementHistoryScreen"));
    QPushButton *salesChip = history->chip(StockMovementType::sale);
    ASSERT_NE(salesChip, nullptr);
    EXPECT_EQ(salesChip->text(), QStringLiteral("Satış"));
    tap(salesChip);
    // Checked without waiting: the tap must set the filter at once, even if the rows arrive later.
    ASSERT_EQ(history->filter(), std::optional(StockMovementType::sale));
    QList<StockMovement> leafSales;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Emptied in each round, or the same sale would be gathered again and the count of
                // one below would fail.
                leafSales.clear();
                for (const StockMovement &movement : history->model().movements())
                    if (movement.productName == kLeaf)
                        leafSales << movement;
                return !leafSales.isEmpty();
            },
            kWaitMs))
            << "the sale is not in the history";
    // The filter must hold for the whole list, not only for the leaf's row. The list has at least
    // one row here, so the loop does check something.
    for (const StockMovement &movement : history->model().movements())
        EXPECT_EQ(movement.type, StockMovementType::sale);
    ASSERT_EQ(leafSales.size(), 1);
    // 0.036 rounds to 0.04. The expected text has a true minus sign and a space, not a hyphen.
    EXPECT_EQ(MovementHistoryScreen::tileTexts(leafSales.first()).quantity,
              QStringLiteral("− 0.04"));

    // Every entry pushed once more, as after lost answers: nothing is taken again.
    AppDatabase &db = TerminalServices::current().database();
    // Puts the entries already dealt with back to pending, so the next push sends them again under
    // their old contents.
    waitOrThrow(db.syncQueue().update(SyncQueueCompanion{.status = QStringLiteral("pending")},
                                      db.syncQueue().col("status").ne("pending")));
    // Guards against an empty repeat: with no entries in the queue the push would succeed without
    // sending anything.
    ASSERT_GT(demorun::pendingEntries(), 0);
    // The outcome is judged by the outer test: still one sale in the journal and 494 thousandths
    // in stock, though the order was created twice.
    ASSERT_NO_FATAL_FAILURE(demorun::pushEverything(services.sync()));

    // Written last, after every fatal check has passed, so the file's existence also tells that
    // the session reached its end.
    QFile result(qEnvironmentVariable(kRecipeResult));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    // No newline follows the second id, as the reader expects exactly two parts. The file is
    // flushed and closed when it goes out of scope.
    result.write((leafId + QLatin1Char('\n') + orderId).toUtf8());
}

} // namespace
