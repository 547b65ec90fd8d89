// The recipe list and editor on the real widgets: the editor's cost per piece,
// what it refuses to send, a conflict and a long failure; the list's names and
// its product picker; saves and deletes against the demo back end.
#include "DemoBackendProcess.h"
#include "fixtures/PullDrag.h"
#include "fixtures/ShownTexts.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/RecipeService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "features/inventory/RecipeListScreen.h"
#include "features/inventory/RecipePickers.h"
#include "platform/i18n/keys/recipe.h"
#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"
#include "uikit/PullToReload.h"
#include "uikit/TopToast.h"
#include "fixtures/ProgramServices.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// The stock of 3 units is the same for all items made here, since the tests vary just the id,
// name, unit and cost. The cost is for one unit of the item: sugar at 0.05 means 0.05 ₼ for one q.
StockItem recipeStockItem(const QString &id, const QString &name, const QString &unit, double cost)
{
    StockItem item;
    item.id = id;
    item.name = name;
    item.unit = unit;
    item.cost = cost;
    item.stockQuantity = StockQuantity::units(3);
    return item;
}

RecipeIngredient recipeLine(const QString &id, qint64 thousandths, const QString &unit)
{
    return RecipeIngredient{id, StockQuantity::fromThousandths(thousandths), unit};
}

// The list is taken by value, so the coroutine frame owns its copy and does not depend on the
// caller's list staying alive.
QCoro::Task<Result<QList<StockItem>>> recipeStockAnswer(QList<StockItem> items)
{
    co_return items;
}

// Without a gate the answer is ready as soon as the call returns; with one the load stays pending
// until the timer fires, which lets a test look at the screen in the middle of a reload. The gate
// is a plain pointer, so the timer must outlive the wait.
QCoro::Task<Result<QList<Recipe>>> recipeListAnswer(QList<Recipe> recipes, QTimer *gate = nullptr)
{
    // The coroutine waits for the next timeout, so the gate has to be started after the load has
    // begun. A timeout emitted earlier would be missed and the load would stay pending.
    if (gate)
        co_await qCoro(gate, &QTimer::timeout);
    co_return recipes;
}

