/*
 * Two tests share one executable. The outer one starts a demo back end, runs this same program as
 * a child process limited to the inner test, and then checks over the back end's HTTP interface
 * what that child left there; at the end it runs a second child. The role goes to a child through
 * environment variables; success comes back as exit code and output, the order id through a file.
 * Inside a child, real widgets are clicked and the local database is read to learn when a save has
 * landed. The first child has to finish before the server checks, and the second child runs after
 * them.
 */
#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/router/AppRouter.h"
#include "core/sync/PendingServerWrites.h"
#include "core/sync/SyncService.h"
#include "features/app/FeatureModules.h"
#include "features/app/FrameAssembly.h"
#include "features/app/VelmoraApp.h"
#include "features/modifiers/ModifiersScreen.h"
#include "features/module/FeatureRegistry.h"
#include "features/catalog/PicturePicker.h"
#include "features/pos/CatalogColumn.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CategoryCardGrid.h"
#include "features/pos/catalog/CategoryGridView.h"
#include "features/pos/catalog/ComboCatalogGrid.h"
#include "features/catalog/ComboChecklist.h"
#include "features/catalog/ComboEditScreen.h"
#include "features/catalog/ComboListModel.h"
#include "features/pos/catalog/ProductGrid.h"
#include "features/tables/TableSelectorDialog.h"
#include "uikit/AppDialog.h"

#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "EscPosDecoder.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velmora::pos;
using namespace velmora::uikit;

// The menu made and sold through the widgets. A manager adds a category on
// the selling screen's edit mode, a sauce for it on the modifiers screen, a
// kebab in it, and on the combos list a group and in it a combo of the kebab
// and the seeded tea at 10.00; the selling screen shows them at once and the
// demo back end holds the combo. A cashier then seats a table, adds the kebab
// with the sauce and the combo, sends (the kitchen ticket lists the combo's
// contents beneath it) and takes cash from the open orders board; the
// server's order holds the combo as its priced parts, each once. A second terminal has the combo
// after its pull.
//
// The terminal's services learn the server address once per process, so each
// terminal is a run of this program pointed at the back end this test started.
namespace {

// Holds "first" or "second" inside a child run. Unset means an ordinary run of the program, where
// the inner test skips itself because no back end was prepared for it.
const char *const kComboTerminalVariable = "VELMORA_COMBO_E2E_TERMINAL";
// Path of the file in which the first run leaves the server's order id. The second run gets the
// same path but returns before the code that writes it.
const char *const kComboResultVariable = "VELMORA_COMBO_E2E_RESULT";
// Upper limit in milliseconds for one wait. The polls return as soon as their condition holds, so
// the full 30 seconds are spent only when something does not happen.
constexpr int kComboWaitMs = 30000;
// The names typed in the first run are also the keys by which later steps find the records, in the
// local store, in the server's pull and on screen, by exact text. The ticket checks hold their own
// plain Latin spelling, so changing a name here means changing those too.
const QString kMenuCategory = QStringLiteral("Gündüz menyusu");
const QString kSauce = QStringLiteral("Sarımsaq sousu");
const QString kKebab = QStringLiteral("Toyuq kababı");
const QString kComboGroup = QStringLiteral("Nahar setləri");
const QString kComboName = QStringLiteral("Gündüz seti");
// Contains the combo's name, so it has to change together with kComboName. The server check tells
// a combo's part from a product sold alone by this exact note.
const QString kComboNote = QStringLiteral("[Kombo: Gündüz seti]");
const QString kTea = QStringLiteral("prd_tea");
const QString kTable = QStringLiteral("tbl_salon_1");

// Returns an empty text on success and otherwise the reason followed by the child's output.
// Callers compare the result with "" so that a failed comparison prints the child's whole log.
QByteArray runComboTerminal(const DemoBackendProcess &demo, const QString &role,
                            const QString &resultPath)
{
    // Declared before the process, so it is destroyed after it and the folder outlives the child
    // that uses it.
    const ChildTempFolder temp;
    QProcess terminal;
    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo.baseUrl());
    env.insert(QLatin1String(kComboTerminalVariable), role);
    env.insert(QLatin1String(kComboResultVariable), resultPath);
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    // The filter matches only the inner suite. The outer suite's name does not fit the pattern, so
    // a child cannot start children of its own.
    terminal.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=ComboTerminal.*")});
    if (!terminal.waitForStarted(10000))
        return "not started: " + terminal.errorString().toUtf8();
    // The limit covers the whole run, eight times a single wait, so an expired wait inside the
    // child is normally reported by the child itself. Past the limit the child is killed and
    // waited for again, so that the output read next includes what it wrote up to then.
    if (!terminal.waitForFinished(240000)) {
        terminal.kill();
        terminal.waitForFinished(5000);
        return "did not finish:\n" + terminal.readAll();
    }
    const QByteArray output = terminal.readAll();
    // Exit code 0 is not enough: a skipped test, or a filter that matches nothing, also exits with
    // 0. Asking for exactly one passed test and no skip rules out both.
    if (terminal.exitStatus() != QProcess::NormalExit || terminal.exitCode() != 0
        || !output.contains("[  PASSED  ] 1 test") || output.contains("[  SKIPPED ]"))
        return "failed:\n" + output;
    return {};
}

