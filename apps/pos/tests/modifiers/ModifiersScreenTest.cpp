// The modifiers screen and its dialog, on the real widgets: against the demo
// back end (a manager's modifier made, changed and deleted, and the tills'
// pull then linking the category's products to it; the dialog's checks; a
// cashier the server refuses, whose save opens the dialog again) and against
// a fake server whose answers arrive out of order.
#include "FakeBackend.h"
#include "fixtures/DemoSync.h"
#include "fixtures/DialogOnScreen.h"

#include "platform/api/ApiClient.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/database/AppDatabase.h"
#include "platform/storage/AppSecureStorage.h"
#include "core/catalog/ModifiersService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "features/modifiers/ModifierDialog.h"
#include "features/modifiers/ModifiersScreen.h"
#include "platform/i18n/keys/cat.h"
#include "uikit/DataLabel.h"
#include "uikit/ToggleSwitch.h"
#include "fixtures/ProgramServices.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Searches the whole tree under root for widgets of type W with this object name and returns the
// first that isn't hidden relative to its window. A plain findChild could return a hidden widget
// of the same name. The result is null when none qualifies.
template<class W>
W *shownChild(QWidget *root, const QString &name)
{
    for (W *w : root->findChildren<W *>(name))
        if (w->isVisibleTo(root->window()))
            return w;
    return nullptr;
}

// Waits for the dialog instead of expecting it at once, so callers can use it right after the
// click that opens it. Null means none came up in time.
ModifierDialog *openModifierDialog()
{
    AppDialog *dialog = dialogOnScreen(5000, QStringLiteral("modifierDialog"));
    // The cast is unchecked: the object name given to dialogOnScreen is what vouches for the
    // content's type, so that name must stay reserved for ModifierDialog.
    return dialog ? static_cast<ModifierDialog *>(dialog->content()) : nullptr;
}

// Polls until no visible AppDialog holds content named "modifierDialog", and gives false if one is
// still there after 5 seconds. Dialogs with other content, such as the delete question, don't
// count.
bool noModifierDialog()
{
    return QTest::qWaitFor(
            [] {
                for (QWidget *w : QApplication::allWidgets())
                    if (auto *d = qobject_cast<AppDialog *>(w); d && d->isVisible() && d->content()
                        && d->content()->objectName() == QLatin1String("modifierDialog"))
                        return false;
                return true;
            },
            5000);
}

// Ticks the product named `name` in the dialog's list (searching for it first).
void tickProduct(ModifierDialog *dialog, const QString &name)
{
    // The rows are read right after setText, with no turn of the event loop between, so this
    // relies on the search narrowing the model synchronously.
    auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("modifierSearch"));
    search->setText(name);
    auto *list = dialog->findChild<QListView *>(QStringLiteral("modifierProducts"));
    QAbstractItemModel *model = list->model();
    // The search matches parts of names ("çay" finds both "Çay (armudu stəkan)" and "Yaşıl çay"),
    // so the full name is compared before ticking. The row is set to Checked, not toggled, so one
    // already ticked stays ticked. A name that isn't listed ticks nothing.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == name)
            model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
}

// Runs the real screen against a demo back end of its own: GoogleTest builds a new fixture for
// each test, so a modifier made in one test isn't seen by the next. A test calls start() first, as
// the pointers below are empty until then.
class ModifiersScreenDemo : public ::testing::Test
{
protected:
    // The PIN decides who is signed in and so what the server allows: the tests use "2222" for a
    // manager and "3333" for a cashier. The steps build on each other: sign in, pull the menu into
    // the local database, open the feeds on it, then build the screen from them.
    void start(const QString &pin)
    {
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        terminal = std::make_unique<DemoSync>(demo.baseUrl(), demo.signIn(pin),
                                              dir.filePath("velmora.sqlite"));
        // The local menu the dialog offers comes from the pull.
        waitOrThrow(terminal->service->pullMasterData());
        service = std::make_unique<ModifiersService>(terminal->api, [] { return true; });
        categories = std::make_unique<CategoriesFeed>(terminal->db);
        products = std::make_unique<ProductsFeed>(terminal->db);
        // The dialog's product list is fed from here. Without this wait a dialog could open before
        // the products are read, and tickProduct would find no row.
        ASSERT_TRUE(QTest::qWaitFor([this] { return products->state().hasData(); }, 5000));
        screen = std::make_unique<ModifiersScreen>(
                ModifiersSources{.service = *service,
                                 .choices = {.categories = *categories, .products = *products},
                                 .newIdempotencyKey = [] { return newUuid(); },
                                 .back = {}});
        screen->resize(1366, 768);
        screen->show();
        // The screen starts its first load by itself. The ids are noted only once it has ended, so
        // that seededIds holds what the server had before the test changed anything. A refused
        // load ends the wait too, which the cashier's test needs.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->loading(); }, 10000));
        for (const ModifierRecord &record : screen->records())
            seededIds << record.id;
    }
    // Takes things down in the reverse order of start(): the screen before the service and feeds
    // it was given, and those before the terminal that owns their database and API client.
    void TearDown() override
    {
        screen.reset();
        (void)noModifierDialog();
        products.reset();
        categories.reset();
        service.reset();
        terminal.reset();
    }