class RecipeScreensTest : public TempHomeTest
{
protected:
    // Builds from the bottom up: back end, token, client, service, database, feed, window. A fatal
    // failure here skips the test body, but TearDown still runs, so it has to cope with pointers
    // that were not yet set.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        // Must come before the first use of programSecureStorage() below, so that the token is
        // written to the store the client is then built on.
        useInMemorySecureStore();
        token = demo.signIn(QStringLiteral("2222"));
        waitOrThrow(programSecureStorage().write(SecureStoreKeys::kAccessToken, token));
        api = std::make_unique<ApiClient>(demo.baseUrl(), programSecureStorage());
        recipes = std::make_unique<RecipeService>(*api, [] { return true; });
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("velmora.sqlite")));
        // These three are the whole menu that the list's picker can offer. prd_ayran is left out
        // on purpose of the table and appears in the stock alone, so tests that count offered
        // products expect 3.
        waitOrThrow(db->transaction([this](Session &s) {
            db->products().insert(s, ProductsCompanion::insert("prd_kebab", "t1", "Lülə kabab", 9));
            db->products().insert(s, ProductsCompanion::insert("prd_tea", "t1", "Çay", 1));
            db->products().insert(s, ProductsCompanion::insert("prd_plov", "t1", "Şah plov", 12));
        }));
        products = std::make_unique<ProductsFeed>(*db);
        // The feed follows the database asynchronously. Waiting here means a test starts with the
        // menu loaded; the one that needs an empty menu deletes the rows itself and waits for the
        // feed again.
        ASSERT_TRUE(QTest::qWaitFor([this] { return products->state().hasData(); }, 5000));
        // Order matters: one test changes the sugar through stock[0], and the ingredient picker is
        // expected to show the names in this order. The ayran carries a product id, so it can be
        // both the product being edited and a stock item.
        stock = {recipeStockItem("stk_sugar", "Şəkər", "q", 0.05),
                 recipeStockItem("stk_milk", "Süd", "ml", 0.01),
                 recipeStockItem("prd_ayran", "Ayran", "ədəd", 0.6)};
        window.resize(1366, 768);
        window.show();
    }
    void TearDown() override
    {
        // Dialogs a test left open go first: an editor is built over the recipe service, and its
        // stock loader reads this fixture, so it must not outlive the resets below.
        for (AppDialog *dialog : window.findChildren<AppDialog *>())
            delete dialog;
        // The list was built over *products and so is deleted before the feed. Deleting a child
        // widget also takes it out of the window, so the window's own destructor does not delete
        // it again.
        delete list;
        // From here the reverse of the build order: the feed before the database it reads, the
        // service before the client it calls.
        products.reset();
        db.reset();
        recipes.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // The stock loader reads the field at the moment it is called, so a test that wants other
    // stock must set it before opening the editor. Keys are numbered from 1, which makes the first
    // one predictable as recipe-key-1.
    RecipeEditorSources editorSources()
    {
        return RecipeEditorSources{
                .recipes = *recipes,
                .listStock = [this] { return recipeStockAnswer(stock); },
                .newIdempotencyKey = [this] { return QStringLiteral("recipe-key-%1").arg(++keys); },
        };
    }

    // Opens an editor and waits until its save button is visible. The product name is Çay whatever
    // id is passed. The editor is looked up as the first one under the window, so an earlier one
    // must be gone before this is called, or the old one may be returned.
    RecipeEditorScreen *openEditor(const QString &productId, std::optional<Recipe> recipe = {})
    {
        // Forgets the answer of an earlier editor, so that a later wait for closedWith is met by
        // this one alone.
        closedWith.reset();
        RecipeEditorScreen::open(&window, editorSources(), productId, QStringLiteral("Çay"),
                                 std::move(recipe), [this](bool changed) { closedWith = changed; });
        RecipeEditorScreen *editor = window.findChild<RecipeEditorScreen *>();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. Callers get null after the failure is recorded and check for it
        // themselves.
        EXPECT_TRUE(editor);
        if (editor)
            EXPECT_TRUE(QTest::qWaitFor(
                    [editor] {
                        return editor->findChild<QPushButton *>(QStringLiteral("recipeEditorSave"))
                                ->isVisible();
                    },
                    5000));
        return editor;
    }

    // Each load, the first and any reload, answers with the same recipes, since the loader keeps
    // its own copy. Returns once the holder has data; the view may still need a moment to show it,
    // so tests wait for that separately.
    void openList(QList<Recipe> held)
    {
        heldRecipes = std::make_shared<RecipesHolder>([held] { return recipeListAnswer(held); });
        heldRecipes->reload();
        openListOver(heldRecipes);
        ASSERT_TRUE(QTest::qWaitFor([this] { return heldRecipes->state().hasData(); }, 5000));
    }

    // The lambda holds its own share of the holder, so the holder lives at least as long as the
    // sources the list was given. Tests that need their own loader or want to count loads come in
    // here and call reload() themselves.
    void openListOver(std::shared_ptr<RecipesHolder> holder)
    {
        list = new RecipeListScreen(RecipeListSources{.editor = editorSources(),
                                                      .recipes = [holder] { return holder; },
                                                      .products = *products,
                                                      .back = [] {}},
                                    &window);
        // No layout places the list in the window, so it is sized by hand. It also needs its own
        // show(), because a child added to a window already on screen stays hidden.
        list->resize(window.size());
        list->show();
    }

    // Waits for a picker to appear and returns null after a recorded failure. Any picker found
    // counts, so a test that opens a second one first waits until the previous one is gone, or
    // deletes it.
    RecipePickerDialog *picker()
    {
        RecipePickerDialog *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    found = window.findChild<RecipePickerDialog *>();
                    return found != nullptr;
                },
                5000));
        return found;
    }

    static QString text(QWidget *root, const QString &name)
    {
        auto *label = root->findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<none: %1>").arg(name);
    }

    // Joins all texts the toast shows, one to a line, which is why tests look for their message
    // with contains() and not by equality. With no toast on screen the result is empty.
    static QString toastText()
    {
        QWidget *toast = TopToast::current();
        return toast ? shownTexts(toast).join(QLatin1Char('\n')) : QString();
    }

    // Asks the back end directly with the test's own token, going around RecipeService, so the
    // checks see what was stored and not what the client believes.
    QJsonArray serverRecipes()
    {
        return demo.request("GET", "/inventory/recipes", {}, token)
                .body.toObject()
                .value("data")
                .toArray();
    }

    // Declared first and so destroyed last of these fields: the back end is still running while
    // the window and the other fields go away.
    DemoBackendProcess demo;
    // Holds the database file. TearDown resets the database before this folder is removed.
    QTemporaryDir dir;
    QString token;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RecipeService> recipes;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<ProductsFeed> products;
    QList<StockItem> stock;
    std::shared_ptr<RecipesHolder> heldRecipes;
    // Owned by the window as its child and deleted early by TearDown. Stays null in tests that
    // open just the editor, which delete accepts.
    RecipeListScreen *list = nullptr;
    QWidget window;
    // How many idempotency keys have been handed out so far.
    int keys = 0;
    // Empty while the editor is open; true once it closed after a save or a delete, false when it
    // was left by the back arrow. Empty after a refused save therefore means that the editor
    // stayed open.
    std::optional<bool> closedWith;
};