double numberOf(const QJsonValue &value)
{
    return value.toVariant().toDouble();
}

// The live records of a pulled list whose "name" is `name`.
QJsonArray liveNamed(const QJsonArray &records, const QString &name)
{
    // A record counts only when "deletedAt" is present and null. If the key is absent the value is
    // undefined, which isNull() does not accept, and the record is left out.
    QJsonArray named;
    for (const QJsonValue &record : records)
        if (record[QStringLiteral("name")].toString() == name
            && record[QStringLiteral("deletedAt")].isNull())
            named.append(record);
    return named;
}

TEST(ComboWidgetsE2E, AManagersMenuIsSoldWithItsComboAndReachesTheKitchenServerAndASecondTerminal)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resultPath = dir.filePath("order-id");
    // Everything requested below was made by this run, so a failure here ends the test before the
    // checks could report its consequences.
    ASSERT_EQ(runComboTerminal(demo, "first", resultPath).toStdString(), "");

    const QString token = demo.signIn(QStringLiteral("2222"));
    const QJsonObject pulled = demo.request("GET", QStringLiteral("/sync/pull"), {}, token)
                                       .body[QStringLiteral("data")]
                                       .toObject();
    const QJsonArray categories =
            liveNamed(pulled[QStringLiteral("categories")].toArray(), kMenuCategory);
    // Exactly one, so a category whose write reached the server twice fails here as well as one
    // that did not arrive.
    ASSERT_EQ(categories.size(), 1);
    const QString categoryId = categories.first()[QStringLiteral("id")].toString();
    const QJsonArray products = pulled[QStringLiteral("products")].toArray();
    const QJsonArray kebabs = liveNamed(products, kKebab);
    ASSERT_EQ(kebabs.size(), 1);
    const QJsonObject kebab = kebabs.first().toObject();
    const QString kebabId = kebab.value("id").toString();
    EXPECT_EQ(kebab.value("categoryId").toString(), categoryId);
    EXPECT_EQ(numberOf(kebab.value("price")), 9.5);

    // The server keeps combos among the products, told apart by "isCombo", so they are looked up
    // in the same list as the kebab.
    const QJsonArray combos = liveNamed(products, kComboName);
    ASSERT_EQ(combos.size(), 1);
    const QJsonObject combo = combos.first().toObject();
    EXPECT_TRUE(combo.value("isCombo").toBool());
    EXPECT_EQ(numberOf(combo.value("price")), 10.0);
    // Array equality depends on order: the kebab has to come before the tea, as the manager ticks
    // them in the editor.
    EXPECT_EQ(combo.value("comboComponents").toArray(),
              (QJsonArray{QJsonObject{{"productId", kebabId}, {"quantity", 1}},
                          QJsonObject{{"productId", kTea}, {"quantity", 1}}}));

    // The sauce is the new category's, priced as typed (the seeded menu has a
    // sauce of that name of its own).
    QString sauceId;
    const DemoBackendProcess::Reply modifiers =
            demo.request("GET", QStringLiteral("/menu/modifiers"), {}, token);
    ASSERT_EQ(modifiers.status, 200);
    for (const QJsonValue &value : modifiers.body[QStringLiteral("data")].toArray())
        if (value[QStringLiteral("categoryIds")].toArray().contains(categoryId)) {
            // Still empty at the first match, so this fails only if a second modifier belongs to
            // the category.
            EXPECT_TRUE(sauceId.isEmpty()) << "the category has two modifiers";
            sauceId = value[QStringLiteral("id")].toString();
            EXPECT_EQ(value[QStringLiteral("name")].toString(), kSauce);
            // Compared as text, so the two decimals are checked as well as the value.
            EXPECT_EQ(value[QStringLiteral("price")].toString(), QStringLiteral("1.00"));
        }
    // Has to stop the test: with an empty id, the count further down would also take in a modifier
    // that carries no id.
    ASSERT_FALSE(sauceId.isEmpty()) << "the server has no sauce";

    // The cashier's order: the kebab with the sauce, and the combo as its
    // parts, each once, each at its share of the combo's price (the catalog
    // prices 9.50 and 1.50 scaled down to 10.00 together); paid in cash, whole.
    QFile result(resultPath);
    // The terminal writes this file as its last step before logging out, after the order is paid
    // and pushed.
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the terminal's run named no order";
    const QString serverId = QString::fromUtf8(result.readAll()).trimmed();
    const DemoBackendProcess::Reply reply =
            demo.request("GET", QStringLiteral("/orders/") + serverId, {}, token);
    ASSERT_EQ(reply.status, 200);
    const QJsonObject order = reply.body[QStringLiteral("data")].toObject();
    // The whole order as text, added to the failure messages so that a wrong line can be seen
    // beside the others.
    const QString orderText = QString::fromUtf8(QJsonDocument(order).toJson());
    EXPECT_EQ(order.value("status").toString(), QStringLiteral("PAID"));
    EXPECT_EQ(order.value("orderType").toString(), QStringLiteral("DINE_IN"));
    EXPECT_EQ(order.value("tableId").toString(), kTable);

    // The loop sorts the lines by their note. The kebab's product id occurs both alone and as a
    // part of the combo, so the id could not tell the two apart.
    int plainKebabs = 0;
    int sauces = 0;
    QStringList comboParts;
    double comboTotal = 0.0;
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject line = value.toObject();
        if (line.value("notes").toString() == kComboNote) {
            comboParts << line.value("productId").toString();
            // Whole qəpik, the leftover one on the dearer part: 8.64 + 1.36.
            const double share = line.value("productId").toString() == kTea ? 1.36 : 8.64;
            // The parts cost 11.00 apart and 10.00 together. 9.50 x 10 / 11 is 8.636 and 1.50 x 10
            // / 11 is 1.363; cut to whole qəpik they are 8.63 and 1.36, together 9.99, and the
            // missing 0.01 makes the kebab 8.64.
            EXPECT_NEAR(numberOf(line.value("unitPrice")), share, 1e-9) << orderText.toStdString();
            EXPECT_EQ(numberOf(line.value("quantity")), 1.0);
            comboTotal += numberOf(line.value("totalAmount"));
            EXPECT_TRUE(line.value("modifiers").toArray().isEmpty()) << orderText.toStdString();
            // Leaves before the checks for a product sold alone; otherwise the combo's kebab would
            // be counted as a second plain one and its tea would fail the product check.
            continue;
        }
        // A line without the combo's note can only be the kebab. A tea sold alone, or a line for
        // the combo itself, fails here.
        EXPECT_EQ(line.value("productId").toString(), kebabId) << orderText.toStdString();
        ++plainKebabs;
        for (const QJsonValue &modifier : line.value("modifiers").toArray())
            sauces += modifier[QStringLiteral("id")].toString() == sauceId ? 1 : 0;
    }
    EXPECT_EQ(plainKebabs, 1) << orderText.toStdString();
    EXPECT_EQ(sauces, 1) << orderText.toStdString();
    // Both lists are sorted because the server's line order does not matter here. Comparing lists
    // rather than sets still catches a part that came twice.
    comboParts.sort();
    QStringList expectedParts{kebabId, kTea};
    expectedParts.sort();
    EXPECT_EQ(comboParts, expectedParts) << orderText.toStdString();
    EXPECT_NEAR(comboTotal, 10.0, 1e-9) << orderText.toStdString();
    // 9.50 for the kebab, 1.00 for its sauce and 10.00 for the combo.
    EXPECT_NEAR(numberOf(order.value("totalAmount")), 20.5, 0.005) << orderText.toStdString();
    const QJsonArray payments = order.value("payments").toArray();
    ASSERT_EQ(payments.size(), 1) << orderText.toStdString();
    EXPECT_EQ(payments.first()[QStringLiteral("method")].toString(), QStringLiteral("CASH"));
    EXPECT_NEAR(numberOf(order.value("paidAmount")), numberOf(order.value("totalAmount")), 0.005);

    // Runs against the same back end, which lives until the end of this test and so still holds
    // what the first terminal sent.
    ASSERT_EQ(runComboTerminal(demo, "second", resultPath).toStdString(), "");
}