    // The record of that name the test made (the seed has one of the same
    // name): the one no list before it held.
    std::optional<ModifierRecord> recordNamed(const QString &name) const
    {
        // Returns a copy, so a caller may keep it while later loads replace the list.
        for (const ModifierRecord &record : screen->records())
            if (record.name == name && !seededIds.contains(record.id))
                return record;
        return std::nullopt;
    }

    // The names of the modifiers the store holds with a product.
    QString storedModifiersOf(const QString &productId)
    {
        AppDatabase &db = terminal->db;
        // An unknown product and one without modifiers both give an empty string. The stored JSON
        // text comes back unparsed, so callers look for a name inside it.
        const std::optional<ProductEntity> product =
                waitOrThrow(db.products().getSingleOrNull(db.products().col("id").eq(productId)));
        return product ? product->modifiersJson().value_or(QString()) : QString();
    }

    DemoBackendProcess demo;
    // Holds the local database file; declared before the terminal so that the directory outlives
    // it.
    QTemporaryDir dir;
    std::unique_ptr<DemoSync> terminal;
    std::unique_ptr<ModifiersService> service;
    std::unique_ptr<CategoriesFeed> categories;
    std::unique_ptr<ProductsFeed> products;
    std::unique_ptr<ModifiersScreen> screen;
    // The ids listed when start() ended; recordNamed() passes over them.
    QStringList seededIds;
};