TEST_F(RecipeScreensTest, CostPerPieceFollowsTheLinesAndTheYield)
{
    // 18 q of sugar at 0.05 make 0.90 and 40 ml of milk at 0.01 make 0.40, so the lines come to
    // 1.30. No yield is given, and the field is expected to show the default of 1.
    Recipe coffee{.id = QStringLiteral("rcp_1"),
                  .productId = QStringLiteral("prd_tea"),
                  .ingredients = {recipeLine("stk_sugar", 18000, "q"),
                                  recipeLine("stk_milk", 40000, "ml")}};
    RecipeEditorScreen *editor = openEditor(QStringLiteral("prd_tea"), coffee);
    ASSERT_TRUE(editor);
    auto *yield = editor->findChild<QLineEdit *>(QStringLiteral("recipeEditorYield"));
    EXPECT_EQ(yield->text(), QStringLiteral("1"));
    EXPECT_EQ(text(editor, "recipeLineDetail_0"), QStringLiteral("q × 0.05 ₼ = 0.90 ₼"));
    EXPECT_EQ(text(editor, "recipeLineDetail_1"), QStringLiteral("ml × 0.01 ₼ = 0.40 ₼"));
    // The total of 1.30 is divided by the yield: 1.30 / 10 = 0.13 and 1.30 / 2.5 = 0.52, with a
    // comma accepted as the decimal sign. An empty field, zero and a lone point count as a yield
    // of 1, so there is no division by zero.
    const struct
    {
        QString yield;
        QString perPiece;
    } cases[] = {{"1", "1.30 ₼"}, {"10", "0.13 ₼"},  {"", "1.30 ₼"},
                 {"0", "1.30 ₼"}, {"2,5", "0.52 ₼"}, {".", "1.30 ₼"}};
    for (const auto &c : cases) {
        yield->setText(c.yield);
        EXPECT_EQ(text(editor, "recipeEditorMaya"), c.perPiece) << c.yield.toStdString();
        // The lines' amounts do not depend on the yield.
        EXPECT_EQ(text(editor, "recipeLineDetail_0"), QStringLiteral("q × 0.05 ₼ = 0.90 ₼"));
    }
    // Typing a quantity moves its line and the total with it.
    editor->findChild<QLineEdit *>(QStringLiteral("recipeLineQuantity_1"))->setText("4");
    // The loop left "." in the field. With a yield of 1 the cost per piece equals the new sum of
    // the lines: 0.90 + 4 × 0.01 = 0.94.
    yield->setText("1");
    EXPECT_EQ(text(editor, "recipeLineDetail_1"), QStringLiteral("ml × 0.01 ₼ = 0.04 ₼"));
    EXPECT_EQ(text(editor, "recipeEditorMaya"), QStringLiteral("0.94 ₼"));
}

TEST_F(RecipeScreensTest, ANewRecipeStartsEmptyAndNeverOffersTheProductItself)
{
    // prd_ayran is also in the stock, which is what lets the pickers below show that a product is
    // not offered as its own ingredient.
    RecipeEditorScreen *editor = openEditor(QStringLiteral("prd_ayran"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->findChild<QLineEdit *>(QStringLiteral("recipeEditorYield"))->text(), "1");
    EXPECT_TRUE(editor->findChild<QLabel *>(QStringLiteral("recipeEditorNoLines")));
    EXPECT_EQ(text(editor, "recipeEditorMaya"), QStringLiteral("0.00 ₼"));
    // With no stored recipe there is nothing to delete, so the button is not created at all, not
    // merely hidden.
    EXPECT_FALSE(editor->findChild<QToolButton *>(QStringLiteral("recipeEditorDelete")));

    editor->pickIngredient();
    RecipePickerDialog *sheet = picker();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->shownTitles(), (QStringList{"Şəkər", "Süd"}));
    sheet->setSearch(QStringLiteral("sü"));
    EXPECT_EQ(sheet->shownTitles(), QStringList{"Süd"});
    sheet->pickShown(0);
    // The pick reaches the rows by way of the event loop, so the test waits for the row and does
    // not read it straight after the call.
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->rows().size() == 1; }, 5000));
    EXPECT_EQ(editor->rows().at(0).stockId, QStringLiteral("stk_milk"));

    // With the milk in a line only the sugar is left; changing the milk's
    // line offers the milk again.
    ASSERT_TRUE(
            QTest::qWaitFor([this] { return !window.findChild<RecipePickerDialog *>(); }, 5000));
    editor->pickIngredient();
    sheet = picker();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->shownTitles(), QStringList{"Şəkər"});
    sheet->pickShown(0);
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->rows().size() == 2; }, 5000));
    ASSERT_TRUE(
            QTest::qWaitFor([this] { return !window.findChild<RecipePickerDialog *>(); }, 5000));
    editor->pickIngredient();
    sheet = picker();
    ASSERT_TRUE(sheet);
    // Sugar and milk are both in lines and the ayran is the product itself, so nothing is left of
    // the three items and the picker shows its note instead.
    EXPECT_TRUE(sheet->shownTitles().isEmpty());
    EXPECT_EQ(sheet->note(), t(tr::recipeNoTrackedStock));
}

