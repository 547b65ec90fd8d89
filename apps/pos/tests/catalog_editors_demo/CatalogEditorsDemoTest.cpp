// The catalog editors on the real widgets against the demo back end, with a
// terminal's store that the pull after each write fills: who may write, the
// editors' checks against what the server takes, a category switched off
// elsewhere, a product a combo holds, the server out of reach, a pull that
// fails after a write, and a create whose answer was lost and is saved again.
#include "LossyRelay.h"

#include "fixtures/DemoSync.h"

#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/CatalogRepository.h"
#include "platform/i18n/TranslationsProvider.h"
#include "features/catalog/CatalogEditorFrame.h"
#include "features/catalog/CategoryEditDialog.h"
#include "features/catalog/PicturePicker.h"
#include "features/catalog/ProductEditDialog.h"
#include "platform/i18n/keys/cat.h"
#include "uikit/AppDialog.h"
#include "uikit/NetworkImage.h"
#include "uikit/TopToast.h"

#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Answers at once that no picture was chosen, so no file chooser can open and block a test.
class NoPicture final : public PicturePicker
{
public:
    void pick(QWidget *, std::function<void(std::optional<QString>)> picked) override
    {
        picked(std::nullopt);
    }
};

// Ties a running demo server to a terminal with its own database file. A test signs in with
// start(), works an editor, then looks at both ends: the terminal's store and the server's own
// pull. start() and TearDown() may be run several times within one test to change roles or to
// begin with a fresh window.
class CatalogEditorsDemo : public ::testing::Test
{
protected:
    // A terminal signed in with `pin`, talking to `baseUrl` (the demo's own
    // address unless given).
    void start(const QString &pin, QString baseUrl = {})
    {
        // An assertion here leaves start() only, not the test that called it; the server's output
        // is added so that a failed launch can be understood.
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        // Signing in goes to the demo directly, even when another address is given, so a terminal
        // with an unreachable server still starts signed in.
        terminal = std::make_unique<DemoSync>(baseUrl.isEmpty() ? demo.baseUrl() : baseUrl,
                                              demo.signIn(pin), dir.filePath("velmora.sqlite"));
        // The repository is given the same pull the terminal uses, run after each write. Local
        // permission is always granted, so a refusal seen in these tests can come only from the
        // server. pullFails is read at each call, so a test may set it after start().
        repository = std::make_unique<CatalogRepository>(
                terminal->api,
                CatalogRepository::Neighbours{.pullMasterData = [this]() -> QCoro::Task<> {
                                                  if (pullFails)
                                                      throw std::runtime_error("offline");
                                                  co_await terminal->service->pullMasterData();
                                              },
                                              .mayEditCatalog = [] { return true; }});
        // With an address of its own a terminal starts without a first pull, since the server
        // there may not answer and waitOrThrow would end the test. Its store is therefore not
        // filled here.
        if (baseUrl.isEmpty())
            waitOrThrow(terminal->service->pullMasterData());
        categories = std::make_unique<CategoriesFeed>(terminal->db);
        window.resize(1366, 768);
        window.show();
    }
    // Also called in the middle of tests, and then once more by the test framework at the end. The
    // second run finds no dialogs and empty pointers and does nothing.
    void TearDown() override
    {
        // The dialogs go first because they work with the repository and the categories feed that
        // are released below.
        for (AppDialog *dialog : window.findChildren<AppDialog *>())
            delete dialog;
        // Released in the reverse order of start(): the feed and the repository both use parts of
        // the terminal, which must outlive them.
        categories.reset();
        repository.reset();
        terminal.reset();
    }

    // Needs start() to have run, as it dereferences what start() creates. An editor opened with
    // these sources must not outlive the next TearDown().
    CatalogEditorSources sources() { return {*repository, picker, pictures, *categories}; }