// --- each terminal's part, run by the test above ------------------------------

using demorun::shownWidget;
using demorun::tapProduct;

// Checks for null itself, so callers can hand over the result of onScreen() directly. A failed
// ASSERT leaves only this function; a caller that has to stop as well needs
// ASSERT_NO_FATAL_FAILURE or a check of its own.
void press(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Waits for a visible widget with this object name and of type W, and gives null when the time
// runs out. Because it waits, it also serves as the pause between a click and the page or dialog
// that the click opens.
template<class W = QWidget>
W *onScreen(const QString &name)
{
    W *found = nullptr;
    (void)QTest::qWaitFor(
            [&] {
                // While a visible dialog is still fading, nothing counts as found, so a click is
                // not aimed at a widget that is appearing or about to go. This pass over the
                // widgets has to end before the search by name starts.
                for (QWidget *w : QApplication::allWidgets()) {
                    if (auto *d = qobject_cast<AppDialog *>(w)) {
                        auto *fade = d->findChild<QVariantAnimation *>();
                        if (d->isVisible() && fade && fade->state() == QAbstractAnimation::Running)
                            return false;
                    }
                }
                // A widget with the right name but another type is passed over and the search goes
                // on.
                for (QWidget *w : QApplication::allWidgets())
                    if (w->objectName() == name && w->isVisible())
                        if ((found = qobject_cast<W *>(w)))
                            return true;
                return false;
            },
            kComboWaitMs);
    return found;
}

// One read without waiting for the record to appear, for records known to be in the store already.
// Entity cannot be deduced from the arguments, so callers name it. QCoro::waitFor runs an event
// loop until the query is done.
template<class Entity, class Table>
std::optional<Entity> storedNamed(Table &table, const QString &name)
{
    return QCoro::waitFor(table.getSingleOrNull(table.col("name").eq(name)));
}

// Repeats the read until the record is there, since a save finishes some time after its button is
// clicked. Gives an empty optional when the time runs out.
template<class Entity, class Table>
std::optional<Entity> waitStored(Table &table, const QString &name)
{
    std::optional<Entity> found;
    (void)QTest::qWaitFor([&] { return (found = storedNamed<Entity>(table, name)).has_value(); },
                          kComboWaitMs);
    return found;
}

bool landsOn(const QString &location)
{
    return QTest::qWaitFor(
            [&] { return TerminalServices::current().router().location() == location; },
            kComboWaitMs);
}

// Taps the PIN on the login page's digit keys; nothing is pressed after the last digit. The role
// is checked too, so a session of someone else does not pass for the wanted one.
void signInWithPin(AuthService &auth, const QString &pin, const QString &role)
{
    for (QChar digit : pin)
        press(onScreen(QStringLiteral("digit") + digit));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return auth.state().isSignedIn() && auth.state().normalizedRole() == role; },
            kComboWaitMs))
            << role.toStdString() << " is not signed in";
}

