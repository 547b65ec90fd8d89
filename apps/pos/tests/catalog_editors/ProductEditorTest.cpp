// The product editor on the real widgets against a fake server: what each
// filled-in form sends, what stops it before anything is sent, the category
// drop-down over active and inactive categories, and how a write ends.
#include "EditorFixture.h"

#include "platform/i18n/TranslationsProvider.h"
#include "features/catalog/CatalogEditorParts.h"
#include "features/catalog/ProductEditDialog.h"
#include "platform/i18n/keys/cat.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/TopToast.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Builds the product as a terminal would hold it before an edit. A category or picture passed as
// nullopt is one the product does not have, while QString() as the picture is a value that is
// present but empty. The VAT rate can be changed so that a case can store 7.125, finer than the
// form's usual rates.
ProductEntity storedTea(std::optional<QString> categoryId, std::optional<QString> imageUrl,
                        double vatRate = 18)
{
    // The name, price, unit and stock flag are the values storedBody expects back from an
    // untouched editor, so a change here needs the same change there.
    return ProductEntity(ProductEntity::Data{.id = QStringLiteral("prd_tea"),
                                             .tenantId = QStringLiteral("tenant"),
                                             .categoryId = std::move(categoryId),
                                             .name = QStringLiteral("Çay"),
                                             .imageUrl = std::move(imageUrl),
                                             .price = 4.5,
                                             .vatRate = vatRate,
                                             .unit = QStringLiteral("stəkan"),
                                             .trackStock = true});
}

// Looks a line edit up by its object name among all descendants of the editor. findChild gives
// null when nothing matches and the callers use the result at once, so the name must be one the
// editor really sets.
QLineEdit *field(QWidget *editor, const char *name)
{
    return editor->findChild<QLineEdit *>(QString::fromLatin1(name));
}

// Picks a category by its visible text, the way a user would. The assertion returns from this
// helper only: the calling case goes on, with the failure already recorded.
void chooseCategory(ProductEditDialog &editor, const QString &shown)
{
    QComboBox *box = editor.categoryBox();
    const int index = box->findText(shown);
    ASSERT_GE(index, 0) << shown.toStdString();
    box->setCurrentIndex(index);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted by hand. It matters most when the index does not move: a product in cat_old already
    // shows the "uncategorized" entry, and only this signal tells choosing that entry from leaving
    // the box alone.
    emit box->activated(index);
}

// Adds to the shared fixture a way to open the product editor and to catch its answer, so that a
// test can tell an editor that has closed from one still waiting for input.
class ProductEditor : public CatalogEditorTest
{
protected:
    // Opens the editor for a new product when given nullopt, or for the given one. The old answer
    // is cleared first, since otherwise the result of an earlier case would satisfy the next wait
    // at once.
    ProductEditDialog *open(std::optional<ProductEntity> product)
    {
        answer.reset();
        answered = false;
        // The callback runs long after this method has returned, so it writes to members of the
        // fixture and not to locals.
        ProductEditDialog::show(&window, sources(), std::move(product),
                                [this](std::optional<bool> result) {
                                    answered = true;
                                    answer = result;
                                });
        return openedEditor<ProductEditDialog>();
    }

    // Kept apart from the answer because the answer itself may be nullopt: only this flag tells
    // "closed without a result" from "not closed yet".
    bool answered = false;
    std::optional<bool> answer;
};

// One row of the save table. A row expects either a body or a refusal: with a body set the refusal
// is not looked at, and without one the refusal must be the exact text the editor shows.
struct SaveCase
{
    const char *name;
    // Empty opens the editor for a new product and expects a POST; a product here expects a PATCH.
    std::optional<ProductEntity> stored;
    // May be empty, and then the form is saved just as it opened.
    std::function<void(ProductEditDialog &)> fill;
    // The body sent, or the text shown with nothing sent.
    std::optional<QJsonObject> body;
    QString refusal;
};