TEST_F(ModifiersScreenDemo, AManagersModifierIsMadeChangedAndDeletedAndReachesTheTillsPull)
{
    start(QStringLiteral("2222"));
    // The seeded modifiers, upper case first.
    ASSERT_FALSE(screen->records().isEmpty());
    EXPECT_EQ(screen->records().first().name, QStringLiteral("Acı"));
    EXPECT_TRUE(screen->errorText().isEmpty());

    shownChild<QPushButton>(screen.get(), QStringLiteral("modifiersFab"))->click();
    ModifierDialog *dialog = openModifierDialog();
    ASSERT_NE(dialog, nullptr);
    // The screen's own word for cancelling, not the app-wide "Ləğv et".
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("modifierCancel"))->text(),
              QStringLiteral("İmtina"));
    dialog->findChild<QLineEdit *>(QStringLiteral("modifierName"))
            ->setText(QStringLiteral("Sarımsaq sousu"));
    // Letters are not taken by the price field.
    QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("modifierPrice")),
                     QStringLiteral("1a,00"));
    // The "a" is dropped and the comma stays as typed. The field isn't rewritten to a point; the
    // price is read as 1.0 only on saving.
    EXPECT_EQ(dialog->input().price, QStringLiteral("1,00"));
    auto *chip = dialog->findChild<QPushButton *>(QStringLiteral("modifierCategory_cat_salads"));
    ASSERT_NE(chip, nullptr);
    chip->click();
    dialog->findChild<QPushButton *>(QStringLiteral("modifierSave"))->click();
    ASSERT_TRUE(noModifierDialog());
    // A closed dialog doesn't prove the save worked, since it closes before the answer and opens
    // again on a refusal. The new record in the list is the proof.
    ASSERT_TRUE(
            QTest::qWaitFor([this] { return recordNamed("Sarımsaq sousu").has_value(); }, 10000));
    EXPECT_EQ(recordNamed("Sarımsaq sousu")->price, 1.0);
    const ModifierRecord made = *recordNamed("Sarımsaq sousu");
    EXPECT_EQ(made.categoryIds, QStringList{"cat_salads"});
    auto *row = screen->findChild<QWidget *>(QStringLiteral("modifierRow_") + made.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<DataLabel *>(QStringLiteral("modifierRowPrice"))->text(),
              QStringLiteral("+1.00 ₼"));
    // One category and no product: the subtitle has just the category part, with no separator and
    // no product count.
    EXPECT_EQ(row->findChild<DataLabel *>(QStringLiteral("modifierRowSubtitle"))->text(),
              QStringLiteral("1") + t(tr::catModifiersCategoriesSuffix));

    // The tills learn it at their next pull: every product of the category has it.
    EXPECT_FALSE(storedModifiersOf("prd_greek_salad").contains("Sarımsaq sousu"));
    // The check before this pull shows that the local store didn't have the modifier yet, so its
    // presence afterwards comes from the pull.
    waitOrThrow(terminal->service->pullMasterData());
    EXPECT_TRUE(storedModifiersOf("prd_greek_salad").contains("Sarımsaq sousu"));

    // Changed: off, and moved to one product; the dialog shows what is stored.
    shownChild<QToolButton>(screen.get(), QStringLiteral("modifierEdit_") + made.id)->click();
    // The first dialog has closed, so the pointer must be fetched again before use.
    dialog = openModifierDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->input().price, QStringLiteral("1.00"));
    // The chip is already on for the stored link, so this click takes the category off; the saved
    // record is expected to have no categories.
    dialog->findChild<QPushButton *>(QStringLiteral("modifierCategory_cat_salads"))->click();
    tickProduct(dialog, QStringLiteral("Çay (armudu stəkan)"));
    dialog->findChild<ToggleSwitch *>(QStringLiteral("modifierActive"))->click();
    EXPECT_EQ(dialog->findChild<DataLabel *>(QStringLiteral("modifierChosenCount"))->text(),
              QStringLiteral("1") + t(tr::catModifiersSelectedSuffix));
    dialog->findChild<QPushButton *>(QStringLiteral("modifierSave"))->click();
    ASSERT_TRUE(noModifierDialog());
    // The name is in the list already from the create, so waiting for it alone would succeed at
    // once. Being switched off is what marks the changed record.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return recordNamed("Sarımsaq sousu") && !recordNamed("Sarımsaq sousu")->isActive;
            },
            10000));
    // The links sent replace the stored ones: the tea is in and the salads category is gone, not
    // merged with it.
    EXPECT_EQ(recordNamed("Sarımsaq sousu")->productIds, QStringList{"prd_tea"});
    EXPECT_TRUE(recordNamed("Sarımsaq sousu")->categoryIds.isEmpty());

    // Deleted after the question.
    shownChild<QToolButton>(screen.get(), QStringLiteral("modifierDelete_") + made.id)->click();
    AppDialog *question = dialogOnScreen(5000, QStringLiteral("modifierDeleteConfirm"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->findChild<QPushButton *>(QStringLiteral("modifierDeleteNo"))->text(),
              QStringLiteral("İmtina"));
    question->findChild<QPushButton *>(QStringLiteral("modifierDeleteYes"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recordNamed("Sarımsaq sousu"); }, 10000));
    EXPECT_TRUE(screen->errorText().isEmpty());
}