// The catalog of the selling screen on show (the page may be made anew when
// the router comes back to it).
CatalogColumn &sellingCatalog()
{
    PosScreen *pos = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Cleared on each poll, so a page that was hidden or destroyed since the previous
                // one is not handed back.
                pos = nullptr;
                for (QWidget *w : QApplication::allWidgets())
                    if (auto *screen = qobject_cast<PosScreen *>(w); screen && screen->isVisible())
                        pos = screen;
                return pos != nullptr;
            },
            kComboWaitMs));
    return *pos->catalog();
}

// Whether the product list shows a card named `name`.
bool productShown(CatalogColumn &catalog, const QString &name)
{
    // The catalog swaps its view between the home cards, products and combos. The cast gives null
    // while another view is up, and the poll simply goes on.
    return QTest::qWaitFor(
            [&] {
                auto *grid = qobject_cast<ProductGrid *>(catalog.viewWidget());
                if (!grid || !grid->view()->isVisible())
                    return false;
                QAbstractItemModel *model = grid->view()->model();
                return !model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly)
                                .isEmpty();
            },
            kComboWaitMs);
}

// The home grid of the selling screen once it shows the card `card`.
CategoryGridView *homeGridWith(CatalogColumn &catalog, const QString &card)
{
    CategoryGridView *grid = nullptr;
    (void)QTest::qWaitFor(
            [&] {
                auto *home = qobject_cast<CategoryCardGrid *>(catalog.viewWidget());
                grid = home ? home->view() : nullptr;
                return grid && grid->isVisible() && !grid->cardRect(card).isEmpty();
            },
            kComboWaitMs);
    // The wait can run out with a grid on show that lacks the card, so the card is checked again.
    // The caller then gets null and can name the missing card.
    return grid && !grid->cardRect(card).isEmpty() ? grid : nullptr;
}

// Opens the home grid's card `card`.
void openCard(CatalogColumn &catalog, const QString &card)
{
    // Goes home first, because the catalog may still show the category or combo group opened
    // before.
    press(onScreen(QStringLiteral("toolbarHome")));
    CategoryGridView *grid = homeGridWith(catalog, card);
    ASSERT_NE(grid, nullptr) << card.toStdString() << " is not on the home grid";
    // The click goes to the viewport, at the centre of the card's rectangle. homeGridWith() has
    // already made sure that the rectangle is not empty.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cardRect(card).center());
}

// The combo grid's index of the combo named `name`, once it shows.
QModelIndex comboCard(CatalogColumn &catalog, const QString &name, ComboCatalogGrid **grid)
{
    // Stays invalid when no row has the name. The grid comes back through the last parameter
    // because the caller needs its view to click the card.
    QModelIndex found;
    (void)QTest::qWaitFor(
            [&] {
                *grid = qobject_cast<ComboCatalogGrid *>(catalog.viewWidget());
                if (!*grid || !(*grid)->view()->isVisible())
                    return false;
                ComboListModel *model = (*grid)->model();
                for (int row = 0; row < model->rowCount(); ++row)
                    if (model->row(row).combo.name() == name) {
                        found = model->index(row);
                        // A row can be in the model before the view has laid it out. Waiting for a
                        // rectangle gives callers a real point to click.
                        return !(*grid)->view()->visualRect(found).isEmpty();
                    }
                return false;
            },
            kComboWaitMs);
    return found;
}