// Runs every row through the same steps: open, fill, press save, then compare what reached the
// fake server. All rows share one window and one server, so each must leave both ready for the
// next.
TEST_F(ProductEditor, EachFormSendsWhatWasTypedOrIsStoppedBeforeSending)
{
    // Gives back a function that types a name and a price. It captures by copy because it runs
    // after this call has ended; the pointers it copies refer to string literals, which live on.
    auto named = [](const char *name, const char *price) {
        return [=](ProductEditDialog &editor) {
            field(&editor, "productName")->setText(QString::fromUtf8(name));
            field(&editor, "productPrice")->setText(QString::fromUtf8(price));
        };
    };
    // Joins two fill steps into one, run in the order given, so a row can start from a valid name
    // and price and then change one more thing.
    auto then = [](std::function<void(ProductEditDialog &)> first,
                   std::function<void(ProductEditDialog &)> second) {
        return [=](ProductEditDialog &editor) {
            first(editor);
            second(editor);
        };
    };
    auto set = [](const char *name, const char *text) {
        return [=](ProductEditDialog &editor) {
            field(&editor, name)->setText(QString::fromUtf8(text));
        };
    };
    // The whole body for a new tea with only a name and a price typed. There is no unit and no
    // category key, because a create leaves out what was not filled in, and isActive is sent here
    // but not in the body of an edit.
    const QJsonObject plainTea{{"name", "Çay"},
                               {"price", 2},
                               {"vatRate", 0},
                               {"trackStock", true},
                               {"isActive", true}};
    // Copies the plain body and sets one key, which replaces a value already there, as with
    // vatRate 0 becoming 18.5, or adds a new one, as with unit "kq".
    auto teaWith = [&](const char *key, QJsonValue value) {
        QJsonObject body = plainTea;
        body[QLatin1String(key)] = value;
        return body;
    };
    // What an untouched stored tea sends.
    const QJsonObject storedBody{
            {"name", "Çay"},     {"price", 4.5},  {"categoryId", QJsonValue::Null},
            {"description", ""}, {"vatRate", 18}, {"unit", "stəkan"},
            {"trackStock", true}};
    auto storedWith = [&](const char *key, QJsonValue value) {
        QJsonObject body = storedBody;
        body[QLatin1String(key)] = value;
        return body;
    };
    // Removing a key that is not there changes nothing. storedBody has no imageUrl, so the row
    // that uses this states that the key must stay absent when the stored picture is an empty
    // string.
    auto storedWithout = [&](const char *key) {
        QJsonObject body = storedBody;
        body.remove(QLatin1String(key));
        return body;
    };
    // The expected texts come from the same translation keys as the editor's, so the rows do not
    // depend on the wording or the language in use.
    const QString nameEmpty = t(tr::catErrorNameEmpty);
    const QString priceInvalid = t(tr::catErrorPriceInvalid);
    const QString vatInvalid = t(tr::catErrorVatInvalid);

    // The rows pin the limits from both sides. A price may be 0 up to 999999.99 with at most two
    // decimals, so 1.005 and 1000000 are stopped; an empty price is refused while an empty VAT
    // counts as 0. VAT stops below 0 and above 100, as with 100.01. A comma works as the decimal
    // point: "4,5" is sent as 4.5. With both name and price missing, the name's message is the one
    // shown. Stored values left alone are not held to the typed format, so 7.125 goes back as it
    // was.
    const std::vector<SaveCase> cases{
            {"a name and a price are enough", {}, named("  Çay ", "2"), plainTea, {}},
            {"a price with a comma", {}, named("Çay", "4,5"), teaWith("price", 4.5), {}},
            {"a price of nothing", {}, named("Çay", "0"), teaWith("price", 0), {}},
            {"the largest price", {}, named("Çay", "999999.99"), teaWith("price", 999999.99), {}},
            {"an empty price", {}, named("Çay", ""), {}, priceInvalid},
            {"a negative price", {}, named("Çay", "-1"), {}, priceInvalid},
            {"a price that is no number", {}, named("Çay", "iki"), {}, priceInvalid},
            {"an exponent", {}, named("Çay", "1e3"), {}, priceInvalid},
            {"infinity", {}, named("Çay", "inf"), {}, priceInvalid},
            {"not a number", {}, named("Çay", "nan"), {}, priceInvalid},
            {"three decimals", {}, named("Çay", "1.005"), {}, priceInvalid},
            {"a million", {}, named("Çay", "1000000"), {}, priceInvalid},
            {"no name and no price", {}, named("  ", ""), {}, nameEmpty},
            {"a VAT with a comma",
             {},
             then(named("Çay", "2"), set("productVat", "18,5")),
             teaWith("vatRate", 18.5),
             {}},
            {"an empty VAT",
             {},
             then(named("Çay", "2"), set("productVat", "")),
             teaWith("vatRate", 0),
             {}},
            {"a negative VAT",
             {},
             then(named("Çay", "2"), set("productVat", "-18")),
             {},
             vatInvalid},
            {"a VAT over 100",
             {},
             then(named("Çay", "2"), set("productVat", "100.01")),
             {},
             vatInvalid},
            {"a VAT that is no number",
             {},
             then(named("Çay", "2"), set("productVat", "on")),
             {},
             vatInvalid},
            {"a unit of blanks is left out",
             {},
             then(named("Çay", "2"), set("productUnit", "  ")),
             plainTea,
             {}},
            {"a unit",
             {},
             then(named("Çay", "2"), set("productUnit", " kq ")),
             teaWith("unit", "kq"),
             {}},
            {"stock tracking off",
             {},
             then(named("Çay", "2"),
                  [](ProductEditDialog &editor) {
                      // A new product starts with stock tracking on, as plainTea shows, so a
                      // single click turns it off.
                      editor.findChild<ToggleSwitch *>("productTrackStock")->click();
                  }),
             teaWith("trackStock", false),
             {}},
            {"a category chosen",
             {},
             then(named("Çay", "2"),
                  [](ProductEditDialog &editor) {
                      chooseCategory(editor, QStringLiteral("Şorbalar"));
                  }),
             teaWith("categoryId", "cat_soup"),
             {}},
            {"a stored product untouched",
             storedTea(std::nullopt, std::nullopt),
             {},
             storedBody,
             {}},
            {"a stored unit emptied",
             storedTea(std::nullopt, std::nullopt),
             set("productUnit", ""),
             storedWith("unit", ""),
             {}},
            {"a stored picture removed",
             storedTea(std::nullopt, QStringLiteral("http://127.0.0.1:1/t.png")),
             [](ProductEditDialog &editor) {
                 // A removed picture is sent as an empty string. Leaving the key out would not
                 // tell the server that anything had changed.
                 editor.findChild<QToolButton *>("productImageRemove")->click();
             },
             storedWith("imageUrl", ""),
             {}},
            {"a stored picture kept",
             storedTea(std::nullopt, QStringLiteral("http://127.0.0.1:1/t.png")),
             {},
             storedWith("imageUrl", "http://127.0.0.1:1/t.png"),
             {}},
            {"no picture before and none now",
             storedTea(std::nullopt, QString()),
             {},
             storedWithout("imageUrl"),
             {}},
            {"an inactive category kept while untouched",
             storedTea(QStringLiteral("cat_old"), {}),
             {},
             storedWith("categoryId", "cat_old"),
             {}},
            {"an inactive category left for none",
             storedTea(QStringLiteral("cat_old"), {}),
             [](ProductEditDialog &editor) { chooseCategory(editor, t(tr::catUncategorized)); },
             storedBody,
             {}},
            {"a category left for none",
             storedTea(QStringLiteral("cat_soup"), {}),
             [](ProductEditDialog &editor) { chooseCategory(editor, t(tr::catUncategorized)); },
             storedBody,
             {}},
            {"a VAT with more decimals than a typed one is kept",
             storedTea(std::nullopt, std::nullopt, 7.125),
             {},
             storedWith("vatRate", 7.125),
             {}},
            {"a stored price changed",
             storedTea(std::nullopt, std::nullopt),
             set("productPrice", "5,25"),
             storedWith("price", 5.25),
             {}},
    };
    // The rows run in order on one fixture, and an assertion that fails in the loop ends the test,
    // so the rows after it are not run.
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the writes of earlier rows would still be counted, and the second accepted
        // row would find two requests where it expects one.
        backend.clearRequests();
        ProductEditDialog *editor = open(c.stored);
        ASSERT_NE(editor, nullptr);
        // Calling an empty std::function throws, and the rows that save an untouched form have
        // one.
        if (c.fill)
            c.fill(*editor);
        pressSave(editor, QStringLiteral("productEdit"));
        // Read straight after pressSave with no wait in between, so pressSave has to return only
        // once a write, if there is one, has reached the fake server.
        const QList<RecordedRequest> sent = writesTo(QStringLiteral("products"));
        if (c.body) {
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent.first().method, c.stored ? QByteArray("PATCH") : QByteArray("POST"));
            // Compares the whole object, so an extra key fails the row just as a missing or wrong
            // one does.
            EXPECT_EQ(sent.first().json(), *c.body) << sent.first().body.toStdString();
            // The editor answers after the write, so the answer is waited for; going on earlier
            // could leave this editor open while the next row looks for its own.
            EXPECT_TRUE(QTest::qWaitFor([this] { return answered; }, 3000));
            EXPECT_EQ(answer, true);
        } else {
            // A refusal must come from the form's own checks, before any request goes out.
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_EQ(editor->errorText(), c.refusal);
            // A refused editor stays open, so it is removed by hand before the next row opens
            // another. Its error text has to be read before this, as the pointer is dead
            // afterwards.
            delete window.findChild<AppDialog *>();
        }
    }
}