TEST_F(RecipeScreensTest, RefusesToSendWhatTheServerWouldReadWrongly)
{
    // The milk line is sound and comes first; the sugar line behind it carries a unit that differs
    // from the stock's q. One recipe thus serves both the quantity cases and the unit case.
    Recipe stale{.id = QStringLiteral("rcp_x"),
                 .productId = QStringLiteral("prd_tea"),
                 .ingredients = {recipeLine("stk_milk", 40000, "ml"),
                                 recipeLine("stk_sugar", 18000, "kq")}};
    // In the three bad quantity cases the sugar's unit is wrong as well, yet the message is about
    // the quantity: the first line's fault is reported ahead of the second line's. Once the first
    // line reads 40, the unit message appears, with the line number counted from 1, hence "2".
    const struct
    {
        std::optional<Recipe> recipe;
        QString quantity; // typed into the first line, when it has one
        QString toast;
    } cases[] = {
            {std::nullopt, {}, t(tr::recipeIngredientRequired)},
            {stale, "0", t(tr::recipeQuantityRequired)},
            {stale, ".", t(tr::recipeQuantityRequired)},
            {stale, "", t(tr::recipeQuantityRequired)},
            // The sugar was stored in kq and is kept in q now.
            {stale, "40", t(tr::recipeUnitChanged).arg("2", "Şəkər", "kq", "q")},
    };
    for (const auto &c : cases) {
        RecipeEditorScreen *editor = openEditor(QStringLiteral("prd_tea"), c.recipe);
        ASSERT_TRUE(editor);
        if (c.recipe)
            editor->findChild<QLineEdit *>(QStringLiteral("recipeLineQuantity_0"))
                    ->setText(c.quantity);
        editor->save();
        EXPECT_TRUE(toastText().contains(c.toast)) << toastText().toStdString();
        // A save that sends something disables the button while it runs, as the conflict test
        // shows. Still enabled straight after save() means that no request was started.
        EXPECT_TRUE(
                editor->findChild<QPushButton *>(QStringLiteral("recipeEditorSave"))->isEnabled());
        // Removes the editor at once, so that openEditor() in the next turn cannot find this one.
        delete window.findChild<AppDialog *>();
    }
    // One check after the loop covers all five cases, since nothing here deletes recipes between
    // them.
    EXPECT_TRUE(serverRecipes().isEmpty());
}

