// The receipt's header, amount-line and menu-QR switches in the text and
// raster forms: what is switched on prints, what is switched off does not,
// on both paper widths; and the raster form of a receipt with every part
// shown against its golden file.
#include "EscPosDecoder.h"
#include "Fixtures.h"

#include "printing/RasterReceiptBuilder.h"
#include "printing/ThermalPrinterService.h"

#include <QDir>
#include <QFile>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>

#include "TestPaths.h"

using namespace velmora::printing;

namespace {

// One part of the receipt a switch governs, as the text form and the raster
// form print it (the raster form's texts are its line texts; the logo and QR
// codes are printer commands in both).
struct ReceiptPart
{
    // Ties a part to SwitchCase::hidden. A misspelt name there hides nothing, so the test would go
    // on expecting the part to print.
    const char *name;
    QString text;
    QString raster;
};

// The text form prints plain Latin letters and is decoded with " | " between columns. The raster
// form keeps the Azerbaijani letters and pads its amount lines with spaces to 32 characters:
// "Endirim:" is 8, then 15 spaces, then 9 for the amount. The same raster text is expected on both
// paper widths.
const QList<ReceiptPart> &receiptParts()
{
    static const QList<ReceiptPart> parts{
            {"logo", QStringLiteral("{raster 200x80}"), QStringLiteral("{raster 200x80}")},
            {"address", QStringLiteral("Nizami kuc. 12, Baki"),
             QStringLiteral("Nizami küç. 12, Bakı")},
            {"phone", QStringLiteral("Tel: +994 12 555 44 33"),
             QStringLiteral("Tel: +994 12 555 44 33")},
            {"vat number", QStringLiteral("VOEN: 1234567891"), QStringLiteral("VÖEN: 1234567891")},
            {"instagram", QStringLiteral("Instagram: @dadli.ev"),
             QStringLiteral("Instagram: @dadli.ev")},
            {"tiktok", QStringLiteral("TikTok: @dadliev"), QStringLiteral("TikTok: @dadliev")},
            {"discount", QStringLiteral("Endirim | -2.50 AZN"),
             QStringLiteral("Endirim:               -2.50 AZN")},
            {"vat", QStringLiteral("EDV | 4.31 AZN"),
             QStringLiteral("ƏDV:                    4.31 AZN")},
            {"menu qr", QStringLiteral("{qr store \"https://menu.example/dadli-ev\"}"),
             QStringLiteral("{qr store \"https://menu.example/dadli-ev\"}")},
    };
    return parts;
}

struct SwitchCase
{
    // Becomes part of the generated test name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    // Edits a layout in which every part is shown, so a case only describes what it takes away.
    std::function<void(ReceiptLayout &)> change;
    QStringList hidden; // names of the parts that must not print
};

// Lets GoogleTest name the case in its messages; without it the parameter would be dumped as raw
// bytes.
std::ostream &operator<<(std::ostream &os, const SwitchCase &c)
{
    return os << c.name;
}

// A part can be missing for several reasons: its switch is off, its value is absent or blank, or
// the logo gives no picture. Each reason has its own case, and in each the remaining parts must
// still print. Switching the socials off hides two parts, while one empty social hides only its
// own line.
const std::vector<SwitchCase> &switchCases()
{
    static const std::vector<SwitchCase> all{
            {"everything_shown", [](ReceiptLayout &) {}, {}},
            {"logo_off", [](ReceiptLayout &l) { l.showLogo = false; }, {"logo"}},
            {"no_logo_stored", [](ReceiptLayout &l) { l.logoBase64.reset(); }, {"logo"}},
            {"unreadable_logo",
             [](ReceiptLayout &l) { l.logoBase64 = QStringLiteral("bm90IGFuIGltYWdl"); },
             {"logo"}},
            {"address_off", [](ReceiptLayout &l) { l.showAddress = false; }, {"address"}},
            {"phone_off", [](ReceiptLayout &l) { l.showPhone = false; }, {"phone"}},
            {"vat_number_off", [](ReceiptLayout &l) { l.showVatNumber = false; }, {"vat number"}},
            {"socials_off",
             [](ReceiptLayout &l) { l.showSocials = false; },
             {"instagram", "tiktok"}},
            {"one_social_empty", [](ReceiptLayout &l) { l.instagram = QString(); }, {"instagram"}},
            {"discount_off", [](ReceiptLayout &l) { l.showDiscount = false; }, {"discount"}},
            {"vat_off", [](ReceiptLayout &l) { l.showVat = false; }, {"vat"}},
            {"menu_qr_off", [](ReceiptLayout &l) { l.showQrMenu = false; }, {"menu qr"}},
            {"menu_qr_link_blank",
             [](ReceiptLayout &l) { l.qrMenuUrl = QStringLiteral("   "); },
             {"menu qr"}},
    };
    return all;
}

QStringList lineTexts(const QList<RasterLine> &lines)
{
    QStringList out;
    for (const RasterLine &l : lines)
        out << l.text;
    return out;
}

// The parameters are the switch case, the paper width in millimetres and whether the raster form
// is used. With 13 cases, two widths and two forms this makes 52 tests.
class ReceiptSwitchesTest : public ::testing::TestWithParam<std::tuple<SwitchCase, int, bool>>
{
};

TEST_P(ReceiptSwitchesTest, SwitchedOnPartsPrintAndSwitchedOffOnesDoNot)
{
    const auto &[switchCase, paperWidth, raster] = GetParam();
    ReceiptLayout layout = fixtures::everythingShown();
    switchCase.change(layout);
    PrintLayout printLayout;
    printLayout.settings.receipt = layout;
    printLayout.raster = raster;

    const ReceiptInput in = fixtures::dineIn();
    // The service's builder is a coroutine; waitFor runs the event loop until it has finished and
    // hands back the bytes.
    const QByteArray bytes =
            QCoro::waitFor(ThermalPrinterService::buildReceiptBytes(printLayout, in, paperWidth));
    // For the raster form this text holds the logo and QR commands only, since the letters are
    // pixels by then.
    QString printed = decodeEscPosText(bytes);
    if (raster) {
        // The service's bytes are the raster form's with this layout (no
        // fall-back to text), and its texts are those of the picture's lines.
        const RasterReceiptBuilder builder(paperWidth);
        const QByteArray expected = QCoro::waitFor(
                builder.buildReceiptBytes(in, layout.feedbackQrLabel, std::nullopt, layout));
        // Compares the end only, because the service puts further bytes in front of the builder's.
        ASSERT_TRUE(bytes.endsWith(expected));
        printed += QLatin1Char('\n') + lineTexts(builder.receiptLines(in, layout)).join('\n');
    } else {
        // Replaces the decoded text with printed lines, in which columns are joined by " | " as
        // the table of parts expects.
        printed = printedLines(bytes).join('\n');
    }

    for (const ReceiptPart &part : receiptParts()) {
        SCOPED_TRACE(part.name);
        const QString marker = raster ? part.raster : part.text;
        const bool shown = !switchCase.hidden.contains(QLatin1String(part.name));
        // Counting, rather than searching, also catches a part that prints twice.
        EXPECT_EQ(printed.count(marker), shown ? 1 : 0) << printed.toStdString();
    }
    // The logo heads the receipt, above the restaurant's name.
    if (!switchCase.hidden.contains(QStringLiteral("logo")) && !raster)
        EXPECT_LT(printed.indexOf(QStringLiteral("{raster 200x80}")),
                  printed.indexOf(QStringLiteral("DADLI EV")));
}

INSTANTIATE_TEST_SUITE_P(Switches, ReceiptSwitchesTest,
                         ::testing::Combine(::testing::ValuesIn(switchCases()),
                                            ::testing::Values(58, 80), ::testing::Bool()),
                         [](const auto &info) {
                             // Gives names such as "logo_off_58_raster".
                             return std::string(std::get<0>(info.param).name) + "_"
                                     + std::to_string(std::get<1>(info.param))
                                     + (std::get<2>(info.param) ? "_raster" : "_text");
                         });

// A file that cannot be opened and an empty one both give an empty array; the caller has to turn
// that into a failure.
QByteArray readGolden(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

class RasterGoldenTest : public ::testing::TestWithParam<int>
{
};

// Calls the builder directly, so the golden bytes hold the receipt alone, without what the service
// adds in front.
TEST_P(RasterGoldenTest, ReceiptWithLogoSocialsAndMenuQrMatchesGolden)
{
    const int paperWidth = GetParam();
    const QByteArray actual =
            QCoro::waitFor(RasterReceiptBuilder(paperWidth)
                                   .buildReceiptBytes(fixtures::dineIn(), QString(), std::nullopt,
                                                      fixtures::everythingShown()));
    const QString dir = testsPath(QStringLiteral("printer/golden"));
    const QString base = dir + QStringLiteral("/receipt_raster_logo_socials_qr_%1").arg(paperWidth);
    // Only the value 1 rewrites the files. The run then compares nothing, so a second run without
    // the variable is needed to check the result.
    if (qEnvironmentVariableIntValue("VELMORA_UPDATE_GOLDENS") == 1) {
        QFile bin(base + QStringLiteral(".bin"));
        QFile txt(base + QStringLiteral(".txt"));
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(txt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bin.write(actual);
        txt.write(decodeEscPosText(actual).toUtf8());
        // Leaves the test at once and reports it as skipped, not passed.
        GTEST_SKIP() << "golden written: " << base.toStdString();
    }
    const QByteArray expected = readGolden(base + QStringLiteral(".bin"));
    ASSERT_FALSE(expected.isEmpty()) << "missing golden " << base.toStdString();
    // The decoded text is compared first, since its difference can be read. The bytes follow
    // because a picture decodes to its size alone, so two different pictures of one size look the
    // same in the text.
    EXPECT_EQ(decodeEscPosText(expected).toStdString(), decodeEscPosText(actual).toStdString());
    EXPECT_TRUE(actual == expected) << "bytes differ from " << base.toStdString() << ".bin";
    // Keeps the readable copy in step with the binary file: it must be what the stored bytes
    // decode to.
    EXPECT_EQ(QString::fromUtf8(readGolden(base + QStringLiteral(".txt"))).toStdString(),
              decodeEscPosText(expected).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Widths, RasterGoldenTest, ::testing::Values(58, 80));

} // namespace