// The list is the same whatever the product holds. A category that is not in it shows as
// "uncategorized", though the save table proves that the stored id survives an untouched save.
TEST_F(ProductEditor, TheDropDownOffersActiveCategoriesAndShowsAnUnlistedOneAsNone)
{
    struct Case
    {
        const char *name;
        std::optional<QString> stored;
        QString shown;
    };
    // Covers an active category, an inactive one, an id that matches no category, and no category
    // at all. The last three look alike on the screen.
    for (const Case &c : {Case{"listed", QStringLiteral("cat_soup"), QStringLiteral("Şorbalar")},
                          Case{"inactive", QStringLiteral("cat_old"), t(tr::catUncategorized)},
                          Case{"gone", QStringLiteral("cat_gone"), t(tr::catUncategorized)},
                          Case{"none", std::nullopt, t(tr::catUncategorized)}}) {
        SCOPED_TRACE(c.name);
        ProductEditDialog *editor = open(storedTea(c.stored, std::nullopt));
        ASSERT_NE(editor, nullptr);
        QStringList entries;
        for (int i = 0; i < editor->categoryBox()->count(); ++i)
            entries << editor->categoryBox()->itemText(i);
        // The full list is compared in order, so an inactive category slipping in, or the
        // "uncategorized" entry leaving first place, fails.
        EXPECT_EQ(entries, QStringList({t(tr::catUncategorized), QStringLiteral("Şorbalar")}));
        EXPECT_EQ(editor->categoryBox()->currentText(), c.shown);
        // A price is shown with two decimals, 4.5 as "4.50", while a whole VAT rate is shown
        // without any.
        EXPECT_EQ(field(editor, "productPrice")->text(), QStringLiteral("4.50"));
        EXPECT_EQ(field(editor, "productVat")->text(), QStringLiteral("18"));
        // Nothing was saved, so the editor is still open and must go before the next case opens
        // its own.
        delete window.findChild<AppDialog *>();
    }
}