    // Opens an editor of type T and waits until it is in the window. The callback comes first here
    // although show() takes it last, because the trailing pack takes whatever records are given.
    // The wait is only an expectation, so the result can be null and the callers check it.
    template<class T>
    T *open(std::function<void(std::optional<bool>)> done, auto... record)
    {
        T::show(&window, sources(), record..., std::move(done));
        T *editor = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (editor = window.findChild<T *>()); }, 3000));
        return editor;
    }

    // Presses the editor's save button and waits until the write has ended, whether the editor
    // stayed open or closed. An input the form refuses never starts a write, so the wait then ends
    // at once.
    void save(CatalogEditorFrame *editor, const QString &prefix)
    {
        editor->findChild<QPushButton *>(prefix + QStringLiteral("Save"))->click();
        // An accepted save deletes the editor, and a plain pointer would then dangle. QPointer
        // turns null instead, which counts as finished.
        QPointer<CatalogEditorFrame> alive(editor);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->saving(); }, 15000));
    }

    // Looks in the terminal's own store, not on the server, so it shows a new product only after a
    // pull has brought it.
    QList<ProductEntity> productsNamed(const QString &name)
    {
        AppDatabase &db = terminal->db;
        return waitOrThrow(
                db.products().select(Query{.where = db.products().col("name").eq(name)}));
    }
    // The first record of a kind ("products", "categories") with this name
    // in the manager's pull, deleted or not; empty when there is none.
    QJsonObject serverRecordNamed(const char *kind, const QString &name)
    {
        // Asks with the manager's PIN whatever role the terminal has, so the answer does not
        // depend on the rights under test.
        const DemoBackendProcess::Reply reply = demo.request(
                "GET", QStringLiteral("/sync/pull"), {}, demo.signIn(QStringLiteral("2222")));
        // A reply without this list reads as an empty array, and the result is then the same empty
        // object as for a name that was not found.
        for (const QJsonValue &record :
             reply.body[QStringLiteral("data")][QLatin1String(kind)].toArray())
            if (record[QStringLiteral("name")].toString() == name)
                return record.toObject();
        return {};
    }
    // Counts instead of searching, so that a create taken twice shows up as 2.
    int serverProductsNamed(const QString &name)
    {
        const DemoBackendProcess::Reply reply = demo.request(
                "GET", QStringLiteral("/sync/pull"), {}, demo.signIn(QStringLiteral("2222")));
        int count = 0;
        const QJsonArray products =
                reply.body[QStringLiteral("data")][QStringLiteral("products")].toArray();
        // Only records whose deletedAt is an explicit null count. A missing key would read as
        // undefined, which isNull() does not accept.
        for (const QJsonValue &product : products)
            if (product[QStringLiteral("name")].toString() == name
                && product[QStringLiteral("deletedAt")].isNull())
                ++count;
        return count;
    }

    // Members are destroyed in reverse order, so the server process and the directory with the
    // database outlast the terminal that uses them.
    DemoBackendProcess demo;
    QTemporaryDir dir;
    std::unique_ptr<DemoSync> terminal;
    std::unique_ptr<CatalogRepository> repository;
    std::unique_ptr<CategoriesFeed> categories;
    NoPicture picker;
    NetworkImageLoader pictures{{}};
    QWidget window;
    // Affects only the pull that the repository runs after a write. The first pull in start() and
    // pulls a test calls on the service directly still go through.
    bool pullFails = false;
    // The editor's answer; a member, since a dialog still open answers when
    // the fixture closes it.
    std::optional<bool> answer;
};

// Fills only the two fields a new product needs; the rest keeps what the editor put there.
void typeProduct(ProductEditDialog *editor, const QString &name, const QString &price)
{
    editor->findChild<QLineEdit *>("productName")->setText(name);
    editor->findChild<QLineEdit *>("productPrice")->setText(price);
}

// The same steps with two roles. Since the terminal lets both of them write, the difference in the
// outcome is the server's decision.
TEST_F(CatalogEditorsDemo, ACashiersProductArrivesAndAWaitersIsRefusedByTheServer)
{
    struct Case
    {
        const char *pin;
        const char *product;
        QString refusal; // empty: taken
    };
    // Each role uses its own product name, so what the cashier created cannot be taken for the
    // waiter's.
    for (const Case &c : {Case{"3333", "Kassirin limonadı", {}},
                          Case{"4444", "Ofisiantın limonadı", "Your role may not do this"}}) {
        SCOPED_TRACE(c.pin);
        start(QString::fromLatin1(c.pin));
        // The fixture's answer outlives a case, and the cashier's success would otherwise still
        // stand when the waiter's case begins.
        answer.reset();
        auto *editor = open<ProductEditDialog>([&](std::optional<bool> a) { answer = a; },
                                               std::optional<ProductEntity>());
        ASSERT_NE(editor, nullptr);
        typeProduct(editor, QString::fromUtf8(c.product), QStringLiteral("3,5"));
        save(editor, QStringLiteral("productEdit"));
        if (c.refusal.isEmpty()) {
            // The answer is given after the pull that follows the write, so the store can be read
            // once it has arrived.
            EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
            const QList<ProductEntity> rows = productsNamed(QString::fromUtf8(c.product));
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows.first().price(), 3.5);
        } else {
            EXPECT_EQ(editor->errorText(), c.refusal);
            // Both ends are checked: a refused product must not be on the server, nor linger in
            // the terminal's store.
            EXPECT_TRUE(productsNamed(QString::fromUtf8(c.product)).isEmpty());
            EXPECT_EQ(serverProductsNamed(QString::fromUtf8(c.product)), 0);
        }
        // Closes the refused editor and drops the terminal, so that the next case can sign in with
        // another PIN.
        TearDown();
    }
}

