// The category editor on the real widgets against a fake server: what a new
// or stored category sends, the colour swatches, and the picture tile's pick
// and upload with every kind of answer.
#include "EditorFixture.h"
#include "TestPaths.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "features/catalog/CatalogEditorParts.h"
#include "features/catalog/CategoryEditDialog.h"
#include "platform/i18n/keys/cat.h"
#include "uikit/BusyButton.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// The eight bytes of the PNG signature and 40 filler bytes, 48 in all. There is no picture behind
// them, yet the upload cases below expect them to be accepted, while plain text under a .png name
// is not.
const QByteArray kPngBytes = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(40, 'p');

CategoryEntity storedSoups(const QString &color, std::optional<QString> imageUrl)
{
    return CategoryEntity(CategoryEntity::Data{.id = QStringLiteral("cat_soup"),
                                               .tenantId = QStringLiteral("tenant"),
                                               .name = QStringLiteral("Şorbalar"),
                                               .imageUrl = std::move(imageUrl),
                                               .color = color,
                                               .vatRate = 18.5,
                                               .sortOrder = 3});
}

class CategoryEditor : public CatalogEditorTest
{
protected:
    // Opens the dialog for a new category when none is given. The flag is cleared first, so an
    // answer from an earlier dialog cannot pass for this one's. Returns null if no editor shows up
    // in time.
    CategoryEditDialog *open(std::optional<CategoryEntity> category)
    {
        answered = false;
        CategoryEditDialog::show(&window, sources(), std::move(category),
                                 [this](std::optional<bool> result) {
                                     answered = true;
                                     answer = result;
                                 });
        return openedEditor<CategoryEditDialog>();
    }

    // Writing to a name used before replaces the old content. The file closes when the function
    // returns, so the bytes are on disk before the editor reads them.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Kept apart from the answer, because a dialog may also report an empty result.
    bool answered = false;
    std::optional<bool> answer;
};

TEST_F(CategoryEditor, NewAndStoredCategoriesSendTheirColourVatAndPicture)
{
    struct Case
    {
        const char *name;
        std::optional<CategoryEntity> stored;
        // May be empty, which means the dialog is saved as it opened.
        std::function<void(CategoryEditDialog &)> fill;
        QJsonObject body;
    };
    // Builds a step that types text into the field with the given object name. It copies the two
    // pointers, which is fine for string literals as they last for the whole run.
    auto typed = [](const char *field, const char *text) {
        return [=](CategoryEditDialog &editor) {
            editor.findChild<QLineEdit *>(QString::fromLatin1(field))
                    ->setText(QString::fromUtf8(text));
        };
    };
    // A stored category sends its description and picture address even when they are empty,
    // whereas the bodies of new categories below leave both keys out.
    const QJsonObject stored{{"name", "Şorbalar"}, {"description", ""},
                             {"color", "#3c6ef5"}, {"imageUrl", "http://127.0.0.1:1/s.png"},
                             {"vatRate", 18.5},    {"sortOrder", 3}};
    // Copies the untouched body and replaces one key, so a case states just what differs.
    auto storedWith = [&](const char *key, QJsonValue value) {
        QJsonObject body = stored;
        body[QLatin1String(key)] = value;
        return body;
    };
    // The first case also shows the defaults: spaces around the name are trimmed, the colour is
    // "#3C6EF5", and VAT and sort are 0.
    const std::vector<Case> cases{
            {"only a name",
             {},
             typed("categoryName", " İçkilər "),
             QJsonObject{
                     {"name", "İçkilər"}, {"color", "#3C6EF5"}, {"vatRate", 0}, {"sortOrder", 0}}},
            {"a swatch, a VAT with a comma and a sort",
             {},
             [&](CategoryEditDialog &editor) {
                 typed("categoryName", "İçkilər")(editor);
                 // A comma works as the decimal sign, so "18,5" is sent as the number 18.5.
                 typed("categoryVat", "18,5")(editor);
                 typed("categorySort", "-2")(editor);
                 editor.findChild<QAbstractButton *>("swatch_E74C3C")->click();
             },
             QJsonObject{{"name", "İçkilər"},
                         {"color", "#E74C3C"},
                         {"vatRate", 18.5},
                         {"sortOrder", -2}}},
            {"a sort that is no number",
             {},
             [&](CategoryEditDialog &editor) {
                 typed("categoryName", "İçkilər")(editor);
                 // Text that is no number does not block the save; the sort goes out as 0.
                 typed("categorySort", "birinci")(editor);
             },
             QJsonObject{
                     {"name", "İçkilər"}, {"color", "#3C6EF5"}, {"vatRate", 0}, {"sortOrder", 0}}},
            {"a stored category untouched keeps its colour and VAT",
             storedSoups(QStringLiteral("#3c6ef5"), QStringLiteral("http://127.0.0.1:1/s.png")),
             {},
             stored},
            {"a stored picture removed",
             storedSoups(QStringLiteral("#3c6ef5"), QStringLiteral("http://127.0.0.1:1/s.png")),
             [](CategoryEditDialog &editor) {
                 // Removing the picture sends an empty address instead of dropping the key, so the
                 // server is told to clear it.
                 editor.findChild<QToolButton *>("categoryImageRemove")->click();
             },
             storedWith("imageUrl", "")},
            {"a colour that is no colour is sent back",
             storedSoups(QStringLiteral("qırmızı"), QStringLiteral("http://127.0.0.1:1/s.png")),
             {},
             storedWith("color", "qırmızı")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the requests of the case before, so the single write expected below belongs to
        // this one.
        backend.clearRequests();
        CategoryEditDialog *editor = open(c.stored);
        ASSERT_NE(editor, nullptr);
        // Calling an empty std::function would throw.
        if (c.fill)
            c.fill(*editor);
        pressSave(editor, QStringLiteral("categoryEdit"));
        const QList<RecordedRequest> sent = writesTo(QStringLiteral("categories"));
        ASSERT_EQ(sent.size(), 1);
        // Compares the whole object, so a key too many fails as well as a missing one. The order
        // of keys does not matter.
        EXPECT_EQ(sent.first().json(), c.body) << sent.first().body.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([this] { return answered; }, 3000));
        EXPECT_EQ(answer, true);
    }
}