// Saves one unchanged form three times against three answers: 400, 500, then 201. The first two
// must leave the editor usable, and all three must carry one idempotency key so that a server can
// see them as a single create.
TEST_F(ProductEditor, AFailedWriteKeepsTheInputAndARetriedCreateCarriesTheSameKey)
{
    // The message is a list here, and the editor is expected to show its first entry only. The
    // registrations further down for the same method and path take over from this one.
    backend.on("POST", kApi + "/menu/products", [](const RecordedRequest &) {
        return FakeResponse::json(
                400, QJsonObject{{"message", QJsonArray{"price must be positive", "second"}}});
    });
    ProductEditDialog *editor = open(std::nullopt);
    ASSERT_NE(editor, nullptr);
    field(editor, "productName")->setText(QStringLiteral("Çay"));
    field(editor, "productPrice")->setText(QStringLiteral("2"));
    pressSave(editor, QStringLiteral("productEdit"));
    EXPECT_EQ(editor->errorText(), QStringLiteral("price must be positive"));
    EXPECT_FALSE(answered);
    EXPECT_EQ(field(editor, "productName")->text(), QStringLiteral("Çay"));
    EXPECT_TRUE(editor->findChild<QPushButton *>("productEditSave")->isEnabled());

    // This time the message is a plain string, the other shape the editor has to read.
    backend.on("POST", kApi + "/menu/products", [](const RecordedRequest &) {
        return FakeResponse::json(500, QJsonObject{{"message", "down for a moment"}});
    });
    pressSave(editor, QStringLiteral("productEdit"));
    EXPECT_EQ(editor->errorText(), QStringLiteral("down for a moment"));

    backend.onJson("POST", kApi + "/menu/products", 201, QJsonObject{});
    pressSave(editor, QStringLiteral("productEdit"));
    const QList<RecordedRequest> sent = writesTo(QStringLiteral("products"));
    // Three presses make exactly three writes: none is swallowed after a failure and none is
    // repeated by itself.
    ASSERT_EQ(sent.size(), 3);
    const QByteArray key = sent.first().header("idempotency-key");
    // Checked before the comparison, because three requests without the header would also agree
    // with one another.
    EXPECT_FALSE(key.isEmpty());
    for (const RecordedRequest &request : sent)
        EXPECT_EQ(request.header("idempotency-key"), key);
    EXPECT_TRUE(QTest::qWaitFor([this] { return answered; }, 3000));
    EXPECT_EQ(answer, true);
}