// The kitchen may set a stop limit on the server but change nothing else of
// the menu: whatever the editors send as the kitchen is refused there, and
// nothing changes here or on the server.
TEST_F(CatalogEditorsDemo, TheKitchensEditorSavesAreRefusedByTheServer)
{
    start(QStringLiteral("5555"));
    // Read from the terminal of the moment: each start below makes a new one.
    const auto tea = [&] {
        AppDatabase &db = terminal->db;
        return waitOrThrow(db.products().getSingleOrNull(db.products().col("id").eq("prd_tea")));
    };
    ASSERT_TRUE(tea());
    // The price and the number of categories are noted before any attempt, to be compared at the
    // end with what a manager's terminal shows.
    const double teaPrice = tea()->price();
    const int categoriesBefore = waitOrThrow(terminal->db.categories().count());
    const QString refusal = QStringLiteral("Your role may not do this");

    auto *created = open<ProductEditDialog>([&](std::optional<bool> a) { answer = a; },
                                            std::optional<ProductEntity>());
    ASSERT_NE(created, nullptr);
    typeProduct(created, QStringLiteral("Aşpazın limonadı"), QStringLiteral("3"));
    // The typed values pass the editor's own checks here and in the two attempts below, so the
    // refusal shown is the server's.
    save(created, QStringLiteral("productEdit"));
    EXPECT_EQ(created->errorText(), refusal);
    EXPECT_EQ(serverProductsNamed(QStringLiteral("Aşpazın limonadı")), 0);
    TearDown();

    // A new terminal for each attempt, so that open() cannot find the refused editor of the
    // previous one.
    start(QStringLiteral("5555"));
    auto *changed = open<ProductEditDialog>([&](std::optional<bool> a) { answer = a; }, tea());
    ASSERT_NE(changed, nullptr);
    changed->findChild<QLineEdit *>("productPrice")->setText(QStringLiteral("9,90"));
    save(changed, QStringLiteral("productEdit"));
    EXPECT_EQ(changed->errorText(), refusal);
    TearDown();

    start(QStringLiteral("5555"));
    auto *category = open<CategoryEditDialog>([&](std::optional<bool> a) { answer = a; },
                                              std::optional<CategoryEntity>());
    ASSERT_NE(category, nullptr);
    category->findChild<QLineEdit *>("categoryName")->setText(QStringLiteral("Mətbəx"));
    save(category, QStringLiteral("categoryEdit"));
    EXPECT_EQ(category->errorText(), refusal);
    EXPECT_FALSE(answer.has_value());

    // A manager's pull shows the menu as it was.
    TearDown();
    // start() runs a pull for the manager, so the two comparisons below see the server's state and
    // not leftovers of the kitchen's attempts.
    start(QStringLiteral("2222"));
    EXPECT_EQ(tea()->price(), teaPrice);
    EXPECT_EQ(waitOrThrow(terminal->db.categories().count()), categoriesBefore);
}