TEST_F(CategoryEditor, OnlyTheSameColourTextMarksASwatch)
{
    struct Case
    {
        const char *stored;
        const char *marked; // none: no swatch
    };
    // The second case is the colour a new category gets, but in small letters. It reads as the
    // same colour and still marks no swatch, because the text is what counts.
    for (const Case &c :
         {Case{"#27AE60", "swatch_27AE60"}, Case{"#3c6ef5", nullptr}, Case{"#123456", nullptr}}) {
        SCOPED_TRACE(c.stored);
        CategoryEditDialog *editor = open(storedSoups(QString::fromLatin1(c.stored), {}));
        ASSERT_NE(editor, nullptr);
        QStringList checked;
        for (ColorSwatch *swatch : editor->findChildren<ColorSwatch *>())
            if (swatch->isChecked())
                checked << swatch->objectName();
        // The list of all checked swatches is compared, so a second mark would fail too.
        EXPECT_EQ(checked, c.marked ? QStringList{QString::fromLatin1(c.marked)} : QStringList{});
        // Deleted at once, or the next open() could find this old editor in the window instead of
        // the new one.
        delete window.findChild<AppDialog *>();
    }
    EXPECT_EQ(colorOfText(QStringLiteral("#3C6EF5")), QColor(0x3C, 0x6E, 0xF5));
    EXPECT_EQ(colorOfText(QStringLiteral("#3c6ef5")), QColor(0x3C, 0x6E, 0xF5));
    // With eight digits the first pair is the alpha, so 80 is the last argument of the QColor
    // here.
    EXPECT_EQ(colorOfText(QStringLiteral("#803C6EF5")), QColor(0x3C, 0x6E, 0xF5, 0x80));
    // Text that names no colour, and no text at all, fall back to the theme's primary colour.
    EXPECT_EQ(colorOfText(QStringLiteral("qırmızı")), AppTheme::primary());
    EXPECT_EQ(colorOfText(QString()), AppTheme::primary());
}