// A retry keeps its key only while the form is as it was sent: a changed
// product is another create, which a server would refuse under the old key.
TEST_F(ProductEditor, AFormChangedAfterAFailureIsSentUnderANewKey)
{
    backend.on("POST", kApi + "/menu/products", [](const RecordedRequest &) {
        return FakeResponse::json(500, QJsonObject{{"message", "down for a moment"}});
    });
    ProductEditDialog *editor = open(std::nullopt);
    ASSERT_NE(editor, nullptr);
    field(editor, "productName")->setText(QStringLiteral("Çay"));
    field(editor, "productPrice")->setText(QStringLiteral("2"));
    pressSave(editor, QStringLiteral("productEdit"));
    // Only the price changes, from 2 to 3, between the first press and the second. The third press
    // follows with nothing changed.
    field(editor, "productPrice")->setText(QStringLiteral("3"));
    pressSave(editor, QStringLiteral("productEdit"));
    pressSave(editor, QStringLiteral("productEdit"));
    const QList<RecordedRequest> sent = writesTo(QStringLiteral("products"));
    ASSERT_EQ(sent.size(), 3);
    // With the first key called A, the expected order is A, B, B: the change brings a new key, and
    // the plain retry after it keeps that one.
    EXPECT_NE(sent.at(1).header("idempotency-key"), sent.at(0).header("idempotency-key"));
    EXPECT_EQ(sent.at(2).header("idempotency-key"), sent.at(1).header("idempotency-key"));
}