TEST_F(RecipeScreensTest, AStaleUnitIsSavedOnceTheItemIsPickedAgain)
{
    // Stores the recipe by a raw request, without the editor. No unit is sent; the one read back
    // below, kq, comes from the server.
    ASSERT_EQ(demo.request("POST", "/inventory/recipes",
                           QJsonObject{{"productId", "prd_tea"},
                                       {"yieldQuantity", 1.0},
                                       {"ingredients",
                                        QJsonArray{QJsonObject{{"productId", "stk_sugar"},
                                                               {"quantity", 0.018}}}}},
                           token)
                      .status,
              201);
    Recipe held = waitOrThrow(recipes->listAll()).value().at(0);
    ASSERT_EQ(held.ingredients.at(0).unit, QStringLiteral("kq"));
    // The line as stored before the sugar went from q to kq.
    held.ingredients[0].unit = QStringLiteral("q");
    // The reverse of the stored line: the stock now says kq while the held recipe says q. This
    // matches the unit the server uses, so the second save can go through.
    stock[0].unit = QStringLiteral("kq");
    RecipeEditorScreen *editor = openEditor(QStringLiteral("prd_tea"), held);
    ASSERT_TRUE(editor);
    editor->save();
    EXPECT_TRUE(toastText().contains(t(tr::recipeUnitChanged).arg("1", "Şəkər", "q", "kq")))
            << toastText().toStdString();
    EXPECT_FALSE(closedWith.has_value());

    editor->pickIngredient(0);
    RecipePickerDialog *sheet = picker();
    ASSERT_TRUE(sheet);
    sheet->setSearch(QStringLiteral("şək"));
    sheet->pickShown(0);
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->rows().at(0).unit == "kq"; }, 5000));
    // Picking the item again replaces the unit and leaves the typed quantity alone: 0.018 is not
    // converted from q to kq.
    EXPECT_EQ(editor->rows().at(0).quantity, QStringLiteral("0.018"));
    editor->save();
    ASSERT_TRUE(QTest::qWaitFor([this] { return closedWith.has_value(); }, 10000));
    EXPECT_TRUE(*closedWith);
    const QJsonObject line = serverRecipes().at(0)["ingredients"][0].toObject();
    EXPECT_EQ(line["unit"].toString(), "kq");
    EXPECT_EQ(line["quantity"].toDouble(), 0.018);
}

TEST_F(RecipeScreensTest, ASecondRecipeForAProductShowsTheConflict)
{
    ASSERT_EQ(demo.request("POST", "/inventory/recipes",
                           QJsonObject{{"productId", "prd_tea"},
                                       {"yieldQuantity", 1.0},
                                       {"ingredients",
                                        QJsonArray{QJsonObject{{"productId", "stk_milk"},
                                                               {"quantity", 0.05}}}}},
                           token)
                      .status,
              201);
    // The milk is given in litr here, the unit the server keeps it in, so the save is not stopped
    // by a unit mismatch before it can meet the conflict.
    stock = {recipeStockItem("stk_milk", "Süd", "litr", 0.01)};
    RecipeEditorScreen *editor = openEditor(QStringLiteral("prd_tea"));
    ASSERT_TRUE(editor);
    editor->pickIngredient();
    RecipePickerDialog *sheet = picker();
    ASSERT_TRUE(sheet);
    sheet->pickShown(0);
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->rows().size() == 1; }, 5000));
    editor->findChild<QLineEdit *>(QStringLiteral("recipeLineQuantity_0"))->setText("0,2");
    editor->save();
    // Read before the event loop runs again, so the request is still under way. The button coming
    // back on is then the sign that the answer has arrived.
    EXPECT_FALSE(editor->findChild<QPushButton *>(QStringLiteral("recipeEditorSave"))->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor(
            [editor] {
                return editor->findChild<QPushButton *>(QStringLiteral("recipeEditorSave"))
                        ->isEnabled();
            },
            10000));
    // Two texts, one inside the other: the conflict wording takes the place of the server's raw
    // message within the general "save failed" text.
    EXPECT_TRUE(toastText().contains(t(tr::recipeSaveFailed).arg(t(tr::recipeConflict))))
            << toastText().toStdString();
    EXPECT_FALSE(closedWith.has_value());
    EXPECT_EQ(serverRecipes().size(), 1);
}

// A create whose answer was lost is saved again under the editor's key: the
// server answers with the recipe first made, not with the conflict.
TEST_F(RecipeScreensTest, ASaveRepeatedAfterALostAnswerGivesTheFirstRecipe)
{
    stock = {recipeStockItem("stk_milk", "Süd", "litr", 0.01)};
    RecipeEditorScreen *editor = openEditor(QStringLiteral("prd_tea"));
    ASSERT_TRUE(editor);
    // The editor takes its key when it opens, not when it saves. Repeated saves from one editor
    // therefore share a key, and the request below can use recipe-key-1 before the editor has
    // saved anything.
    ASSERT_EQ(keys, 1);
    // What the editor's first save made at the server before its answer was lost.
    ASSERT_TRUE(waitOrThrow(recipes->create(QStringLiteral("prd_tea"), StockQuantity::units(1),
                                            std::nullopt, {recipeLine("stk_milk", 50, "litr")},
                                            QStringLiteral("recipe-key-1")))
                        .ok());
    editor->pickIngredient();
    RecipePickerDialog *sheet = picker();
    ASSERT_TRUE(sheet);
    sheet->pickShown(0);
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->rows().size() == 1; }, 5000));
    // Makes the editor's recipe the same as the one already created: 50 thousandths of milk are
    // 0.05, and the yield is left at 1.
    editor->findChild<QLineEdit *>(QStringLiteral("recipeLineQuantity_0"))->setText("0.05");
    editor->save();
    ASSERT_TRUE(QTest::qWaitFor([this] { return closedWith.has_value(); }, 10000))
            << toastText().toStdString();
    EXPECT_TRUE(*closedWith);
    EXPECT_EQ(serverRecipes().size(), 1);
}