TEST_F(CategoryEditor, APickedPictureIsCheckedUploadedAndItsAddressTaken)
{
    const QString prefix = t(tr::catImageUploadFailedPrefix) + QStringLiteral(": ");
    // Filled up to the limit exactly: 48 bytes and the limit less 48. The case with one byte more
    // is built from it and must be stopped before anything is sent.
    const QByteArray largest =
            kPngBytes + QByteArray(CatalogRepository::kMaxImageBytes - kPngBytes.size(), 'p');
    // An address on the fake server itself, which is accepted, in contrast to the plain http
    // address on another host further down.
    const QString local = backend.baseUrl().toString() + QStringLiteral("/files/a.png");
    struct Case
    {
        const char *name;
        const char *file;
        QByteArray bytes;
        std::optional<FakeResponse> reply; // none: nothing may be sent
        QString address;                   // the tile's address afterwards
        QString error;
    };
    // The cases fall into three groups: answers whose address is taken, answers that give an error
    // although the upload was sent, and files refused on the terminal with no request. In the last
    // two the tile's address stays empty and the error starts with the prefix.
    const std::vector<Case> cases{
            {"an address",
             "a.png",
             kPngBytes,
             FakeResponse::json(201, QJsonObject{{"url", "https://127.0.0.1:1/a.png"}}),
             "https://127.0.0.1:1/a.png",
             {}},
            {"an address in data",
             "a.png",
             kPngBytes,
             FakeResponse::json(201, QJsonObject{{"data", QJsonObject{{"url", local}}}}),
             local,
             {}},
            {"exactly the largest",
             "big.png",
             largest,
             FakeResponse::json(201, QJsonObject{{"url", "https://127.0.0.1:1/big.png"}}),
             "https://127.0.0.1:1/big.png",
             {}},
            {"a name without extension",
             "picture",
             kPngBytes,
             FakeResponse::json(201, QJsonObject{{"url", "https://127.0.0.1:1/p"}}),
             "https://127.0.0.1:1/p",
             {}},
            {"an empty address",
             "a.png",
             kPngBytes,
             FakeResponse::json(201, QJsonObject{{"url", ""}}),
             {},
             prefix + t(tr::catImageNoAddress)},
            {"a list",
             "a.png",
             kPngBytes,
             FakeResponse::json(201, QJsonArray{"https://127.0.0.1:1/a.png"}),
             {},
             prefix + t(tr::catImageNoAddress)},
            {"a relative address",
             "a.png",
             kPngBytes,
             FakeResponse::json(201, QJsonObject{{"url", "/files/a.png"}}),
             {},
             prefix + t(tr::catImageNoAddress)},
            {"an ftp address",
             "a.png",
             kPngBytes,
             FakeResponse::json(201, QJsonObject{{"url", "ftp://127.0.0.1:1/a.png"}}),
             {},
             prefix + t(tr::catImageNoAddress)},
            {"plain http elsewhere",
             "a.png",
             kPngBytes,
             FakeResponse::json(201, QJsonObject{{"url", "http://192.0.2.1/a.png"}}),
             {},
             prefix + t(tr::catImageNoAddress)},
            {"a refusal",
             "a.png",
             kPngBytes,
             FakeResponse::json(415, QJsonObject{{"message", "Unsupported image"}}),
             {},
             prefix + QStringLiteral("Unsupported image")},
            {"a byte more",
             "big.png",
             largest + "p",
             std::nullopt,
             {},
             prefix + t(tr::catImageTooBig)},
            {"a renamed text file",
             "menu.png",
             QByteArray("Şorbalar, içkilər"),
             std::nullopt,
             {},
             prefix + t(tr::catImageUnsupported)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        // Files that must not be sent set no reply; for them the count of uploads has to be 0.
        if (c.reply)
            backend.on("POST", kApi + "/storage/upload", *c.reply);
        // Set before the click, because the scripted picker answers during the click.
        picker.next = writeFile(QString::fromLatin1(c.file), c.bytes);
        CategoryEditDialog *editor = open(std::nullopt);
        ASSERT_NE(editor, nullptr);
        editor->imageTile()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->imageTile()->uploading(); }, 30000));
        // Gives a request that should not have been sent the time to arrive before they are
        // counted.
        pump(20);
        EXPECT_EQ(backend.countOf("POST", kApi + "/storage/upload"), c.reply ? 1 : 0);
        EXPECT_EQ(editor->imageTile()->address(), c.address);
        EXPECT_EQ(editor->errorText(), c.error);
        delete window.findChild<AppDialog *>();
    }
}

