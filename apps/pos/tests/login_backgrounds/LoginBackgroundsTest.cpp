// The sign-in background: own pictures taken only as whole JPEG, PNG or WebP
// copies within the size limit, the setting changed only once the copy is
// whole (also when the terminal dies while copying), and the settings screen
// on its real widgets: templates, an own picture, refusals and the reset.
#include "TaskWait.h"
#include "TempHome.h"
#include "KilledChild.h"
#include "fixtures/FileSecureStore.h"
#include "fixtures/RecordingSecureStore.h"

#include "core/app/TerminalServices.h"
#include "core/auth/BackgroundPictures.h"
#include "printing/PrintLayout.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/settings/LoginBackgroundService.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/DeviceConfigBackup.h"
#include "features/auth/AuthParts.h"
#include "features/auth/LoginParts.h"
#include "features/settings/MainScreenSettingsScreen.h"
#include "features/settings/login_templates/LoginTemplate.h"
#include "platform/i18n/keys/set.h"
#include "fixtures/ProgramServices.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// Runs the background service, and the settings screen on top of it, in a temporary home, and
// after each step compares the stored choice ("template:" and an id, or "file:" and a path) with
// the files in the backgrounds folder. The helpers build pictures in memory, whole, cut, padded or
// with a forged header, and the fixture writes them out as picked files. The kill test starts a
// child test that changes the background in a loop, and then inspects what the dead child left on
// disk. The variable named here both switches that child on and gives it its folder. The screen
// tests inherit the service fixture and add a fake file picker.
constexpr const char *kBackgroundKillVariable = "VELMORA_TEST_BACKGROUND_KILL_FOLDER";

// The buffer writes straight into the returned array, and quality -1 leaves the choice to Qt. The
// check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return bytes;
}

// A picture with detail in it, so its encodings are not trivially small.
QImage noisyPicture(int width, int height, quint32 seed = 7)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same pixels in every run, so the encoded sizes do not drift between
    // runs.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 keeps one 32-bit QRgb for each pixel, which makes this cast valid. Each row
        // is fetched through scanLine instead of being counted on from the first.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x % 256, y % 256, int(random.bounded(256)));
    }
    return image;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit: it starts with all bits set, uses the
// reflected polynomial and is inverted at the end.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // Without the cast a byte such as 0x89 could be a negative char, and its sign bits would
        // flip the upper 24 bits of the sum.
        crc ^= quint8(byte);
        // Subtracting the lowest bit from zero gives a mask of all ones when the bit is set and
        // zero otherwise, so the polynomial is applied only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header claims 30000 × 30000 pixels: more than Qt lets a