// Needs the editor on show. A product missing from the checklist fails with its id before anything
// is clicked.
void tickProduct(ComboEditScreen &screen, const QString &productId)
{
    QListView *list = screen.productList();
    const QModelIndex row = screen.checklist()->index(screen.checklist()->rowOf(productId));
    ASSERT_TRUE(row.isValid()) << productId.toStdString();
    // Scrolled into view first, since visualRect() of a row further down would lie outside the
    // viewport and the click would miss it.
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
}

// The manager's half on the selling screen, the modifiers screen and the
// combos list; returns with the manager still signed in.
void managerMakesTheMenu(TerminalServices &services)
{
    // The order of the steps follows the ids: the sauce and the kebab need the category, and the
    // combo needs both its group and the kebab. After each of these saves the store is read back
    // for the id that the next step uses.
    AppRouter &router = TerminalServices::current().router();
    AppDatabase &db = services.database();

    press(onScreen(QStringLiteral("toolbarEditMode")));
    press(onScreen(QStringLiteral("toolbarAddNew")));
    press(onScreen(QStringLiteral("addChoiceCategory")));
    onScreen<QLineEdit>(QStringLiteral("categoryName"))->setText(kMenuCategory);
    press(onScreen(QStringLiteral("categoryEditSave")));
    const std::optional<CategoryEntity> category =
            waitStored<CategoryEntity>(db.categories(), kMenuCategory);
    ASSERT_TRUE(category) << "the new category is not in the store";

    // The sauce, on the modifiers screen as the settings hub opens it.
    router.push(QStringLiteral("/settings/modifiers"));
    ASSERT_TRUE(landsOn(QStringLiteral("/settings/modifiers")));
    ModifiersScreen *modifiers = nullptr;
    // Waits for loading to end, because the count taken next would otherwise start from a list
    // that is not filled yet.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                modifiers = shownWidget<ModifiersScreen>(QStringLiteral("modifiersScreen"));
                return modifiers && !modifiers->loading();
            },
            kComboWaitMs));
    // The save is recognised by the list growing by one. Looking for the name would not do, as the
    // seeded menu already has a sauce called the same.
    const qsizetype before = modifiers->records().size();
    press(onScreen(QStringLiteral("modifiersFab")));
    onScreen<QLineEdit>(QStringLiteral("modifierName"))->insert(kSauce);
    QTest::keyClicks(onScreen<QLineEdit>(QStringLiteral("modifierPrice")), QStringLiteral("1.00"));
    press(onScreen(QStringLiteral("modifierCategory_") + category->id()));
    press(onScreen(QStringLiteral("modifierSave")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return modifiers->records().size() == before + 1; },
                                kComboWaitMs));
    router.pop();
    // The next clicks are on the selling screen's toolbar, so the test waits until the router is
    // back there.
    ASSERT_TRUE(landsOn(QStringLiteral("/pos")));

    // The kebab in the new category, still in edit mode.
    press(onScreen(QStringLiteral("toolbarAddNew")));
    press(onScreen(QStringLiteral("addChoiceProduct")));
    onScreen<QLineEdit>(QStringLiteral("productName"))->setText(kKebab);
    // Typed with a decimal comma; the store has to hold it as 9.5, which is checked after the
    // save.
    onScreen<QLineEdit>(QStringLiteral("productPrice"))->setText(QStringLiteral("9,50"));
    auto *box = onScreen<QComboBox>(QStringLiteral("productCategoryBox"));
    ASSERT_NE(box, nullptr);
    const int categoryIndex = box->findText(kMenuCategory);
    ASSERT_GE(categoryIndex, 0);
    box->setCurrentIndex(categoryIndex);
    // QComboBox emits activated() only for a choice made by the user, not for setCurrentIndex().
    // It is emitted by hand so that whatever listens to that signal learns of the choice.
    emit box->activated(categoryIndex);
    press(onScreen(QStringLiteral("productEditSave")));
    const std::optional<ProductEntity> kebab = waitStored<ProductEntity>(db.products(), kKebab);
    ASSERT_TRUE(kebab) << "the new product is not in the store";
    EXPECT_EQ(kebab->price(), 9.5);
    EXPECT_EQ(kebab->categoryId(), category->id());
    // Leaves the edit mode entered at the start, before cards are opened for selling further down.
    press(onScreen(QStringLiteral("toolbarEditMode")));

    // A group and in it the combo, on the combos list.
    router.push(QStringLiteral("/catalog/combos"));
    // Needs no wait for the location: onScreen() polls until the list's button is there.
    press(onScreen(QStringLiteral("combosListNewCategory")));
    onScreen<QLineEdit>(QStringLiteral("comboCategoryName"))->setText(kComboGroup);
    press(onScreen(QStringLiteral("comboCategoryEditSave")));
    const std::optional<ComboCategoryEntity> group =
            waitStored<ComboCategoryEntity>(db.comboCategories(), kComboGroup);
    ASSERT_TRUE(group) << "the new group is not in the store";

    press(onScreen(QStringLiteral("combosListNewCombo")));
    auto *editor = onScreen<ComboEditScreen>(QStringLiteral("comboEdit"));
    ASSERT_NE(editor, nullptr);
    auto *groupBox = onScreen<QComboBox>(QStringLiteral("comboEditCategory"));
    ASSERT_NE(groupBox, nullptr);
    const int groupIndex = groupBox->findText(kComboGroup);
    ASSERT_GE(groupIndex, 0);
    groupBox->setCurrentIndex(groupIndex);
    // By hand for the same reason as in the product editor.
    emit groupBox->activated(groupIndex);
    onScreen<QLineEdit>(QStringLiteral("comboEditName"))->setText(kComboName);
    onScreen<QLineEdit>(QStringLiteral("comboEditPrice"))->setText(QStringLiteral("10,00"));
    // The order of these two ticks is the order of the components that the outer test expects on
    // the server.
    ASSERT_NO_FATAL_FAILURE(tickProduct(*editor, kebab->id()));
    ASSERT_NO_FATAL_FAILURE(tickProduct(*editor, kTea));
    press(onScreen(QStringLiteral("comboEditSave")));
    const std::optional<ComboEntity> made = waitStored<ComboEntity>(db.combos(), kComboName);
    ASSERT_TRUE(made) << "the combo is not in the store";
    EXPECT_EQ(made->price(), 10.0);
    EXPECT_EQ(made->categoryId(), group->id());
    router.pop();
    ASSERT_TRUE(landsOn(QStringLiteral("/pos")));

    // The selling screen shows all of it at once (the combo before any pull).
    CatalogColumn &catalog = sellingCatalog();
    // Categories and combo groups share the home grid and differ by the prefix of the card's id:
    // "card-" for a category, "combo-cat-" for a group.
    ASSERT_NO_FATAL_FAILURE(openCard(catalog, QStringLiteral("card-") + category->id()));
    EXPECT_TRUE(productShown(catalog, kKebab)) << "the new product does not show";
    ASSERT_NO_FATAL_FAILURE(openCard(catalog, QStringLiteral("combo-cat-") + group->id()));
    ComboCatalogGrid *grid = nullptr;
    ASSERT_TRUE(comboCard(catalog, kComboName, &grid).isValid()) << "the combo does not show";

    // Sent in the background: the waiting write is gone once the server took it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return services.sync().pendingWrites().isEmpty(); },
                                kComboWaitMs));
}