TEST_F(CategoryEditor, SaveWaitsForThePictureOnItsWay)
{
    FakeResponse held = FakeResponse::json(201, QJsonObject{{"url", "https://127.0.0.1:1/n.png"}});
    // The server keeps this answer back until releaseHeld(), which holds the upload in its middle
    // state for as long as the test needs.
    held.held = true;
    backend.on("POST", kApi + "/storage/upload", held);
    picker.next = writeFile(QStringLiteral("n.png"), kPngBytes);
    CategoryEditDialog *editor = open(std::nullopt);
    ASSERT_NE(editor, nullptr);
    editor->findChild<QLineEdit *>("categoryName")->setText(QStringLiteral("İçkilər"));
    editor->imageTile()->click();
    // Goes on once the request has reached the server, so the checks below really run during the
    // upload.
    ASSERT_TRUE(QTest::qWaitFor([this] { return backend.heldCount() == 1; }, 5000));
    auto *save = editor->findChild<QPushButton *>("categoryEditSave");
    EXPECT_FALSE(save->isEnabled());
    // A second pick while one runs asks nothing.
    editor->imageTile()->click();
    // The count stays at the first pick, so the second click never got as far as the picker.
    EXPECT_EQ(picker.asked, 1);
    backend.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->imageTile()->uploading(); }, 30000));
    EXPECT_TRUE(save->isEnabled());
    pressSave(editor, QStringLiteral("categoryEdit"));
    const QList<RecordedRequest> sent = writesTo(QStringLiteral("categories"));
    ASSERT_EQ(sent.size(), 1);
    // The category carries the address from the upload that was still running when Save was
    // disabled.
    EXPECT_EQ(sent.first().json().value("imageUrl").toString(),
              QStringLiteral("https://127.0.0.1:1/n.png"));
}

} // namespace

namespace {

using CategorySaveLook = CategoryEditor;

// While a save waits for the server, Save turns a ring in place of its check
// mark; the mark comes back with the answer.
TEST_F(CategorySaveLook, SaveTurnsARingWhileTheServerAnswers)
{
    FakeResponse held = FakeResponse::json(201, QJsonObject{});
    held.held = true;
    // Takes the place of the fixture's immediate 201 for new categories.
    backend.on("POST", kApi + "/menu/categories", held);
    CategoryEditDialog *editor = open(std::nullopt);
    ASSERT_NE(editor, nullptr);
    editor->findChild<QLineEdit *>("categoryName")->setText(QStringLiteral("İçkilər"));
    auto *save = editor->findChild<QPushButton *>("categoryEditSave");
    // The icon is drawn to an image before the click, to have the check mark to compare with.
    const QImage mark = save->icon().pixmap(20).toImage();
    EXPECT_FALSE(buttonBusy(save));
    save->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return backend.heldCount() == 1; }, 5000));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(buttonBusy(save));
    // Save is disabled by now, so the icon is asked for in its disabled look.
    const QImage first = save->icon().pixmap(20, QIcon::Disabled).toImage();
    // Images of different formats never compare equal, so the mark is converted first; what
    // differs is then the drawing.
    EXPECT_NE(first, mark.convertToFormat(first.format()));
    // The ring turns: a frame that differs comes within a moment, also on a
    // machine too busy to give the ring's timer its every tick.
    EXPECT_TRUE(QTest::qWaitFor(
            [&] { return save->icon().pixmap(20, QIcon::Disabled).toImage() != first; }, 3000))
            << "the ring turns";
    const QString out = testOutputPath(QStringLiteral("catalog_editors"));
    // QImage and QPixmap do not create missing directories when saving.
    QDir().mkpath(out);
    EXPECT_TRUE(window.grab().save(out + "/category-saving.png"));
    // The answer may close the dialog and take the button with it. The pointer turns null then,
    // and testing it first keeps the wait from touching a deleted button.
    QPointer<CategoryEditDialog> alive(editor);
    backend.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive || !buttonBusy(save); }, 5000));
}

} // namespace
