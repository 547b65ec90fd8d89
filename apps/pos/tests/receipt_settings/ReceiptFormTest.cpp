// The receipt form's rules apart from its widgets: what a save stores (trims,
// defaults, what it keeps of the current settings), who may change it, and
// how a picked logo is read, shrunk and refused.
#include "core/receipt/ReceiptForm.h"

#include "core/settings/SettingsService.h"

#include "TaskWait.h"
#include "TempHome.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Saves one form per case over a stored record that has changed in the meantime. The case's own
// check looks at the fields the form sets; the shared checks at the end make sure the rest still
// comes from the stored record.
TEST(ReceiptFormSave, TrimsTextsAndFillsEmptyLabels)
{
    // Starts with a logo and a menu address already stored, so the cases that clear them have
    // something to remove. On a blank record they would pass without any clearing.
    const RestaurantSettings current = RestaurantSettings{}.copyWith(
            {.name = QStringLiteral("Harbour"),
             .receiptLogoBase64 = QStringLiteral("b2xk"),
             .receiptQrMenuUrl = QStringLiteral("https://old.example"),
             .kotShowUrgentTag = true});
    struct Case
    {
        const char *name;
        RestaurantSettingsChanges form;
        // Receives the settings as toSave returned them, so each case states only the fields it
        // cares about.
        std::function<void(const RestaurantSettings &)> check;
    };
    // Empty text is handled by field: labels fall back to a default, addresses and the logo become
    // none, and the footer stays empty, so that a receipt can go without one.
    const QList<Case> cases = {
            {"texts trimmed",
             {.address = QStringLiteral("  Nizami 12 "),
              .phone = QStringLiteral(" 555 "),
              .vatNumber = QStringLiteral("\t123 "),
              .footerMessage = QStringLiteral("  Sağ olun  "),
              .receiptInstagram = QStringLiteral(" @harbour ")},
             [](const RestaurantSettings &s) {
                 EXPECT_EQ(s.address, QStringLiteral("Nizami 12"));
                 EXPECT_EQ(s.phone, QStringLiteral("555"));
                 EXPECT_EQ(s.vatNumber, QStringLiteral("123"));
                 EXPECT_EQ(s.footerMessage, QStringLiteral("Sağ olun"));
                 EXPECT_EQ(s.receiptInstagram, QStringLiteral("@harbour"));
             }},
            {"empty labels take their defaults",
             {.receiptAccountLabel = QStringLiteral("  "),
              .receiptQrMenuLabel = QString(),
              .receiptFeedbackQrLabel = QStringLiteral(" ")},
             [](const RestaurantSettings &s) {
                 // The label was two spaces, so trimming has to come before the test for empty;
                 // the other way round, blanks would be stored and the default never used.
                 EXPECT_EQ(s.receiptAccountLabel, QStringLiteral("Hesab"));
                 EXPECT_EQ(s.receiptQrMenuLabel, QStringLiteral("QR ilə menyu"));
                 EXPECT_EQ(s.receiptFeedbackQrLabel,
                           QStringLiteral("QR kodu skan et · Rəy bildirin"));
             }},
            {"an emptied address stores none",
             {.receiptQrMenuUrl = QStringLiteral("   "), .receiptFeedbackQrUrl = QString()},
             [](const RestaurantSettings &s) {
                 // Accepts both an unset address and an empty string, since either means there is
                 // none.
                 EXPECT_TRUE(s.receiptQrMenuUrl.value_or(QString()).isEmpty());
                 EXPECT_TRUE(s.receiptFeedbackQrUrl.value_or(QString()).isEmpty());
             }},
            {"an empty footer stays empty",
             {.footerMessage = QStringLiteral("  ")},
             [](const RestaurantSettings &s) { EXPECT_EQ(s.footerMessage, QString()); }},
            {"switches and choices as set",
             {.receiptShowLogo = false,
              .receiptShowSocials = true,
              .receiptShowDoubleTotal = false,
              .receiptFontPreset = QStringLiteral("bold"),
              .receiptUnifiedMode = true,
              .receiptPaperWidth = QStringLiteral("58mm"),
              .receiptEmphasis = QStringLiteral("normal"),
              .kotStationSize = QStringLiteral("large"),
              .kotChefNoteLines = 0,
              .kotAutoCut = false},
             [](const RestaurantSettings &s) {
                 EXPECT_FALSE(s.receiptShowLogo);
                 EXPECT_TRUE(s.receiptShowSocials);
                 EXPECT_FALSE(s.receiptShowDoubleTotal);
                 EXPECT_EQ(s.receiptFontPreset, QStringLiteral("bold"));
                 EXPECT_TRUE(s.receiptUnifiedMode);
                 EXPECT_EQ(s.receiptPaperWidth, QStringLiteral("58mm"));
                 EXPECT_EQ(s.receiptEmphasis, QStringLiteral("normal"));
                 EXPECT_EQ(s.kotStationSize, QStringLiteral("large"));
                 // Zero is a real choice here and must not be taken for a missing value and
                 // replaced by a default.
                 EXPECT_EQ(s.kotChefNoteLines, 0);
                 EXPECT_FALSE(s.kotAutoCut);
             }},
            {"no logo clears the stored one",
             {.clearLogo = true},
             [](const RestaurantSettings &s) { EXPECT_FALSE(s.receiptLogoBase64); }},
            {"an empty logo counts as none",
             {.receiptLogoBase64 = QString()},
             [](const RestaurantSettings &s) { EXPECT_FALSE(s.receiptLogoBase64); }},
            {"a new logo is stored",
             {.receiptLogoBase64 = QStringLiteral("bmV3")},
             [](const RestaurantSettings &s) {
                 EXPECT_EQ(s.receiptLogoBase64, QStringLiteral("bmV3"));
             }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The form was opened on the defaults; the stored record changed since.
        const RestaurantSettings form = current.copyWith(c.form);
        // Stands for a change made on another screen while this form was open: a new name and
        // automatic kitchen printing switched off. The form still carries the old values of both.
        RestaurantSettings changedElsewhere =
                current.copyWith({.name = QStringLiteral("Harbour Two"), .autoPrintKot = false});
        changedElsewhere.kotShowUrgentTag = true;
        RestaurantSettings formWithoutUrgent = form;
        // The form and the stored record now disagree on the urgent tag, so the saved value shows
        // which of them was used.
        formWithoutUrgent.kotShowUrgentTag = false;
        // The order of the arguments matters: the stored record comes first and the form second.
        // Both have the same type, so swapping them would still compile.
        const RestaurantSettings saved = ReceiptForm::toSave(changedElsewhere, formWithoutUrgent);
        c.check(saved);
        EXPECT_EQ(saved.name, QStringLiteral("Harbour Two")) << "fields of other screens kept";
        EXPECT_FALSE(saved.autoPrintKot);
        EXPECT_TRUE(saved.kotShowUrgentTag) << "the urgent tag stays as stored";
    }
}

TEST(ReceiptFormRoles, ManagersAndAdministratorsOnly)
{
    // Letter case doesn't matter, but the name is not trimmed: manager is admitted, while MANAGER
    // with a leading space is refused. An empty role is refused too.
    const struct
    {
        const char *role;
        bool admitted;
    } cases[] = {{"OWNER", true},      {"ADMIN", true},   {"SUPER_ADMIN", true},
                 {"MANAGER", true},    {"manager", true}, {"Super_Admin", true},
                 {"CASHIER", false},   {"WAITER", false}, {"KITCHEN", false},
                 {"RECEPTION", false}, {"", false},       {" MANAGER", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(ReceiptForm::admits(QString::fromLatin1(c.role)), c.admitted);
    }
}

// Writes the picture files that the logo tests load, into a temporary directory that belongs to
// the test.
class ReceiptLogoTest : public TempHomeTest
{
protected:
    // Returns the full path, ready for loadLogo. The content is written as given, so a name ending
    // in .png can hold anything.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Encodes a picture in memory and writes it under the given name. The format is passed
    // separately because several names have no suffix, which leaves the content to tell what the
    // file is.
    QString picture(const QString &name, int width, int height, const char *format,
                    bool noisy = false)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        // Plain red compresses to almost nothing, so the size limit needs a picture that doesn't.
        // The colours are worked out from the coordinates, jump from dot to dot and are the same
        // on each run.
        if (noisy)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    image.setPixel(
                            x, y,
                            qRgb((x * 7919 + y * 104729) % 251, (x * y) % 253, (x + y * 31) % 255));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return write(name, bytes);
    }
    // Lives as long as the test object and removes its files when destroyed, so each test starts
    // with an empty directory.
    QTemporaryDir dir;
};

TEST_F(ReceiptLogoTest, APictureBecomesAGreyPng200Wide)
{
    // The height follows the width to 200: 400 x 200 gives 100, and 300 x 101 gives 67.3, stored
    // as 67. A 50 x 50 picture is enlarged to 200 x 200. At 4000 x 10 the exact height is 0.5,
    // which must become 1, since an image of height 0 is empty.
    const struct
    {
        const char *name;
        int width;
        int height;
        const char *format;
        int expectedHeight;
    } cases[] = {{"wide png", 400, 200, "PNG", 100},
                 {"jpeg", 300, 101, "JPG", 67},
                 {"small", 50, 50, "PNG", 200},
                 {"thin", 4000, 10, "PNG", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = picture(QString::fromLatin1(c.name), c.width, c.height, c.format);
        const Result<QString> logo = waitOrThrow(ReceiptForm::loadLogo(path));
        ASSERT_TRUE(logo) << logo.failure().message.toStdString();
        // The logo is stored as base64 text, so it is decoded before the PNG signature and the
        // picture itself are checked.
        const QByteArray png = QByteArray::fromBase64(logo.value().toLatin1());
        EXPECT_TRUE(png.startsWith("\x89PNG"));
        const QImage image = QImage::fromData(png);
        EXPECT_EQ(image.width(), 200);
        EXPECT_EQ(image.height(), c.expectedHeight);
        EXPECT_TRUE(image.isGrayscale());
    }
}

TEST_F(ReceiptLogoTest, UnreadableHugeAndOversizedPicturesAreRefused)
{
    const Result<QString> text =
            waitOrThrow(ReceiptForm::loadLogo(write(QStringLiteral("notes.png"), "not a picture")));
    ASSERT_FALSE(text);
    // A file that can be read but not decoded is reported as unexpected, not as refused. The huge
    // file below relies on this difference.
    EXPECT_EQ(text.failure().kind, FailureKind::unexpected);

    const Result<QString> missing =
            waitOrThrow(ReceiptForm::loadLogo(dir.filePath(QStringLiteral("gone.png"))));
    EXPECT_FALSE(missing);

    // Over 10 MiB: refused without being read (it is not even a picture).
    const Result<QString> huge = waitOrThrow(ReceiptForm::loadLogo(
            write(QStringLiteral("huge.png"), QByteArray(10 * 1024 * 1024 + 1, 'x'))));
    ASSERT_FALSE(huge);
    // The content is no picture either, so decoding it would have given unexpected, as for
    // notes.png. The kind refused shows that the size was judged first. The file is one byte over
    // 10 MiB.
    EXPECT_EQ(huge.failure().kind, FailureKind::refused);

    // Noise compresses badly: tall enough, its PNG passes 80000 base64 characters.
    const Result<QString> noisy = waitOrThrow(
            ReceiptForm::loadLogo(picture(QStringLiteral("noise.png"), 200, 600, "PNG", true)));
    // The picture is already 200 wide, so it keeps its 600 rows: 120000 grey dots. The 80000
    // characters hold 60000 bytes of PNG, so it would fit only if it shrank to half a byte per
    // dot.
    ASSERT_FALSE(noisy);
    EXPECT_EQ(noisy.failure().kind, FailureKind::refused);
}

// The limit itself is allowed. It counts base64 characters and not bytes of the picture; four
// characters carry three bytes, so 80000 of them hold 60000.
TEST(ReceiptLogoLimit, EightyThousandCharactersFitOneMoreDoesNot)
{
    EXPECT_TRUE(ReceiptForm::logoFits(QString(80000, QLatin1Char('A'))));
    EXPECT_FALSE(ReceiptForm::logoFits(QString(80001, QLatin1Char('A'))));
}

} // namespace