// `count` printed lines of the kitchen ticket from the first that is `line`,
// one text, so a failure shows them as they would be on paper.
std::string linesFrom(const QStringList &printed, const QString &line, qsizetype count)
{
    // Matches a whole printed line, not a part of one. Without a match the result is empty, so the
    // comparison fails, and a ticket that ends early gives fewer lines.
    const qsizetype at = printed.indexOf(line);
    return at < 0 ? std::string() : printed.mid(at, count).join('\n').toStdString();
}

// The cashier's half: the kebab with the sauce and the combo for a table,
// sent to the kitchen and paid in cash; writes the server's order id.
void cashierSellsTheCombo(TerminalServices &services, PosScreen &pos, FakeRawPrinter &kitchen)
{
    CatalogColumn &catalog = *pos.catalog();
    CartNotifier &cart = pos.cart();
    AppDatabase &db = services.database();
    // Read once without waiting, because the manager's half stored both in this same process.
    const std::optional<CategoryEntity> category =
            storedNamed<CategoryEntity>(db.categories(), kMenuCategory);
    const std::optional<ComboCategoryEntity> group =
            storedNamed<ComboCategoryEntity>(db.comboCategories(), kComboGroup);
    ASSERT_TRUE(category && group);

    ASSERT_NO_FATAL_FAILURE(openCard(catalog, QStringLiteral("card-") + category->id()));
    ASSERT_NO_FATAL_FAILURE(tapProduct(catalog, kKebab));
    auto *modal = onScreen(QStringLiteral("modifierChoiceDialog"));
    ASSERT_NE(modal, nullptr) << "the kebab offers no modifiers";
    QAbstractButton *sauce = nullptr;
    // The chips share one object name, so the sauce is told by its text. Asking whether the text
    // contains the name leaves room for more on the chip.
    for (auto *chip : modal->findChildren<QAbstractButton *>(QStringLiteral("modifierChip")))
        if (chip->text().contains(kSauce))
            sauce = chip;
    ASSERT_NE(sauce, nullptr) << "the picker does not offer the sauce";
    press(sauce);
    press(onScreen(QStringLiteral("modifierAdd")));
    // Waits until the kebab is in the cart before the catalog moves on to the combo group.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().items.size() == 1; }, kComboWaitMs));

    ASSERT_NO_FATAL_FAILURE(openCard(catalog, QStringLiteral("combo-cat-") + group->id()));
    ComboCatalogGrid *grid = nullptr;
    const QModelIndex combo = comboCard(catalog, kComboName, &grid);
    ASSERT_TRUE(combo.isValid()) << "the combo does not show";
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {},
                      grid->view()->visualRect(combo).center());
    // The combo is one cart item here, although the server's order later holds it as two lines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().items.size() == 2; }, kComboWaitMs));

    // The table, from the cart's strip.
    press(pos.cartPanel()->findChild<QWidget *>(QStringLiteral("stripTable")));
    QWidget *table = onScreen(QStringLiteral("table-") + kTable);
    ASSERT_NE(table, nullptr) << "the picker does not show the table";
    press(table);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().tableId == kTable; }, kComboWaitMs));

    // Looked up inside the cart panel rather than among all widgets, so only this page's own
    // button can match.
    press(pos.cartPanel()->findChild<QWidget *>(QStringLiteral("cartSend")));
    // Clearing the cart and printing the ticket are waited for together. A finished connection
    // means the ticket has arrived whole before its bytes are decoded.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return cart.state().isEmpty() && kitchen.finishedCount() >= 1; }, kComboWaitMs))
            << "no kitchen ticket arrived";
    QStringList printed;
    for (const QByteArray &connection : kitchen.connections())
        printed << printedLines(connection);
    const QString ticket = printed.join('\n');
    // The printed text is in plain Latin letters: "Toyuq kababı" becomes "Toyuq kababi". A
    // modifier stands under its product with a plus sign.
    EXPECT_EQ(linesFrom(printed, QStringLiteral("Toyuq kababi x1"), 2),
              "Toyuq kababi x1\n  + Sarimsaq sousu")
            << ticket.toStdString();
    // The combo's parts stand under it with a minus sign, in the order they were ticked, each with
    // its own quantity.
    EXPECT_EQ(linesFrom(printed, QStringLiteral("Gunduz seti x1"), 3),
              "Gunduz seti x1\n  - Toyuq kababi x1\n  - Cay (armudu stekan) x1")
            << ticket.toStdString();
    // linesFrom() sees only the first match, so a combo printed a second time has to be caught by
    // counting.
    EXPECT_EQ(printed.count(QStringLiteral("Gunduz seti x1")), 1) << ticket.toStdString();
    // Pushes the order while it is still unpaid; a second push follows the payment.
    ASSERT_NO_FATAL_FAILURE(demorun::pushEverything(services.sync()));

    // The stored order keeps the combo as one line at its price.
    const QList<OrderEntity> orders = waitOrThrow(db.orders().select(Query{}));
    ASSERT_EQ(orders.size(), 1);
    const QList<OrderItemEntity> lines = waitOrThrow(
            db.orderItems().select(Query{db.orderItems().col("order_id").eq(orders.first().id())}));
    // Two lines in the local store against three on the server, where the combo is split into
    // kebab and tea.
    ASSERT_EQ(lines.size(), 2);
    // Starts at a value that cannot be a price, so a missing combo line fails the check below.
    double comboPrice = -1.0;
    for (const OrderItemEntity &line : lines)
        if (line.productName() == kComboName)
            comboPrice = line.unitPrice();
    EXPECT_EQ(comboPrice, 10.0);

    // Paid from the open orders board: the table's card, its sheet, the detail.
    TerminalServices::current().router().push(QStringLiteral("/orders/open"));
    ASSERT_TRUE(landsOn(QStringLiteral("/orders/open")));
    // Each click opens the page or sheet that holds the next button, and onScreen() waits for it,
    // so no other pauses are needed between them.
    press(onScreen(QStringLiteral("tableCard-") + kTable));
    press(onScreen(QStringLiteral("sheetTakePayment")));
    press(onScreen(QStringLiteral("detailPay")));
    press(onScreen(QStringLiteral("paymentMethod_CASH")));
    press(onScreen(QStringLiteral("paymentComplete")));
    // Reads the order again on each poll, since the payment is written to the store after the last
    // click. The size is checked first because first() must not be called on an empty list.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<OrderEntity> now = waitOrThrow(db.orders().select(Query{}));
                return now.size() == 1 && now.first().status() == QLatin1String("PAID");
            },
            kComboWaitMs))
            << "the order was not paid";
    ASSERT_NO_FATAL_FAILURE(demorun::pushEverything(services.sync()));

    // Read again after the push: the rows fetched earlier do not hold the server's id that is
    // needed now.
    const QList<OrderEntity> after = waitOrThrow(db.orders().select(Query{}));
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.first().status(), QStringLiteral("PAID"));
    ASSERT_TRUE(after.first().serverId().has_value());
    // The file is flushed and closed when this object goes out of scope. The outer test opens it
    // only after this process has ended.
    QFile result(qEnvironmentVariable(kComboResultVariable));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(after.first().serverId()->toUtf8());
}