TEST_F(ProductEditor, AMessageBelowTheFieldsIsScrolledIntoView)
{
    ProductEditDialog *editor = open(std::nullopt);
    ASSERT_NE(editor, nullptr);
    field(editor, "productName")->setText(QStringLiteral("Limonad"));
    // An exponent is stopped by the form's own check, so the message appears without any answer
    // from the server.
    field(editor, "productPrice")->setText(QStringLiteral("1e3"));
    // The box is part of the editor even before there is a message. Its visible region is what
    // gets tested below, because a widget scrolled out of sight still reports itself as visible
    // while its visible region is empty.
    auto *box = editor->findChild<QWidget *>(QStringLiteral("productEditErrorBox"));
    ASSERT_NE(box, nullptr);
    pressSave(editor, QStringLiteral("productEdit"));
    ASSERT_FALSE(editor->errorText().isEmpty());
    // The form is taller than the dialog: the message is scrolled to.
    EXPECT_TRUE(QTest::qWaitFor([box] { return !box->visibleRegion().isEmpty(); }, 3000))
            << "the message is out of view";
}

TEST_F(ProductEditor, AWriteTheServerTookClosesEvenWhenTheMenuCannotFollowYet)
{
    // Makes only the pull after the write fail. The write itself is accepted, so the editor has to
    // close with success and leave the stale menu to a notice.
    pullFails = true;
    ProductEditDialog *editor = open(storedTea(std::nullopt, std::nullopt));
    ASSERT_NE(editor, nullptr);
    pressSave(editor, QStringLiteral("productEdit"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return answered; }, 3000));
    EXPECT_EQ(answer, true);
    // One pull was tried, and it was not repeated while the editor was closing.
    EXPECT_EQ(pulls, 1);
    QWidget *toast = TopToast::current();
    ASSERT_NE(toast, nullptr);
    QStringList texts;
    // Gathers the text of every label in the toast, so the check does not depend on which of them
    // carries the message.
    for (QLabel *label : toast->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(t(tr::catSavedRefreshLater))) << texts.join('|').toStdString();
}

TEST_F(ProductEditor, ADeleteAsksFirstAndAConflictShowsTheServersReason)
{
    backend.onJson("DELETE", kApi + "/menu/products/prd_tea", 409,
                   QJsonObject{{"message", "Kombo menyuda istifadə olunur: Biznes nahar"}});
    // A product that does not exist yet has nothing to delete, so its editor has no such button.
    EXPECT_EQ(open(std::nullopt)->findChild<QPushButton *>("productEditDelete"), nullptr);
    // The editor for the new product has to go first, or the search for an opened editor could
    // find it in place of the next one.
    delete window.findChild<AppDialog *>();

    ProductEditDialog *editor = open(storedTea(std::nullopt, std::nullopt));
    ASSERT_NE(editor, nullptr);
    // Presses delete, waits for the named button of the confirmation, presses it, then waits for
    // the confirmation to go and the editor to be idle. The button is searched for under the
    // window, not under the editor.
    auto answerConfirmation = [&](const char *button) {
        editor->findChild<QPushButton *>("productEditDelete")->click();
        QPushButton *choice = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return (choice = window.findChild<QPushButton *>(button)); }, 3000));
        // The results of the two waits after this click are dropped on purpose: after "no" there
        // may be nothing to wait for, and the checks that follow each call judge the outcome.
        choice->click();
        (void)QTest::qWaitFor([&] { return !window.findChild<QPushButton *>(button); }, 3000);
        (void)QTest::qWaitFor([&] { return !editor->saving(); }, 3000);
        pump(30);
    };
    // "No" comes first and on the same editor, which shows both that nothing is sent and that the
    // editor can ask again afterwards.
    answerConfirmation("productEditDeleteNo");
    EXPECT_TRUE(writesTo(QStringLiteral("products")).isEmpty());
    answerConfirmation("productEditDeleteYes");
    ASSERT_EQ(writesTo(QStringLiteral("products")).size(), 1);
    // The server's reason is shown word for word and the editor stays open, since the product
    // still exists.
    EXPECT_EQ(editor->errorText(), QStringLiteral("Kombo menyuda istifadə olunur: Biznes nahar"));
    EXPECT_FALSE(answered);
}

} // namespace