// A conflict is recognised by status 409 or by the unique constraint wording, even under status
// 400. Other messages are shown as they are up to 120 characters; a longer one is cut to 120 and
// gets "...", so 200 characters become 123.
TEST_F(RecipeScreensTest, FriendlyTextDecidesOnWhatTheServerSaid)
{
    const QString longText = QString(200, QLatin1Char('x'));
    const struct
    {
        Failure failure;
        QString shown;
    } cases[] = {
            {{FailureKind::refused, "Conflict", 409}, t(tr::recipeConflict)},
            {{FailureKind::refused, "Unique constraint failed on the fields", 400},
             t(tr::recipeConflict)},
            // A translated text that happens to hold the number is no conflict.
            {{FailureKind::refused, "Sətir 409 oxunmadı", 400}, "Sətir 409 oxunmadı"},
            {{FailureKind::unreachable, "Serverə qoşulmaq olmadı", std::nullopt},
             "Serverə qoşulmaq olmadı"},
            {{FailureKind::refused, QString(120, QLatin1Char('y')), 400},
             QString(120, QLatin1Char('y'))},
            {{FailureKind::refused, longText, 400}, QString(120, QLatin1Char('x')) + "..."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecipeEditorScreen::friendly(c.failure), c.shown)
                << c.failure.message.toStdString();
}

TEST_F(RecipeScreensTest, SavesAndDeletesCloseWithTrueAndTheBackArrowWithNothing)
{
    stock = {recipeStockItem("stk_milk", "Süd", "litr", 0.01)};
    RecipeEditorScreen *editor = openEditor(QStringLiteral("prd_tea"));
    ASSERT_TRUE(editor);
    editor->pickIngredient();
    RecipePickerDialog *sheet = picker();
    ASSERT_TRUE(sheet);
    sheet->pickShown(0);
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->rows().size() == 1; }, 5000));
    editor->findChild<QLineEdit *>(QStringLiteral("recipeLineQuantity_0"))->setText("0,05");
    // An emptied yield is not refused: it is saved as 1, the same value the cost per piece falls
    // back to.
    editor->findChild<QLineEdit *>(QStringLiteral("recipeEditorYield"))->clear();
    editor->save();
    ASSERT_TRUE(QTest::qWaitFor([this] { return closedWith.has_value(); }, 10000));
    EXPECT_TRUE(*closedWith);
    QJsonArray held = serverRecipes();
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held.at(0)["yieldQuantity"].toDouble(), 1.0);
    EXPECT_EQ(held.at(0)["ingredients"][0]["quantity"].toDouble(), 0.05);
    EXPECT_EQ(held.at(0)["ingredients"][0]["unit"].toString(), "litr");

    // Read back through the service to get the recipe with the id the server gave it, so the next
    // editors open on a stored recipe that can be deleted.
    const Recipe made = waitOrThrow(recipes->listAll()).value().at(0);
    // The answer arrives before the dialog is gone from the window. Without this wait openEditor()
    // could find the old editor.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.findChild<AppDialog *>(); }, 5000));
    editor = openEditor(QStringLiteral("prd_tea"), made);
    ASSERT_TRUE(editor);
    editor->findChild<QToolButton *>(QStringLiteral("recipeEditorBack"))->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return closedWith.has_value(); }, 5000));
    EXPECT_FALSE(*closedWith);

    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.findChild<AppDialog *>(); }, 5000));
    editor = openEditor(QStringLiteral("prd_tea"), made);
    ASSERT_TRUE(editor);
    // The same editor is asked twice. "No" must come first: it leaves both the recipe and the
    // editor in place for the second question, while "Yes" deletes the recipe and closes the
    // editor.
    for (const char *answer : {"recipeDeleteNo", "recipeDeleteYes"}) {
        editor->confirmDelete();
        QPushButton *button = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    button = window.findChild<QPushButton *>(QLatin1String(answer));
                    return button && button->isVisible();
                },
                5000));
        EXPECT_EQ(text(&window, "recipeDeleteText"),
                  t(tr::recipeDeleteQuestion).arg(QStringLiteral("Çay")));
        button->click();
        if (QLatin1String(answer) == QLatin1String("recipeDeleteNo")) {
            // The first question has to be gone before confirmDelete() is called again, so that
            // the second turn does not work on the old dialog.
            ASSERT_TRUE(QTest::qWaitFor(
                    [this] { return !window.findChild<QWidget *>("recipeDeleteConfirm"); }, 5000));
            EXPECT_EQ(serverRecipes().size(), 1);
        }
    }
    // openEditor() cleared the false left by the back arrow, so a value here can come from the
    // delete alone.
    ASSERT_TRUE(QTest::qWaitFor([this] { return closedWith.has_value(); }, 10000));
    EXPECT_TRUE(*closedWith);
    EXPECT_TRUE(serverRecipes().isEmpty());
}