// Builds the whole application in this process and then splits by role: the second terminal only
// looks for the combo, while the first makes the menu as manager and sells it as cashier in the
// same window.
TEST(ComboTerminal, ManagerMakesTheMenuThenACashierSellsTheCombo)
{
    // The outer test treats a skip as a failure, so a child that started without its role cannot
    // pass unnoticed.
    if (!qEnvironmentVariableIsSet(kComboTerminalVariable))
        GTEST_SKIP() << "runs only inside the terminal runs started by ComboWidgetsE2E";
    const bool first = qEnvironmentVariable(kComboTerminalVariable) == QLatin1String("first");

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    // Signing in goes in steps: first the brand, then the owner's email account, and further down
    // the PIN of the person at the till.
    ASSERT_TRUE(QCoro::waitFor(auth.checkBrand(QStringLiteral("velmora-demo"))));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithEmail(QStringLiteral("owner@velmora-demo.test"),
                                                   QStringLiteral("demo1234"))));
    // Local objects are destroyed in reverse order, so the assembly, picker and features declared
    // here outlive the window that is built on top of them.
    FrameAssembly assembly(services.frameServices());
    FileDialogPicker pictures;
    FeatureRegistry features;
    features.install(featureModules(assembly.frame(), services.featureServices(), pictures,
                                    assembly.pictures()));
    FakeRawPrinter kitchen, receipts;
    ASSERT_NO_FATAL_FAILURE(demorun::printTo(kitchen, receipts));
    AppRouter &router = TerminalServices::current().router();
    // Set before the window is built, so the login page with its PIN keys is what it shows first.
    router.go(QStringLiteral("/login"));
    VelmoraApp root(router, services.designScale(), services.settings(), assembly.frame());
    // A fixed size gives the page the same layout space on each run, and the clicks depend on
    // where cards and rows lie.
    root.resize(1366, 768);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    ASSERT_NO_FATAL_FAILURE(signInWithPin(auth, QStringLiteral("2222"), QStringLiteral("MANAGER")));
    AppDatabase &db = services.database();
    // Fills the local store from the server before the selling screen opens. The seeded tea has to
    // be there for the manager to tick it, and on the second terminal this is where the combo
    // comes from.
    waitOrThrow(services.sync().syncNow());

    router.go(QStringLiteral("/pos"));
    ASSERT_TRUE(landsOn(QStringLiteral("/pos")));
    PosScreen *pos = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (pos = root.findChild<PosScreen *>()) && pos->isVisible(); },
            kComboWaitMs));

    // Ends with its own logout and return, so the second terminal adds nothing to the menu or the
    // orders.
    if (!first) {
        // This terminal has the combo after its pull, in the default group
        // (groups stay on the terminal that made them), and sells it there.
        const std::optional<ComboEntity> arrived = waitStored<ComboEntity>(db.combos(), kComboName);
        ASSERT_TRUE(arrived) << "the second terminal does not have the combo";
        EXPECT_EQ(arrived->price(), 10.0);
        EXPECT_EQ(arrived->categoryId(), QStringLiteral("tnt_demo_0001-default-combo"));
        ASSERT_NO_FATAL_FAILURE(
                openCard(*pos->catalog(),
                         QStringLiteral("combo-cat-") + arrived->categoryId().value_or(QString())));
        ComboCatalogGrid *grid = nullptr;
        EXPECT_TRUE(comboCard(*pos->catalog(), kComboName, &grid).isValid())
                << "the combo does not show on the second terminal";
        QCoro::waitFor(auth.logout(false));
        return;
    }

    ASSERT_NO_FATAL_FAILURE(managerMakesTheMenu(services));
    // The till learns the sauce at its next pull; the combo group stays.
    waitOrThrow(services.sync().pullMasterData());
    // Read again after the pull, because the pull may rewrite the record. The server's copy does
    // not carry this terminal's group, so the link to it has to survive here.
    const std::optional<ComboEntity> pulled = storedNamed<ComboEntity>(db.combos(), kComboName);
    const std::optional<ComboCategoryEntity> group =
            storedNamed<ComboCategoryEntity>(db.comboCategories(), kComboGroup);
    ASSERT_TRUE(pulled && group);
    EXPECT_EQ(pulled->categoryId(), group->id()) << "the pull moved the combo out of its group";

    // The manager's session ends before the login page is opened for the cashier, so the wait for
    // the new role starts from a signed-out state.
    QCoro::waitFor(auth.logout(false));
    router.go(QStringLiteral("/login"));
    ASSERT_NO_FATAL_FAILURE(signInWithPin(auth, QStringLiteral("3333"), QStringLiteral("CASHIER")));
    router.go(QStringLiteral("/pos"));
    ASSERT_TRUE(landsOn(QStringLiteral("/pos")));
    // The selling page may have been made anew after the sign-in, so the pointer is looked up
    // again instead of reusing the one from the manager's session.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (pos = root.findChild<PosScreen *>()) && pos->isVisible(); },
            kComboWaitMs));
    ASSERT_NO_FATAL_FAILURE(cashierSellsTheCombo(services, *pos, kitchen));
    QCoro::waitFor(auth.logout(false));
}

} // namespace