// Every check of the two editors shows its text with nothing sent, and what
// they let through the server takes as typed.
TEST_F(CatalogEditorsDemo, EachCheckShowsItsTextAndTheServerTakesWhatTheEditorsLetThrough)
{
    // Signed in as a manager, who may write, so that a refusal can only be about the values.
    start(QStringLiteral("2222"));
    const QString nameEmpty = t(tr::catErrorNameEmpty);
    const QString priceInvalid = t(tr::catErrorPriceInvalid);
    const QString vatInvalid = t(tr::catErrorVatInvalid);
    // One row for either editor. The kind selects the dialog and also the list searched in the
    // server's pull.
    struct Case
    {
        const char *kind; // "products" or "categories"
        const char *name;
        const char *price; // products only
        const char *vat;
        QString refusal; // empty: taken with `price` and `vat` as stored below
        // The two stored numbers count only in rows without a refusal, and the price only for
        // products.
        double storedPrice;
        double storedVat;
    };
    // The accepted rows sit on the limits: 999999.99 with a VAT of 100 at the top, 0 with an empty
    // VAT, stored as 0, at the bottom, and "4,5" with "18,5" stored as 4.5 and 18.5. The category
    // editor has the same VAT range, so 101 and -1 are stopped there too. Names differ from row to
    // row because the server lookup returns the first match.
    const QList<Case> cases{
            {"products", "  ", "2", "18", nameEmpty, 0, 0},
            {"products", "Qiymətsiz", "", "18", priceInvalid, 0, 0},
            {"products", "Mənfi qiymət", "-1", "18", priceInvalid, 0, 0},
            {"products", "Üstlü qiymət", "1e3", "18", priceInvalid, 0, 0},
            {"products", "Üç onluq", "1.005", "18", priceInvalid, 0, 0},
            {"products", "Milyonluq", "1000000", "18", priceInvalid, 0, 0},
            {"products", "Sözlə qiymət", "iki", "18", priceInvalid, 0, 0},
            {"products", "Mənfi ƏDV", "2", "-18", vatInvalid, 0, 0},
            {"products", "Çox ƏDV", "2", "100.01", vatInvalid, 0, 0},
            {"products", "Ən baha", "999999.99", "100", {}, 999999.99, 100},
            {"products", "Pulsuz", "0", "", {}, 0, 0},
            {"products", "Vergüllü", "4,5", "18,5", {}, 4.5, 18.5},
            {"categories", " ", nullptr, "18", nameEmpty, 0, 0},
            {"categories", "Çox vergili", nullptr, "101", vatInvalid, 0, 0},
            {"categories", "Mənfi vergili", nullptr, "-1", vatInvalid, 0, 0},
            {"categories", "Yay menyusu", nullptr, "18,5", {}, 0, 18.5},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // Category rows have a null price, which must not be joined to a std::string, so it is
        // replaced with an empty text.
        SCOPED_TRACE(std::string(c.kind) + " " + c.name + " " + (c.price ? c.price : "") + " "
                     + c.vat);
        answer.reset();
        // Compares the text; comparing the two char pointers would only compare addresses.
        const bool product = QByteArray(c.kind) == "products";
        CatalogEditorFrame *editor = nullptr;
        if (product) {
            auto *dialog = open<ProductEditDialog>([&](std::optional<bool> a) { answer = a; },
                                                   std::optional<ProductEntity>());
            ASSERT_NE(dialog, nullptr);
            typeProduct(dialog, name, QString::fromUtf8(c.price));
            dialog->findChild<QLineEdit *>("productVat")->setText(QString::fromUtf8(c.vat));
            editor = dialog;
        } else {
            auto *dialog = open<CategoryEditDialog>([&](std::optional<bool> a) { answer = a; },
                                                    std::optional<CategoryEntity>());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit *>("categoryName")->setText(name);
            dialog->findChild<QLineEdit *>("categoryVat")->setText(QString::fromUtf8(c.vat));
            editor = dialog;
        }
        save(editor, product ? QStringLiteral("productEdit") : QStringLiteral("categoryEdit"));
        // The lookup uses the trimmed name because that is how an accepted name is stored. It
        // comes before the branch, as a refused row needs it too, to show that nothing arrived.
        const QJsonObject stored = serverRecordNamed(c.kind, name.trimmed());
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(editor->errorText(), c.refusal);
            EXPECT_FALSE(answer.has_value());
            EXPECT_TRUE(stored.isEmpty());
            // A refused editor stays open, so the window and the terminal are built anew before
            // the next row. An accepted one has closed by itself and needs none of this.
            TearDown();
            start(QStringLiteral("2222"));
            continue;
        }
        // From here on the editor may already be deleted, so this path reads only the answer and
        // the server's record.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
        ASSERT_FALSE(stored.isEmpty());
        if (product)
            EXPECT_EQ(stored[QStringLiteral("price")].toVariant().toDouble(), c.storedPrice);
        EXPECT_EQ(stored[QStringLiteral("vatRate")].toVariant().toDouble(), c.storedVat);
    }
}