// picture allocate, so it must be refused before any decoding.
QByteArray pngClaimingHugeSize()
{
    QByteArray png = encoded(noisyPicture(4, 4), "PNG");
    // IHDR's data starts at 16 (signature 8, length 4, type 4); its CRC at 29.
    const auto putBig = [&png](int at, quint32 value) {
        // PNG numbers have their highest byte first: 30000 is 0x7530 and is written as 00 00 75
        // 30.
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    // The width is at 16 and the height at 20. At four bytes a pixel the claimed picture would
    // need 3.6 billion bytes.
    putBig(16, 30000);
    putBig(20, 30000);
    // The sum covers the chunk type and its 13 data bytes, 17 in all from offset 12, so it has to
    // be taken after both sizes are written. With the old sum the picture could be refused as
    // damaged, and its size would not be what is tested.
    putBig(29, crc32Of(png.mid(12, 17)));
    return png;
}

// Adds zeros after the end of the picture, so only the file size changes and the picture still
// decodes. The wanted size must not be below the present length.
QByteArray paddedTo(QByteArray bytes, qint64 size)
{
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// Anchored at both ends and limited to three lower-case extensions. The kill test relies on this
// to tell a finished copy from one still under its temporary name.
QString copyNamePattern()
{
    return QStringLiteral("^login-bg-\\d+(-\\d+)?\\.(jpg|png|webp)$");
}

// Gives each test a fresh settings service and a background service over it. The background
// service works on the settings object by reference, so it is declared after it and is destroyed
// first.
class LoginBackgroundsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The store has to be in place before the settings service below is made on the program's
        // secure storage.
        store = &RecordingSecureStore::install();
        // The backup belongs to the whole program, so what an earlier test left in it would
        // otherwise reach this one.
        programBackup().resetForTests();
        settings = std::make_unique<SettingsService>(programSecureStorage(), printLayout);
        // Loading may already be over when the constructor returns. The signal is awaited only if
        // it is not, since a signal that has already been sent would never arrive here.
        if (!settings->isLoaded()) {
            QSignalSpy loaded(settings.get(), &SettingsService::loaded);
            ASSERT_TRUE(loaded.wait(5000));
        }
        // Only the path is chosen here; the folder is not made. One test depends on that to put a
        // file in its place.
        folder = homePath() + QStringLiteral("/local/backgrounds");
        backgrounds = std::make_unique<LoginBackgroundService>(*settings, folder);
    }

    // The file is closed when the function ends, so its bytes are on disk before the caller uses
    // the path.
    QString writeSource(const QString &name, const QByteArray &bytes)
    {
        const QString path = homePath() + QStringLiteral("/picked/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QStringList copies() const
    {
        // Hidden files are listed too, so a leftover under a hidden name changes the result.
        // Sorting makes two listings comparable, and a missing folder gives an empty list.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QString stored() const { return settings->state().loginBackground; }

    RecordingSecureStore *store = nullptr;
    PrintLayoutHolder printLayout;
    std::unique_ptr<SettingsService> settings;
    QString folder;
    std::unique_ptr<LoginBackgroundService> backgrounds;
};

TEST_F(LoginBackgroundsTest, OnlyWholePicturesWithinTheLimitAreCopiedUnderTheirDecodedFormat)
{
    const QImage picture = noisyPicture(320, 200);
    const QByteArray jpeg = encoded(picture, "JPEG", 90);
    const QByteArray png = encoded(picture, "PNG");
    const QByteArray webp = encoded(picture, "WEBP", 80);
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                           "<rect width='10' height='10' fill='red'/></svg>";
    const qint64 limit = LoginBackgroundService::kMaxPictureBytes;
    // Pins the limit at 10 × 1024 × 1024 bytes, so changing the constant has to be a deliberate
    // step here as well.
    ASSERT_EQ(limit, 10485760);
    struct Case
    {
        QString name;
        QByteArray bytes;
        QString extension;   // of the copy, when taken
        const char *refusal; // the text shown, when refused
    };
    // The extension follows the decoded bytes and not the name: mislabelled.png holds a JPEG and
    // becomes a .jpg. A file of exactly the limit is taken and one byte more is refused. The
    // halved files still begin with a valid header, so looking at the header alone would let them
    // through.
    const QList<Case> cases = {
            {"photo.jpg", jpeg, "jpg", nullptr},
            {"PHOTO.PNG", png, "png", nullptr},
            {"mislabelled.png", jpeg, "jpg", nullptr},
            {"photo.webp", webp, "webp", nullptr},
            {"exactly-the-limit.png", paddedTo(png, limit), "png", nullptr},
            {"one-byte-over.png", paddedTo(png, limit + 1), {}, tr::setBgImageTooBig},
            {"far-over.jpg", paddedTo(jpeg, 3 * limit), {}, tr::setBgImageTooBig},
            {"notes.png", "Just some text, not a picture.\n", {}, tr::setBgImageNotPicture},
            {"empty.jpg", {}, {}, tr::setBgImageNotPicture},
            {"drawing.png", svg, {}, tr::setBgImageNotPicture},
            {"cut-short.jpg", jpeg.left(jpeg.size() / 2), {}, tr::setBgImageNotPicture},
            {"cut-short.png", png.left(png.size() / 2), {}, tr::setBgImageNotPicture},
            {"cut-short.webp", webp.left(webp.size() / 2), {}, tr::setBgImageNotPicture},
            {"huge-claim.png", pngClaimingHugeSize(), {}, tr::setBgImageNotPicture},
    };
    const QRegularExpression copyName(copyNamePattern());
    QString lastCopy;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Each case starts from the wine template, so a refusal can be seen to leave the choice
        // alone and a success to replace it.
        ASSERT_TRUE(waitOrThrow(backgrounds->selectTemplate(QStringLiteral("wine"))));
        const QStringList before = copies();
        const QString source = writeSource(c.name, c.bytes);
        const Result<QString> taken = waitOrThrow(backgrounds->useOwnPicture(source));
        // A null refusal marks a case that must be taken.
        if (c.refusal) {
            ASSERT_FALSE(taken);
            EXPECT_EQ(taken.failure().message, t(c.refusal));
            EXPECT_EQ(stored(), QStringLiteral("template:wine"));
            EXPECT_EQ(copies(), before);
            continue;
        }
        ASSERT_TRUE(taken) << taken.failure().message.toStdString();
        const QFileInfo copy(taken.value());
        EXPECT_EQ(copy.absolutePath(), QDir(folder).absolutePath());
        EXPECT_TRUE(copyName.match(copy.fileName()).hasMatch()) << copy.fileName().toStdString();
        EXPECT_EQ(copy.suffix(), c.extension);
        EXPECT_EQ(stored(), QStringLiteral("file:") + taken.value());
        QFile file(taken.value());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The copy must match byte for byte, padding included, so the picture is not encoded
        // again. Comparing inside EXPECT_TRUE keeps megabytes of data out of a failure message.
        EXPECT_TRUE(file.readAll() == c.bytes);
        // Exactly one file is added and the earlier copies stay, so no temporary file may be left
        // behind.
        EXPECT_EQ(copies().size(), before.size() + 1);
        lastCopy = taken.value();
    }
    // The picked file no longer matters: the copy stays when it goes.
    EXPECT_TRUE(QFile::remove(homePath() + QStringLiteral("/picked/photo.webp")));
    EXPECT_FALSE(QImage(lastCopy).isNull());
}

TEST_F(LoginBackgroundsTest, TheSettingNamesACopyOnlyOnceItIsWholeAndEachPickMakesItsOwn)
{
    const QByteArray jpeg = encoded(noisyPicture(800, 600), "JPEG", 95);
    const QString source = writeSource(QStringLiteral("same.jpg"), jpeg);
    QStringList namedWhole;
    // The handler runs directly inside the signal, so it reads the file at the very moment the
    // setting first names it. Reading after the call had returned would not show a setting stored
    // too early.
    QObject::connect(
            settings.get(), &SettingsService::changed, [&](const RestaurantSettings &state) {
                if (!state.loginBackground.startsWith(QLatin1String("file:")))
                    return;
                // Skips the five characters of "file:" to get the path.
                QFile file(state.loginBackground.mid(5));
                const bool whole = file.open(QIODevice::ReadOnly) && file.readAll() == jpeg;
                namedWhole.append(whole ? QStringLiteral("whole") : QStringLiteral("not whole"));
            });
    const Result<QString> first = waitOrThrow(backgrounds->useOwnPicture(source));
    const Result<QString> second = waitOrThrow(backgrounds->useOwnPicture(source));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // Both picks use the same source, yet the second must not reuse or overwrite the first copy.
    EXPECT_NE(first.value(), second.value());
    EXPECT_EQ(stored(), QStringLiteral("file:") + second.value());
    EXPECT_EQ(namedWhole, QStringList({"whole", "whole"}));
    EXPECT_EQ(copies().size(), 2);

    // The reset is the brand template; earlier copies stay where they are.
    ASSERT_TRUE(waitOrThrow(backgrounds->selectTemplate(QStringLiteral("teal"))));
    EXPECT_EQ(stored(), QStringLiteral("template:teal"));
    EXPECT_EQ(copies().size(), 2);
}

TEST_F(LoginBackgroundsTest, ACopyThatCannotBeWrittenLeavesTheChoiceAsItWas)
{
    ASSERT_TRUE(waitOrThrow(backgrounds->selectTemplate(QStringLiteral("gold"))));
    const QString source =
            writeSource(QStringLiteral("fine.png"), encoded(noisyPicture(64, 64), "PNG"));
    // The folder's place is taken by a file: the folder cannot be made.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    // Opening for writing creates the file, which is all the blocker needs. Its parent folder had
    // to be made first, or the open would fail.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Result<QString> taken = waitOrThrow(backgrounds->useOwnPicture(source));
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.failure().message, t(tr::setBgImageNotSaved));
    EXPECT_EQ(stored(), QStringLiteral("template:gold"));

    // The blocker is still there, yet the message is about reading: a missing source is reported
    // before the blocked folder matters.
    const Result<QString> missing = waitOrThrow(
            backgrounds->useOwnPicture(homePath() + QStringLiteral("/picked/gone.png")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().message, t(tr::setBgImageNotRead));
    EXPECT_EQ(stored(), QStringLiteral("template:gold"));
}

// A terminal killed while it changes the background, its settings in a store
// that outlives it, leaves the old choice or the new one, never a choice
// naming a picture cut short; nor a picture cut short under a copy's name.
TEST_F(LoginBackgroundsTest, KilledWhileChangingTheBackgroundItLeavesAWholeChoice)
{
    const QString killFolder = homePath() + QStringLiteral("/killed/backgrounds");
    const QString storeFile = homePath() + QStringLiteral("/killed/store.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(storeFile).absolutePath()));
    // Noise at a high quality keeps the file large, so there is more to write and more time for
    // the kill to fall within a copy.
    const QByteArray jpeg = encoded(noisyPicture(1600, 1200), "JPEG", 97);
    writeSource(QStringLiteral("big.jpg"), jpeg);
    const QRegularExpression copyName(copyNamePattern());
    const QString key = QStringLiteral("settings_login_background");
    // Accepts the wine template, or a path with a finished copy's name whose bytes equal the
    // source. An empty value, which is what a missing key gives, is refused.
    const auto wholeChoice = [&](const QString &value) {
        if (value == QLatin1String("template:wine"))
            return true;
        if (!value.startsWith(QLatin1String("file:")))
            return false;
        QFile file(value.mid(5));
        return copyName.match(QFileInfo(file).fileName()).hasMatch()
                && file.open(QIODevice::ReadOnly) && file.readAll() == jpeg;
    };
    // Counts the picture choices found over all runs. Without it the test could pass although each
    // child died before choosing the picture.
    int fileChoices = 0;
    // Six runs kill the child within 0.6 s of its first write. On a machine
    // so busy that none of them got as far as choosing the picture, further
    // runs give it longer each time, so the new choice is checked too.
    for (int run = 0; run < 6 || (fileChoices == 0 && run < 12); ++run) {
        SCOPED_TRACE(run);
        // The first six runs use 600 ms. Run 6 then gets 600 × 2 = 1200 ms, and the last possible
        // one, run 11, gets 4200 ms.
        const int latestKillMs = run < 6 ? 600 : 600 * (run - 4);
        // Folder and store file are the same for each run, so a child starts from whatever the one
        // killed before it left behind.
        const KilledChildRun child =
                runChildUntilKilled(QStringLiteral("LoginBackgroundKillChild.*"),
                                    {{kBackgroundKillVariable, killFolder},
                                     {QStringLiteral("VELMORA_TEST_BACKGROUND_STORE"), storeFile},
                                     {QStringLiteral("VELMORA_TEST_BACKGROUND_SOURCE"),
                                      homePath() + QStringLiteral("/picked/big.jpg")}},
                                    20, latestKillMs);
        ASSERT_TRUE(child.started) << child.output.toStdString();
        // What a start would find: the key as stored, or an unfinished batch's value.
        const QMap<QString, QString> values = FileSecureStore::readFile(storeFile);
        QStringList candidates = {values.value(key)};
        // The journal may hold no batch, and the loop then runs over an empty list.
        const auto batch =
                AppSecureStorage::journalBatch(values.value(AppSecureStorage::batchJournalKey()));
        for (const SecureWrite &write : batch.value_or(QList<SecureWrite>{})) {
            // Only writes to this key count, and one without a value has nothing to check.
            if (write.key == key && write.value)
                candidates.append(*write.value);
        }
        // Both the stored value and the one in the journal must be whole, because either could be
        // the choice after a restart.
        for (const QString &value : candidates) {
            EXPECT_TRUE(wholeChoice(value)) << value.toStdString();
            fileChoices += value.startsWith(QLatin1String("file:"));
        }
    }
    EXPECT_GT(fileChoices, 0);
    // Checks the finished copies of all runs together, including those no setting came to name.
    for (const QString &name : QDir(killFolder).entryList(QDir::Files)) {
        if (!copyName.match(name).hasMatch())
            continue; // an unfinished copy under its temporary name
        QFile file(killFolder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == jpeg) << name.toStdString();
    }
}

// The child: a template, then the picture, again and again until it is killed,
// its settings in the parent's store file.
TEST(LoginBackgroundKillChild, ChangesTheBackgroundUntilKilled)
{
    // In an ordinary run of all tests the variable is not set. The skip is needed because the loop
    // below does not end by itself.
    if (qEnvironmentVariableIsEmpty(kBackgroundKillVariable))
        GTEST_SKIP() << "runs only as the child of the background kill test";
    // The backend is a file, so what was stored survives the kill. It must be set before the
    // settings service is made on this storage.
    programSecureStorage().setBackend(std::make_unique<FileSecureStore>(
            qEnvironmentVariable("VELMORA_TEST_BACKGROUND_STORE")));
    PrintLayoutHolder printLayout;
    SettingsService settings(programSecureStorage(), printLayout);
    if (!settings.isLoaded()) {
        QSignalSpy loaded(&settings, &SettingsService::loaded);
        ASSERT_TRUE(loaded.wait(20000));
    }
    LoginBackgroundService backgrounds(settings, qEnvironmentVariable(kBackgroundKillVariable));
    const QString source = qEnvironmentVariable("VELMORA_TEST_BACKGROUND_SOURCE");
    WritingAnnouncement writing;
    // Only the kill or a failed check ends the loop. Going back to the template each round makes
    // the picture a real change again, so both directions can be interrupted.
    for (;;) {
        writing.beforeRound();
        ASSERT_TRUE(waitOrThrow(backgrounds.selectTemplate(QStringLiteral("wine"))));
        const Result<QString> taken = waitOrThrow(backgrounds.useOwnPicture(source));
        ASSERT_TRUE(taken) << taken.failure().message.toStdString();
    }
}

// A picture from the network is taken only as the format its answer names.
TEST(BackgroundPicturesTest, OnlyJpegPngAndWebpAnswersAreDecoded)
{
    // An empty format means the answer is refused. Case, surrounding blanks and anything after a
    // semicolon do not count, and image/jpg is accepted as another name for JPEG.
    const QList<QPair<QByteArray, QByteArray>> cases = {
            {"image/jpeg", "jpeg"},
            {"IMAGE/PNG; charset=binary", "png"},
            {" image/webp ", "webp"},
            {"image/jpg", "jpeg"},
            {"image/svg+xml", ""},
            {"image/gif", ""},
            {"image/tiff", ""},
            {"text/html; charset=utf-8", ""},
            {"application/octet-stream", ""},
            {"", ""},
    };
    for (const auto &[contentType, format] : cases)
        EXPECT_EQ(BackgroundPictures::pictureFormatOf(contentType), format) << contentType.data();
}

// --- the screen ---------------------------------------------------------------

class MainScreenSettingsTest : public LoginBackgroundsTest
{
protected:
    // The screen works on the fixture's settings and background service, so a test has to let go
    // of it before the fixture is torn down. The picker reads nextPick at the time of the click,
    // so no system dialog opens and a test sets the path just before clicking.
    std::unique_ptr<MainScreenSettingsScreen> openScreen()
    {
        auto screen = std::make_unique<MainScreenSettingsScreen>(
                MainScreenSettingsSources{.settings = *settings,
                                          .backgrounds = *backgrounds,
                                          .pickFile = [this](QWidget *) { return nextPick; },
                                          .back = {}});
        screen->resize(1200, 800);
        // A child widget reports itself visible only when its window is shown, and the tests ask
        // for that.
        screen->show();
        return screen;
    }

    // Writes past the background service, so values can be stored that no tap would produce, such
    // as an unknown template. It blocks until the update has finished and leaves the other
    // settings as they are.
    void storeChoice(const QString &value)
    {
        QCoro::waitFor(settings->update(settings->state().copyWith({.loginBackground = value})));
    }

    static QString statusOf(QWidget &screen)
    {
        return screen.findChild<QLabel *>(QStringLiteral("backgroundStatus"))->text();
    }
    // Returns a list and not a single id, so two cards marked at once would fail a comparison too.
    static QStringList currentCards(QWidget &screen)
    {
        QStringList ids;
        for (auto *card : screen.findChildren<TemplateCard *>()) {
            if (card->isCurrent())
                ids.append(card->loginTemplate().id);
        }
        return ids;
    }
    static QPushButton *button(QWidget &screen, const char *name)
    {
        return screen.findChild<QPushButton *>(QLatin1String(name));
    }
    static QImage drawn(const std::function<void(QPainter &, const QRectF &)> &paint)
    {
        QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined memory. Clearing it makes pixel comparisons depend only on
        // what was painted.
        image.fill(0);
        QPainter painter(&image);
        paint(painter, QRectF(0, 0, 300, 200));
        return image;
    }

    // The path the fake picker hands back; empty stands for a cancelled dialog.
    QString nextPick;
};

TEST_F(MainScreenSettingsTest, TheStoredChoiceShowsInPreviewStatusCardsAndReset)
{
    const QString prefix = t(tr::setBgActivePrefix) + QLatin1Char(' ');
    struct Case
    {
        QString value;
        QString status;
        QStringList current;
        QString previewTemplate;
        bool reset;
    };
    // An unknown template shows its raw id but previews teal. A picture file that is missing still
    // counts as an own picture in the status and keeps the reset button, though the preview falls
    // back to teal.
    const QList<Case> cases = {
            {"template:velvet", prefix + "Velvet", {"velvet"}, "velvet", false},
            {"template:nope", prefix + "nope", {}, "teal", false},
            {"url:https://cdn.test/bg.jpg", t(tr::setBgDefault), {}, "teal", false},
            {"file:/no/such/picture.png", t(tr::setBgActiveCustom), {}, "teal", true},
    };
    // One screen stays open for all cases, so each stored value has to reach it through the
    // settings and not through its constructor.
    auto screen = openScreen();
    auto *preview = screen->findChild<BackgroundPreview *>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        storeChoice(c.value);
        EXPECT_EQ(statusOf(*screen), c.status);
        EXPECT_EQ(currentCards(*screen), c.current);
        EXPECT_EQ(preview->shownTemplate().id, c.previewTemplate);
        EXPECT_FALSE(preview->showsOwnPicture());
        EXPECT_EQ(button(*screen, "backgroundReset")->isVisible(), c.reset);
    }
}

TEST_F(MainScreenSettingsTest, ATappedTemplateIsStoredAndTheSignInScreenDrawsIt)
{
    auto screen = openScreen();
    TemplateCard *velvet = screen->findChild<TemplateCard *>(QStringLiteral("templateCard_velvet"));
    ASSERT_NE(velvet, nullptr);
    QTest::mouseClick(velvet, Qt::LeftButton);
    // The tap only starts the change. The wait runs the event loop until the screen is no longer
    // busy, and only then is the stored value checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isBusy(); }));
    EXPECT_EQ(stored(), QStringLiteral("template:velvet"));
    EXPECT_EQ(currentCards(*screen), QStringList{"velvet"});

    // The sign-in screens' road from the stored value to their background.
    HeroPicture hero(TerminalServices::current().backgroundPictures(), {}, /*glow=*/false);
    showLoginBackground(hero, resolveLoginBackground(loginBackgroundChoice(stored(), {})));
    // The same size as the images made by drawn(), since the pictures are compared pixel by pixel
    // without scaling.
    hero.resize(300, 200);
    const QImage shown = drawn([&](QPainter &painter, const QRectF &) { hero.render(&painter); });
    const QImage expected = drawn([](QPainter &painter, const QRectF &area) {
        LoginTemplate::byId(QStringLiteral("velvet"))->build(painter, area);
    });
    // Teal is what other choices fall back to, so the picture must also differ from it. Otherwise
    // a fallback could pass for the chosen template.
    const QImage teal = drawn([](QPainter &painter, const QRectF &area) {
        LoginTemplate::teal().build(painter, area);
    });
    // The hero puts its title badge in the top-left corner; compare below it.
    const QRect below(0, 100, 300, 100);
    EXPECT_EQ(shown.copy(below), expected.copy(below));
    EXPECT_NE(shown.copy(below), teal.copy(below));
}

TEST_F(MainScreenSettingsTest, AnOwnPictureIsTakenARefusedOneShowsWhyAndResetReturnsToTeal)
{
    // Neither the template that reset returns to nor a picture, so an unwanted change in either
    // direction would show.
    storeChoice(QStringLiteral("template:sky"));
    auto screen = openScreen();
    QPushButton *pick = button(*screen, "backgroundPick");
    auto *errorBox = screen->findChild<QWidget *>(QStringLiteral("backgroundError"));

    // A text file named as a picture: refused, shown, nothing changes.
    nextPick = writeSource(QStringLiteral("notes.png"), "not a picture");
    QTest::mouseClick(pick, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isBusy(); }));
    EXPECT_TRUE(errorBox->isVisible());
    EXPECT_EQ(screen->errorText(), t(tr::setBgImageNotPicture));
    EXPECT_EQ(stored(), QStringLiteral("template:sky"));

    // A cancelled picker does nothing.
    nextPick.clear();
    QTest::mouseClick(pick, Qt::LeftButton);
    // Checked right after the click without waiting: an empty path must not start any work.
    EXPECT_FALSE(screen->isBusy());

    nextPick = writeSource(QStringLiteral("room.PNG"), encoded(noisyPicture(400, 300), "PNG"));
    QTest::mouseClick(pick, Qt::LeftButton);
    // Read before the event loop runs again, while the copy is still under way. The disabled
    // button keeps a second pick from starting in the meantime.
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(pick->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isBusy(); }));
    ASSERT_TRUE(stored().startsWith(QLatin1String("file:")));
    // The picked name ends in .PNG, but the copy gets the lower-case extension of its decoded
    // format.
    EXPECT_TRUE(stored().endsWith(QLatin1String(".png")));
    EXPECT_EQ(statusOf(*screen), t(tr::setBgActiveCustom));
    EXPECT_TRUE(screen->findChild<BackgroundPreview *>()->showsOwnPicture());
    EXPECT_TRUE(currentCards(*screen).isEmpty());

    QPushButton *reset = button(*screen, "backgroundReset");
    ASSERT_TRUE(reset->isVisible());
    QTest::mouseClick(reset, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isBusy(); }));
    EXPECT_EQ(stored(), QStringLiteral("template:teal"));
    // With teal chosen there is nothing left to reset, so the button goes away.
    EXPECT_FALSE(reset->isVisible());
    EXPECT_EQ(currentCards(*screen), QStringList{"teal"});
}