// Save keeps the dialog open with the first reason it cannot be sent; the
// server is asked only for what passes.
TEST_F(ModifiersScreenDemo, TheDialogSaysWhyItCannotSaveAndStaysOpen)
{
    start(QStringLiteral("2222"));
    // Compared with the count after a fresh load at the end, to show that none of the cases
    // created a modifier.
    const qsizetype before = screen->records().size();
    struct Case
    {
        const char *what;
        QString name;
        QString price;
        // Ticks one product, so that the missing link can't be the reason reported in the cases
        // about name or price.
        bool linked;
        QString error;
    };
    // A name of blanks counts as empty. In the last case the empty price brings no error of its
    // own; the reason shown is the missing link.
    const QList<Case> cases{
            {"no name", "   ", "1", true, t(tr::catModifiersNameEmpty)},
            {"two separators", "Buzlu", "1,2.5", true, t(tr::catModifiersPriceInvalid)},
            {"three decimals", "Buzlu", "0.125", true, t(tr::catModifiersPriceInvalid)},
            {"past the largest price", "Buzlu", "1000000", true, t(tr::catModifiersPriceInvalid)},
            {"linked to nothing", "Buzlu", "", false, t(tr::catModifiersNoTarget)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        screen->openEditor(std::nullopt);
        ModifierDialog *dialog = openModifierDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>(QStringLiteral("modifierName"))->setText(c.name);
        dialog->findChild<QLineEdit *>(QStringLiteral("modifierPrice"))->setText(c.price);
        if (c.linked)
            tickProduct(dialog, QStringLiteral("Çay (armudu stəkan)"));
        dialog->findChild<QPushButton *>(QStringLiteral("modifierSave"))->click();
        auto *error = dialog->findChild<DataLabel *>(QStringLiteral("modifierDialogError"));
        EXPECT_TRUE(error->isVisibleTo(dialog));
        EXPECT_EQ(error->text(), c.error);
        // The same pointer means the dialog stayed open, rather than closing and coming back as a
        // new one.
        EXPECT_EQ(openModifierDialog(), dialog);
        // Closed before the next case, whose openModifierDialog() could otherwise find this dialog
        // instead of its own.
        dialog->findChild<QPushButton *>(QStringLiteral("modifierCancel"))->click();
        ASSERT_TRUE(noModifierDialog());
    }
    // Asks the server again, so the count compares what it holds and not a list left over from
    // start().
    screen->reload();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->loading(); }, 10000));
    EXPECT_EQ(screen->records().size(), before);
}

// The server refuses a cashier: the list says why, and a save opens the
// dialog again with what was typed and the server's reason.
TEST_F(ModifiersScreenDemo, ARefusedSaveOpensTheDialogAgainWithTheInputAndWhy)
{
    start(QStringLiteral("3333"));
    EXPECT_EQ(screen->errorText(),
              t(tr::catModifiersLoadFailedPrefix) + QStringLiteral("Your role may not do this"));
    EXPECT_TRUE(shownChild<QWidget>(screen.get(), QStringLiteral("modifiersErrorBanner")));

    screen->openEditor(std::nullopt);
    ModifierDialog *dialog = openModifierDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>(QStringLiteral("modifierName"))->setText("Buzlu");
    dialog->findChild<QLineEdit *>(QStringLiteral("modifierPrice"))->setText("0,5");
    dialog->findChild<QLineEdit *>(QStringLiteral("modifierDescription"))->setText("ayrıca");
    tickProduct(dialog, QStringLiteral("Çay (armudu stəkan)"));
    dialog->findChild<QPushButton *>(QStringLiteral("modifierSave"))->click();

    // Right after the click the lookup could still find the dialog being closed. Its input passed
    // the checks and shows no error, so a visible error tells the reopened dialog from it.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                ModifierDialog *again = openModifierDialog();
                return again
                        && again->findChild<DataLabel *>(QStringLiteral("modifierDialogError"))
                                   ->isVisibleTo(again);
            },
            10000));
    ModifierDialog *again = openModifierDialog();
    EXPECT_EQ(again->findChild<DataLabel *>(QStringLiteral("modifierDialogError"))->text(),
              t(tr::catModifiersSaveFailedPrefix) + QStringLiteral("Your role may not do this"));
    // The price comes back as typed, "0,5", and not in the two-decimal form "0.50" that a stored
    // modifier opens with.
    const ModifierInput kept = again->input();
    EXPECT_EQ(kept.name, "Buzlu");
    EXPECT_EQ(kept.price, "0,5");
    EXPECT_EQ(kept.description, "ayrıca");
    EXPECT_EQ(kept.productIds, QStringList{"prd_tea"});
    again->findChild<QPushButton *>(QStringLiteral("modifierCancel"))->click();
    ASSERT_TRUE(noModifierDialog());
}