// A category switched off on the server leaves the product editor's drop-down
// at the next pull; a product in it shows none, and saved untouched it keeps
// the category on the server.
TEST_F(CatalogEditorsDemo,
       ACategorySwitchedOffElsewhereLeavesTheDropDownAndAnUntouchedProductKeepsIt)
{
    // Done before start(), so the terminal's first pull already carries the category as inactive.
    const DemoBackendProcess::Reply off =
            demo.request("PATCH", QStringLiteral("/menu/categories/cat_drinks"),
                         QJsonObject{{"isActive", false}}, demo.signIn(QStringLiteral("2222")));
    ASSERT_EQ(off.status, 200);
    start(QStringLiteral("2222"));
    AppDatabase &db = terminal->db;
    const std::optional<ProductEntity> tea =
            waitOrThrow(db.products().getSingleOrNull(db.products().col("id").eq("prd_tea")));
    ASSERT_TRUE(tea);
    // The product must still point at the switched-off category, or the check that a save keeps it
    // would prove nothing.
    ASSERT_EQ(tea->categoryId(), QStringLiteral("cat_drinks"));
    auto *editor = open<ProductEditDialog>([&](std::optional<bool> a) { answer = a; }, tea);
    ASSERT_NE(editor, nullptr);
    // The categories may arrive after the editor is shown. Without this wait the check that the
    // drinks category is missing could pass on a list that is not filled yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->categoryBox()->count() > 1; }, 5000));
    QStringList offered;
    for (int i = 0; i < editor->categoryBox()->count(); ++i)
        offered << editor->categoryBox()->itemText(i);
    EXPECT_EQ(offered.value(0), t(tr::catUncategorized));
    // An active category that is present shows the list was loaded, which gives meaning to the
    // absence checked next.
    EXPECT_TRUE(offered.contains(QStringLiteral("Salatlar"))) << offered.join(", ").toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("İçkilər"))) << offered.join(", ").toStdString();
    EXPECT_EQ(editor->categoryBox()->currentText(), t(tr::catUncategorized));

    // Changes the price alone and never touches the category box, which shows "uncategorized" at
    // this moment.
    editor->findChild<QLineEdit *>("productPrice")->setText(QStringLiteral("2,20"));
    save(editor, QStringLiteral("productEdit"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    const QJsonObject stored = serverRecordNamed("products", tea->name());
    // What the box shows is not what is sent: the id stays cat_drinks while the new price, typed
    // as "2,20", arrives as 2.2.
    EXPECT_EQ(stored[QStringLiteral("categoryId")].toString(), QStringLiteral("cat_drinks"));
    EXPECT_EQ(stored[QStringLiteral("price")].toVariant().toDouble(), 2.2);
}

TEST_F(CatalogEditorsDemo, AProductAComboHoldsStaysWithTheServersReason)
{
    start(QStringLiteral("2222"));
    AppDatabase &db = terminal->db;
    const std::optional<ProductEntity> kebab =
            waitOrThrow(db.products().getSingleOrNull(db.products().col("id").eq("prd_kebab")));
    ASSERT_TRUE(kebab);
    auto *editor = open<ProductEditDialog>([&](std::optional<bool> a) { answer = a; }, kebab);
    ASSERT_NE(editor, nullptr);
    // Deletion does not go through the save button, so save() cannot be used; the confirmation is
    // answered by hand.
    editor->findChild<QPushButton *>("productEditDelete")->click();
    QPushButton *yes = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (yes = window.findChild<QPushButton *>("productEditDeleteYes")); }, 3000));
    yes->click();
    // Waits for the message itself, since that is the sign that the server has answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->errorText().isEmpty(); }, 15000));
    // Only the combo's name is looked for, as the rest of the sentence is the server's wording.
    EXPECT_TRUE(editor->errorText().contains(QStringLiteral("Biznes nahar")))
            << editor->errorText().toStdString();
    EXPECT_FALSE(answer.has_value());
    // A refused deletion must leave the product in the terminal's store as well.
    EXPECT_TRUE(
            waitOrThrow(db.products().getSingleOrNull(db.products().col("id").eq("prd_kebab"))));
}