TEST_F(MainScreenSettingsTest, TheGridHasMoreColumnsAsItWidens)
{
    // The steps are at 540, 800 and 1100, and each is tested on both sides, as with 539 giving 2
    // columns and 540 giving 3.
    const QList<QPair<int, int>> widths = {{500, 2},  {539, 2},  {540, 3},  {799, 3}, {800, 4},
                                           {1000, 4}, {1099, 4}, {1100, 5}, {1200, 5}};
    for (const auto &[width, columns] : widths)
        EXPECT_EQ(MainScreenSettingsScreen::columnsFor(width), columns) << width;

    auto screen = openScreen();
    auto *grid = screen->findChild<QWidget *>(QStringLiteral("templateGrid"));
    for (int width : {500, 1000}) {
        // The grid itself is resized, not the screen, so the width under test is exact. The cards
        // are read straight afterwards, so they must be laid out during the resize.
        grid->resize(width, grid->height());
        // Cards in one column share their left edge, so the number of different edges is the
        // number of columns, as long as the first row is full.
        QSet<int> lefts;
        for (auto *card : screen->findChildren<TemplateCard *>()) {
            lefts.insert(card->x());
            // Sizes are whole pixels, so the ratio can only be near 1.4: a card 240 wide and 171
            // high gives about 1.404.
            EXPECT_NEAR(double(card->width()) / card->height(), 1.4, 0.05);
            EXPECT_LE(card->geometry().right(), width);
        }
        EXPECT_EQ(lefts.size(), MainScreenSettingsScreen::columnsFor(width)) << width;
    }
}

} // namespace