// The list, pulled down, loads the recipes again; the pull's ring goes once
// the load has ended.
TEST_F(RecipeScreensTest, PullingTheListDownLoadsTheRecipesAgain)
{
    const Recipe tea{.id = "rcp_tea",
                     .productId = "prd_tea",
                     .ingredients = {recipeLine("stk_milk", 50, "ml")}};
    // Counted in the loader itself: one load from the reload() below and one from the pull, hence
    // the 2 expected later.
    int loads = 0;
    heldRecipes = std::make_shared<RecipesHolder>([&loads, tea] {
        ++loads;
        return recipeListAnswer({tea});
    });
    heldRecipes->reload();
    openListOver(heldRecipes);
    auto *view = list->findChild<QListView *>(QStringLiteral("recipeListView"));
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return view->isVisible() && !heldRecipes->isLoading(); }, 5000));
    // Pulls to three times the threshold, well past the point where letting go starts a load. The
    // count is checked straight afterwards, so the loader must have been called by the time the
    // pull returns.
    ASSERT_TRUE(pullDown(view, 3 * PullToReload::kThreshold));
    EXPECT_EQ(loads, 2);
    auto *pull = view->findChild<PullToReload *>();
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return !heldRecipes->isLoading() && !pull->isRunning(); }, 5000));
    EXPECT_EQ(view->model()->rowCount(), 1);
}

TEST_F(RecipeScreensTest, TheListNamesItsProductsAndOffersOnlyThoseWithoutARecipe)
{
    const Recipe tea{.id = "rcp_tea",
                     .productId = "prd_tea",
                     .ingredients = {recipeLine("stk_milk", 50, "ml")}};
    // prd_gone is not in the products table, as if the product had been removed. Its recipe still
    // gets a row, under the text for an unknown product and with its two ingredients counted.
    const Recipe gone{
            .id = "rcp_gone",
            .productId = "prd_gone",
            .ingredients = {recipeLine("stk_milk", 50, "ml"), recipeLine("stk_sugar", 18, "q")}};
    openList({tea, gone});
    auto *view = list->findChild<QListView *>(QStringLiteral("recipeListView"));
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }, 5000));
    ASSERT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), "Çay");
    EXPECT_EQ(view->model()->index(1, 0).data().toString(), t(tr::recipeUnknownProduct));
    EXPECT_EQ(view->model()->index(1, 0).data(IconRowsModel::kSubtitleRole).toString(),
              t(tr::recipeIngredientCount).arg(2));

    list->findChild<QPushButton *>(QStringLiteral("recipeListAdd"))->click();
    RecipePickerDialog *sheet = picker();
    ASSERT_TRUE(sheet);
    // By name, the menu's order; the tea has a recipe.
    EXPECT_EQ(sheet->shownTitles(), (QStringList{"Lülə kabab", "Şah plov"}));
    // The search ignores case in both directions: "PLOV" finds "plov", and the small "ş" below
    // finds the capital in "Şah plov".
    sheet->setSearch(QStringLiteral("PLOV"));
    EXPECT_EQ(sheet->shownTitles(), QStringList{"Şah plov"});
    // Blanks are part of the search: no name holds " lülə".
    sheet->setSearch(QStringLiteral(" lülə"));
    EXPECT_TRUE(sheet->shownTitles().isEmpty());
    EXPECT_EQ(sheet->note(), t(tr::recipeNotFound));
    sheet->setSearch(QStringLiteral("ş"));
    ASSERT_EQ(sheet->shownTitles(), QStringList{"Şah plov"});
    sheet->pickShown(0);
    RecipeEditorScreen *editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                editor = window.findChild<RecipeEditorScreen *>();
                return editor != nullptr;
            },
            5000));
    // The editor opens with the name of the picked product, which shows that the index passed to
    // pickShown() counts within the filtered list and not the full one.
    EXPECT_EQ(text(editor, "recipeEditorProduct"), "Şah plov");
    delete window.findChild<AppDialog *>();
}