TEST_F(CatalogEditorsDemo, OutOfReachTheEditorKeepsItsInputAndNothingChangesHere)
{
    // No server is expected on this port, so every request fails to connect. The first pull is
    // skipped for a given address, which leaves the store empty.
    start(QStringLiteral("2222"), QStringLiteral("http://127.0.0.1:1/api/v1"));
    auto *editor = open<CategoryEditDialog>([&](std::optional<bool> a) { answer = a; },
                                            std::optional<CategoryEntity>());
    ASSERT_NE(editor, nullptr);
    editor->findChild<QLineEdit *>("categoryName")->setText(QStringLiteral("Yayda"));
    save(editor, QStringLiteral("categoryEdit"));
    // Only the presence of a message is required; its text depends on how the connection fails.
    EXPECT_FALSE(editor->errorText().isEmpty());
    EXPECT_EQ(editor->findChild<QLineEdit *>("categoryName")->text(), QStringLiteral("Yayda"));
    EXPECT_FALSE(answer.has_value());
    AppDatabase &db = terminal->db;
    // The store was empty from the start, so any category in it would have come from this failed
    // save. The empty queue shows that the write was not put aside to be sent later either.
    EXPECT_TRUE(waitOrThrow(db.categories().select(Query{})).isEmpty());
    EXPECT_TRUE(waitOrThrow(db.syncQueue().select(Query{})).isEmpty());
}

TEST_F(CatalogEditorsDemo, AWriteTakenWhileThePullFailsClosesAndTheNextPullBringsIt)
{
    start(QStringLiteral("2222"));
    // Set after start(), so the terminal already has its menu and only the pull after the write
    // fails.
    pullFails = true;
    auto *editor = open<ProductEditDialog>([&](std::optional<bool> a) { answer = a; },
                                           std::optional<ProductEntity>());
    ASSERT_NE(editor, nullptr);
    typeProduct(editor, QStringLiteral("Gec gələn ayran"), QStringLiteral("1.20"));
    save(editor, QStringLiteral("productEdit"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_EQ(answer, true);
    ASSERT_NE(TopToast::current(), nullptr);
    // The server has the product but this terminal does not yet, which is the state the toast is
    // about.
    EXPECT_TRUE(productsNamed(QStringLiteral("Gec gələn ayran")).isEmpty());
    // Calls the service directly, past the repository's pull that pullFails controls, so this pull
    // works although the flag is still set.
    waitOrThrow(terminal->service->pullMasterData());
    EXPECT_EQ(productsNamed(QStringLiteral("Gec gələn ayran")).size(), 1);
}

TEST_F(CatalogEditorsDemo, ACreateWhoseAnswerWasLostIsSavedAgainAsOneRecord)
{
    const quint16 demoPort = QUrl(demo.baseUrl()).port();
    // Only the terminal talks through the relay. Signing in and the server lookups go straight to
    // the demo, so they see what it really stored even when an answer to the terminal is cut off.
    LossyRelay relay(demoPort, "POST /api/v1/menu/products", 2);
    start(QStringLiteral("2222"), QStringLiteral("http://127.0.0.1:%1/api/v1").arg(relay.port()));
    auto *editor = open<ProductEditDialog>([&](std::optional<bool> a) { answer = a; },
                                           std::optional<ProductEntity>());
    ASSERT_NE(editor, nullptr);
    typeProduct(editor, QStringLiteral("Bir dəfəlik dolma"), QStringLiteral("7"));
    save(editor, QStringLiteral("productEdit"));
    // Proves that an answer really was lost; without it the test could pass on an undisturbed
    // create.
    ASSERT_GE(relay.cuts(), 1);
    EXPECT_FALSE(answer.has_value());
    EXPECT_FALSE(editor->errorText().isEmpty());
    // The critical state: the editor reports a failure while the server already holds the product,
    // so a second save could create it twice.
    EXPECT_EQ(serverProductsNamed(QStringLiteral("Bir dəfəlik dolma")), 1);

    // The form has not changed, so this is a retry of the same create and not a new one. It has to
    // end in success with the server's count still at 1.
    save(editor, QStringLiteral("productEdit"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_EQ(serverProductsNamed(QStringLiteral("Bir dəfəlik dolma")), 1);
    // The pull after the accepted retry brings the product into the terminal's store, also just
    // once.
    EXPECT_EQ(productsNamed(QStringLiteral("Bir dəfəlik dolma")).size(), 1);
}

} // namespace