// Both answers of a create lost (the network layer's resend's too): the
// dialog opens again; the manager changes the price and saves, which is
// another create under a key of its own, not a repeat the server would refuse.
TEST_F(ModifiersScreenDemo, AFormChangedAfterALostAnswerIsSavedAsANewCreate)
{
    start(QStringLiteral("2222"));
    // Each request drops one answer, so two are needed: one for the create and one for its resend.
    // With a single drop the resend would be answered and the dialog wouldn't open again.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(demo.request("POST", QStringLiteral("/control/drop-next-answer"),
                               QJsonObject{
                                       {QStringLiteral("path"), QStringLiteral("/menu/modifiers")}})
                          .status,
                  200);
    screen->openEditor(std::nullopt);
    ModifierDialog *dialog = openModifierDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>(QStringLiteral("modifierName"))->setText("Buzlu");
    dialog->findChild<QLineEdit *>(QStringLiteral("modifierPrice"))->setText("0,5");
    tickProduct(dialog, QStringLiteral("Çay (armudu stəkan)"));
    dialog->findChild<QPushButton *>(QStringLiteral("modifierSave"))->click();
    // Allows more time than the refusal test, as two answers must be lost before the dialog
    // returns.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                ModifierDialog *again = openModifierDialog();
                return again
                        && again->findChild<DataLabel *>(QStringLiteral("modifierDialogError"))
                                   ->isVisibleTo(again);
            },
            15000));

    ModifierDialog *again = openModifierDialog();
    again->findChild<QLineEdit *>(QStringLiteral("modifierPrice"))->setText("0,7");
    again->findChild<QPushButton *>(QStringLiteral("modifierSave"))->click();
    ASSERT_TRUE(noModifierDialog());
    // Looks for name and price together, because the first create may have reached the server and
    // left a "Buzlu" at 0.5. recordNamed() could return that one. Lists are judged only when no
    // load is running.
    ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                if (screen->loading())
                    return false;
                for (const ModifierRecord &record : screen->records())
                    if (record.name == QStringLiteral("Buzlu") && record.price == 0.7)
                        return true;
                return false;
            },
            10000));
}

// Loads under way together: the one started last sets the list, whichever
// answers last; the earlier answers change nothing.
TEST(ModifiersScreenLoads, TheLastLoadStartedSetsTheList)
{
    useInMemorySecureStore();
    FakeBackend backend;
    int calls = 0;
    // Answers by the order of requests: the first two are held back with the old name, the third
    // is sent at once with the new one. All carry the id "m1", so the name alone shows whose
    // answer set the list.
    backend.on("GET", QStringLiteral("/api/v1/menu/modifiers"), [&calls](const RecordedRequest &) {
        ++calls;
        const QString name = calls == 3 ? QStringLiteral("Təzə") : QStringLiteral("Köhnə");
        FakeResponse response = FakeResponse::json(
                200, QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "m1"}, {"name", name}}}}});
        // The last load's answer comes at once, the earlier ones when let go.
        response.held = calls != 3;
        return response;
    });
    ApiClient api(backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage());
    ModifiersService service(api, [] { return true; });
    QTemporaryDir dir;
    AppDatabase db(dir.filePath("velmora.sqlite"));
    CategoriesFeed categories(db);
    ProductsFeed products(db);
    ModifiersScreen screen(
            ModifiersSources{.service = service,
                             .choices = {.categories = categories, .products = products},
                             .newIdempotencyKey = {},
                             .back = {}});
    // Building the screen started load one. Waiting until the back end holds it before starting
    // the next keeps the request numbers in step with the loads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 1; }, 5000));
    bool secondEnded = false;
    screen.reload([&] { secondEnded = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 2; }, 5000));
    bool lastEnded = false;
    screen.reload([&] { lastEnded = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastEnded; }, 5000));
    // Two earlier loads are still unanswered here, yet the screen isn't loading: the state follows
    // the load started last.
    EXPECT_FALSE(screen.loading());
    ASSERT_EQ(screen.records().size(), 1);
    EXPECT_EQ(screen.records().first().name, QStringLiteral("Təzə"));

    backend.releaseHeld();
    // An outdated load still calls its callback, which makes it possible to wait until its late
    // answer has been handled before checking that the list kept the new name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondEnded; }, 5000));
    EXPECT_FALSE(screen.loading());
    EXPECT_EQ(screen.records().first().name, QStringLiteral("Təzə"));
}

} // namespace