TEST_F(RecipeScreensTest, WithEveryProductTakenTheListSaysSoAndOpensNothing)
{
    // The first load answers at once, a reload when the gate opens.
    QTimer gate;
    gate.setSingleShot(true);
    int loads = 0;
    // One recipe for each of the three products in the table, so none is left to offer.
    const QList<Recipe> all{Recipe{.id = "a", .productId = "prd_tea"},
                            Recipe{.id = "b", .productId = "prd_kebab"},
                            Recipe{.id = "c", .productId = "prd_plov"}};
    // loads++ compares the old count: the first call sees 0 and gets no gate, later calls see 1 or
    // more and wait for it.
    heldRecipes = std::make_shared<RecipesHolder>(
            [all, &gate, &loads] { return recipeListAnswer(all, loads++ == 0 ? nullptr : &gate); });
    heldRecipes->reload();
    openListOver(heldRecipes);
    ASSERT_TRUE(QTest::qWaitFor(
            [this] { return list->findChild<QListView *>("recipeListView")->isVisible(); }, 5000));
    list->addRecipe();
    EXPECT_TRUE(toastText().contains(t(tr::recipeAllHaveRecipes)));
    EXPECT_FALSE(window.findChild<RecipePickerDialog *>());

    // While the list reloads, its old rows on screen, every product is
    // offered: the server still refuses a second recipe.
    list->findChild<QToolButton *>(QStringLiteral("recipeListRefresh"))->click();
    // Holds until gate.start() below, because nothing else ends the reload. The checks that follow
    // need not race against it.
    ASSERT_TRUE(heldRecipes->isLoading());
    EXPECT_TRUE(list->findChild<QListView *>("recipeListView")->isVisible());
    list->addRecipe();
    RecipePickerDialog *sheet = picker();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->shownTitles().size(), 3);
    delete window.findChild<AppDialog *>();
    // Fires on the next pass of the event loop and lets the reload finish. The wait after it
    // matters too: the gate is a local, and a load still waiting on it must not be left behind
    // when the test ends.
    gate.start(0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !heldRecipes->isLoading(); }, 5000));
}

// A new terminal's menu comes with the first sync after sign-in: a tap before
// it arrives must not say that every product already has a recipe.
TEST_F(RecipeScreensTest, BeforeTheMenuArrivesThePickerOpensEmptyInsteadOfSayingAllAreTaken)
{
    waitOrThrow(db->transaction([this](Session &s) { db->products().deleteAll(s); }));
    // The feed hears of the deletion later than the database does. Opening the list sooner could
    // still show the three products from SetUp.
    ASSERT_TRUE(QTest::qWaitFor([this] { return products->state().value.isEmpty(); }, 5000));
    openList({});
    auto *empty = list->findChild<QWidget *>(QStringLiteral("recipeListEmpty"));
    ASSERT_TRUE(QTest::qWaitFor([empty] { return empty->isVisible(); }, 5000));
    list->addRecipe();
    RecipePickerDialog *sheet = picker();
    ASSERT_TRUE(sheet);
    // With no products at all, "none without a recipe" would be true in the literal sense. The
    // list has to tell an empty menu from one where all are taken, so it opens the picker with its
    // "not found" note.
    EXPECT_TRUE(sheet->shownTitles().isEmpty());
    EXPECT_EQ(sheet->note(), t(tr::recipeNotFound));
    EXPECT_FALSE(toastText().contains(t(tr::recipeAllHaveRecipes)));
    delete window.findChild<AppDialog *>();
}

TEST_F(RecipeScreensTest, AnEmptyListOffersTheFirstRecipe)
{
    openList({});
    auto *empty = list->findChild<QWidget *>(QStringLiteral("recipeListEmpty"));
    ASSERT_TRUE(QTest::qWaitFor([empty] { return empty->isVisible(); }, 5000));
    // Both buttons lead to the same picker, and with no recipes held it offers all three products.
    // The picker is deleted at the end of each turn so that the next picker() call finds a new
    // one.
    for (const char *button : {"recipeListFirst", "recipeListAdd"}) {
        list->findChild<QPushButton *>(QLatin1String(button))->click();
        RecipePickerDialog *sheet = picker();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->shownTitles().size(), 3);
        delete window.findChild<AppDialog *>();
    }
}

} // namespace
