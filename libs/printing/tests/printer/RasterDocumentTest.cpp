// Documents drawn as pictures: picture geometry, the embedded font's letters,
// the lines of each document and the printer commands around the pictures.
#include "EscPosDecoder.h"
#include "Fixtures.h"
#include "QtPrinters.h"

#include "printing/PrintBrand.h"
#include "printing/PrintText.h"
#include "printing/RasterReceiptBuilder.h"
#include "printing/TextRasterizer.h"

#include <QColorSpace>
#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include "TestPaths.h"

using namespace velmora::printing;

namespace {

// Keeps a PNG for viewing by eye; no assertion depends on the saved file.
void savePicture(const QImage &picture, const QString &name)
{
    const QString dir = testOutputPath(QStringLiteral("pos_printer"));
    QDir().mkpath(dir);
    picture.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The commands of a document, one a line, with the texts left out: what a
// printer does between the pictures.
QStringList commands(const QByteArray &bytes)
{
    QStringList out;
    // The group leaves out the braces, so "{feed 3}" is returned as "feed 3". Raster and qr
    // entries run up to the first closing brace, which means QR data in these tests must not
    // contain one.
    static const QRegularExpression marker(
            QStringLiteral("\\{(reset|raster [^}]*|qr [^}]*|feed \\d+|cut)\\}"));
    for (const QString &line : decodeEscPos(bytes)) {
        // One decoded line can hold several markers, and they are returned in the order in which
        // they were sent.
        auto it = marker.globalMatch(line);
        bool any = false;
        while (it.hasNext()) {
            out << it.next().captured(1);
            any = true;
        }
        // A printed divider has no marker of its own, so a line with six dashes and no command is
        // reported as "rule". Any other plain text is dropped.
        if (!any && line.contains(QStringLiteral("------")))
            out << QStringLiteral("rule");
    }
    return out;
}

// Reduces lines to their wording, for tests that do not care about size, weight or alignment.
QStringList texts(const QList<RasterLine> &lines)
{
    QStringList out;
    for (const RasterLine &l : lines)
        out << l.text;
    return out;
}

// Works out the height a picture should have: each line adds its own height plus the gap, the last
// line included.
int pictureHeight(const QList<RasterLine> &lines, int width)
{
    double total = 0;
    for (const RasterLine &l : lines)
        total += TextRasterizer::lineHeight(l, width) + TextRasterizer::kLineGap;
    // Rounded up once, on the total. Rounding each line would add up to a dot per line and no
    // longer match the picture.
    return int(std::ceil(total));
}

ReceiptInput unpaidReceipt()
{
    ReceiptInput in = fixtures::unpaidFiscal();
    // Quantity 2 at 5.00 with 1.00 off: 10.00 before its discount (the discount
    // line carries the 1.00), whatever the stored line total says.
    in.lines = {fixtures::line(QStringLiteral("Lülə kabab"), 2, 123.45)};
    // Differs from the stored total of 123.45 on purpose, so a builder that printed the stored
    // value would be noticed.
    in.lines[0].unitPrice = 5;
    in.lines[0].discountAmount = 1;
    return in;
}

// The paper width handed to the builder, with the picture width in dots and the number of divider
// characters that must follow from it.
struct PaperCase
{
    int paperWidth;
    int pictureWidth;
    int dividerLength;
};

class RasterPaperTest : public ::testing::TestWithParam<PaperCase>
{
};

TEST_P(RasterPaperTest, PictureWidthAndDividerFollowThePaper)
{
    const PaperCase c = GetParam();
    const RasterReceiptBuilder builder(c.paperWidth);
    EXPECT_EQ(builder.paperWidthPx(), c.pictureWidth);
    EXPECT_EQ(builder.divider(QLatin1Char('=')), QString(c.dividerLength, QLatin1Char('=')));
    // rasterizeLines is a coroutine, so the test blocks until the picture is ready.
    const QImage picture = QCoro::waitFor(TextRasterizer::rasterizeLines(
            {RasterLine::hero(QStringLiteral("Çay"))}, builder.paperWidthPx()));
    EXPECT_EQ(picture.width(), c.pictureWidth);
    EXPECT_EQ(picture.format(), QImage::Format_Grayscale8);
}

// 72 and 80 share one geometry of 576 dots and 32 characters; 58 has 384 dots and 24 characters.
INSTANTIATE_TEST_SUITE_P(Widths, RasterPaperTest,
                         ::testing::Values(PaperCase{58, 384, 24}, PaperCase{72, 576, 32},
                                           PaperCase{80, 576, 32}));

TEST(TextRasterizerTest, HeightIsTheLinesPlusFourDotsEachAndLongTextsWrap)
{
    const int width = 384;
    const RasterLine longName = RasterLine::item(
            QStringLiteral("Ev sayağı qoyun əti ilə badımcan dolması və qatıq x3"));
    const RasterLine shortName = RasterLine::item(QStringLiteral("Çay x1"));
    // Height of one row of an item line, whose font size is 30. The short name must take exactly
    // this much.
    const double oneRow = 30 * TextRasterizer::kLineHeightFactor;
    EXPECT_DOUBLE_EQ(TextRasterizer::lineHeight(shortName, width), oneRow);
    // At least two rows, not an exact number, since where the text breaks depends on the font's
    // letter widths.
    EXPECT_GE(TextRasterizer::lineHeight(longName, width), 2 * oneRow) << "a long name wraps";

    // The blank line after the long name keeps the short name's dots well away from the wrapped
    // paragraph.
    const QList<RasterLine> lines{RasterLine::hero(QStringLiteral("BAR")), longName,
                                  RasterLine::blank(), shortName};
    const QImage picture = TextRasterizer::rasterize(lines, width);
    EXPECT_EQ(picture.height(), pictureHeight(lines, width));

    // The line after the wrapped one starts 4 dots below it: its first dark
    // row is below the wrapped paragraph's end.
    const int wrappedEnd = int(std::ceil(TextRasterizer::lineHeight(lines[0], width) + 4
                                         + TextRasterizer::lineHeight(longName, width)));
    // Rows are scanned from top to bottom, so the value left at the end is the lowest row with a
    // dark dot. The scan stops at wrappedEnd and never reaches the lines that follow.
    int lastDarkRowOfWrapped = 0;
    for (int y = 0; y < wrappedEnd; ++y)
        for (int x = 0; x < width; ++x)
            if (picture.pixelColor(x, y).lightness() < 128)
                lastDarkRowOfWrapped = y;
    // The right side is where the first row of the long name ends: the hero line, its gap of 4 and
    // one row. Ink below that can only come from a further row.
    EXPECT_GT(lastDarkRowOfWrapped, int(TextRasterizer::lineHeight(lines[0], width) + 4 + oneRow))
            << "the second row of the long name is drawn";
    savePicture(picture, QStringLiteral("raster_wrap"));
}

// The printed dots come from these bytes: any difference from Qt's own
// conversion would move dots of a document near the threshold.
TEST(TextRasterizerTest, GrayscaleIsQtsConversionByteForByte)
{
    // Builds a picture with the greys 0 to 255 rising in row 0 and falling in row 1. Row 2 holds 0
    // to 127, each value twice.
    const auto greys = [](QImage::Format format) {
        QImage picture(256, 3, format);
        for (int v = 0; v < 256; ++v) {
            picture.setPixel(v, 0, qRgb(v, v, v));
            picture.setPixel(v, 1, qRgb(255 - v, 255 - v, 255 - v));
            picture.setPixel(v, 2, qRgb(v / 2, v / 2, v / 2));
        }
        return picture;
    };
    QImage oneColouredDot = greys(QImage::Format_RGB32);
    // Replaces a single grey dot near the end of the last row, so a check for neutral greys that
    // looks only at the start of a picture would miss it.
    oneColouredDot.setPixel(200, 2, qRgb(10, 200, 30));
    QImage otherColourSpace = greys(QImage::Format_RGB32);
    // Only labels the picture with another colour space; the stored pixel values stay as they are.
    // The conversion must therefore look at the label as well as at the pixels.
    otherColourSpace.setColorSpace(QColorSpace::DisplayP3);
    // This format has an alpha channel, and one dot is made partly transparent, so its colour
    // values alone do not decide its grey.
    QImage translucent = greys(QImage::Format_ARGB32);
    translucent.setPixel(7, 1, qRgba(120, 120, 120, 60));
    QImage drawn(300, 80, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the picture before the
        // picture is copied into the cases.
        QPainter painter(&drawn);
        painter.setFont(TextRasterizer::fontFor(30, true));
        painter.drawText(QRectF(0, 0, 300, 80), Qt::AlignCenter, QStringLiteral("Ağ pendir ₼"));
    }
    const std::pair<const char *, QImage> cases[] = {
            {"neutral greys", greys(QImage::Format_RGB32)},
            {"one coloured dot", oneColouredDot},
            {"another colour space", otherColourSpace},
            {"with transparency", translucent},
            {"drawn text", drawn},
    };
    for (const auto &[name, picture] : cases) {
        SCOPED_TRACE(name);
        const QImage expected = picture.convertToFormat(QImage::Format_Grayscale8);
        const QImage gray = TextRasterizer::grayscale(picture);
        ASSERT_EQ(gray.format(), QImage::Format_Grayscale8);
        ASSERT_EQ(gray.size(), expected.size());
        // Compares row by row and only width bytes, because Qt pads scan lines to a multiple of 4
        // bytes and padding is not part of the picture.
        for (int y = 0; y < gray.height(); ++y)
            ASSERT_EQ(0,
                      std::memcmp(gray.constScanLine(y), expected.constScanLine(y),
                                  size_t(gray.width())))
                    << "row " << y;
    }
}

TEST(TextRasterizerTest, EmptyListIsRefused)
{
    // A document without lines has no height to draw, so the call throws instead of returning an
    // empty picture.
    EXPECT_THROW(TextRasterizer::rasterize({}, 576), std::invalid_argument);
}

TEST(TextRasterizerTest, EmbeddedFontHasEveryTransliteratedLetterAndTheManatSign)
{
    // The manat sign is added by hand because it is a currency symbol, and the letter filter below
    // would leave it out. Other symbols in the table, such as frame characters, are not demanded
    // of the font.
    QList<char32_t> wanted{U'₼'};
    for (char32_t c : PrintText::tableSources())
        if (QChar::isLetter(c))
            wanted.append(c);
    // Guards against an empty or very short table, with which the loops below would pass without
    // checking much.
    ASSERT_GT(wanted.size(), 20);
    for (bool bold : {false, true}) {
        const QFont font = TextRasterizer::fontFor(30, bold);
        // QFont::family() returns the name that was asked for, not the font that was matched, so
        // the glyph checks below are still needed.
        EXPECT_EQ(font.family(), QStringLiteral("Inter"));
        const QFontMetricsF metrics(font);
        for (char32_t c : wanted)
            EXPECT_TRUE(metrics.inFontUcs4(c))
                    << "U+" << std::hex << unsigned(c) << (bold ? " bold" : " regular");
    }
}

TEST(RasterReceiptTest, LinesShowComputedAmountsAndTheUnpaidMark)
{
    const RasterReceiptBuilder builder(80);
    const QStringList lines = texts(builder.receiptLines(unpaidReceipt()));
    // 2 × 5.00 gives 10.00. Neither the stored 123.45 nor the discounted 9.00 may appear on this
    // line.
    EXPECT_TRUE(lines.contains(QStringLiteral("Lülə kabab x2   10.00 AZN")))
            << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("═ ÖDƏNMƏMİŞ ═")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Çek №: 3f9c2a7e")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Velmora — ") + PrintBrand::makerDomain()));
    // The subtotal is not added up from the lines: the only line comes to 10.00, yet 12.50 from
    // the order is expected.
    EXPECT_TRUE(lines.contains(QStringLiteral("Ara cəm:                12.50 AZN")));

    // Without the unpaid-status switch the mark is left off, as in the text form.
    ReceiptLayout unmarked;
    unmarked.showUnpaidStatus = false;
    EXPECT_FALSE(texts(builder.receiptLines(unpaidReceipt(), unmarked))
                         .contains(QStringLiteral("═ ÖDƏNMƏMİŞ ═")));

    ReceiptInput paid = fixtures::dineIn();
    const QStringList paidLines = texts(builder.receiptLines(paid));
    EXPECT_FALSE(paidLines.contains(QStringLiteral("═ ÖDƏNMƏMİŞ ═")));
    EXPECT_TRUE(paidLines.contains(QStringLiteral("  Kart          20.00 AZN")));
    // The discount is printed with a minus sign, in the same column style as the other sums.
    EXPECT_TRUE(paidLines.contains(QStringLiteral("Endirim:               -2.50 AZN")));
    EXPECT_TRUE(paidLines.contains(QStringLiteral("ÖDƏNİLƏN: 30.25 AZN")));
}

TEST(RasterReceiptTest, BytesArePicturesWithFiscalAndFeedbackCodesBetweenThem)
{
    const RasterReceiptBuilder builder(80);
    const ReceiptInput in = unpaidReceipt();
    const QByteArray bytes = QCoro::waitFor(builder.buildReceiptBytes(
            in, QStringLiteral("Rəy bildirin"),
            QStringLiteral("https://velmora.example/feedback/{orderId}")));

    // The exact height is worked out for the main picture only; for the smaller ones the test
    // fixes just the width.
    const int main = pictureHeight(builder.receiptLines(in), 576);
    const QStringList got = commands(bytes);
    ASSERT_GE(got.size(), 12) << got.join('\n').toStdString();
    EXPECT_EQ(got.at(0), QStringLiteral("reset"));
    EXPECT_EQ(got.at(1), QStringLiteral("raster 576x%1").arg(main));
    EXPECT_TRUE(got.at(2).startsWith(QStringLiteral("raster 576x"))) << "fiscal block";
    EXPECT_EQ(got.at(3), QStringLiteral("feed 1"));
    // The fiscal code uses error correction M and stores the URL exactly as the receipt supplies
    // it.
    EXPECT_EQ(got.mid(4, 4),
              (QStringList{QStringLiteral("qr module 6"), QStringLiteral("qr ec M"),
                           QStringLiteral("qr store \"") + *in.fiscal.qrUrl + QLatin1Char('"'),
                           QStringLiteral("qr print")}));
    EXPECT_TRUE(got.at(8).startsWith(QStringLiteral("raster 576x"))) << "check site line";
    EXPECT_EQ(got.at(9), QStringLiteral("rule"));
    // The feedback code uses level L, and {orderId} in the link has been replaced by the order's
    // id.
    EXPECT_EQ(got.mid(10, 4),
              (QStringList{QStringLiteral("qr module 6"), QStringLiteral("qr ec L"),
                           QStringLiteral("qr store \"https://velmora.example/feedback/")
                                   + in.order.id + QLatin1Char('"'),
                           QStringLiteral("qr print")}));
    EXPECT_TRUE(got.at(14).startsWith(QStringLiteral("raster 576x"))) << "feedback label";
    EXPECT_EQ(got.mid(15), (QStringList{QStringLiteral("feed 3"), QStringLiteral("cut")}));

    savePicture(TextRasterizer::rasterize(builder.receiptLines(in), 576),
                QStringLiteral("raster_receipt"));
}

TEST(RasterReceiptTest, NoFiscalIdAndNoFeedbackLinkGiveOnePicture)
{
    const RasterReceiptBuilder builder(58);
    // With no feedback link the label "x" has nothing to belong to and must not produce a picture
    // of its own.
    const QByteArray bytes = QCoro::waitFor(
            builder.buildReceiptBytes(fixtures::takeaway(), QStringLiteral("x"), std::nullopt));
    const QStringList got = commands(bytes);
    ASSERT_EQ(got.size(), 4) << got.join('\n').toStdString();
    EXPECT_EQ(got.at(0), QStringLiteral("reset"));
    EXPECT_TRUE(got.at(1).startsWith(QStringLiteral("raster 384x")));
    EXPECT_EQ(got.mid(2), (QStringList{QStringLiteral("feed 3"), QStringLiteral("cut")}));
}

// Shared by the ticket and cancel tests. The blanks around the note check trimming, and 0.5 checks
// how a fraction is printed: it becomes "0.50", while the whole number 2 stays "2".
KotTicket ticket()
{
    KotTicket t;
    TicketLine kebab;
    kebab.name = QStringLiteral("Lülə kabab");
    kebab.qty = 2;
    kebab.modifiers = {QStringLiteral("Acılı sous")};
    kebab.notes = QStringLiteral("Az duzlu");
    TicketLine tea;
    tea.name = QStringLiteral("Çay");
    tea.qty = 0.5;
    t.lines = {kebab, tea};
    t.stationName = QStringLiteral("Bar");
    t.referenceText = QStringLiteral("KOT #1042");
    t.note = QStringLiteral("  Ad günü  ");
    t.orderTypeLabel = QStringLiteral("RESTORANDA");
    t.tableLabel = QStringLiteral("5 · Zal");
    t.waiterName = QStringLiteral("Leyla");
    return t;
}

TEST(RasterTicketTest, KitchenAndWaiterTicketLines)
{
    RasterReceiptBuilder builder(58);
    // The clock has to be fixed before lines are built; with the real time the line "01.06
    // 14:03:07" could not be compared.
    builder.setClock([] { return fixtures::printTime(); });

    KotTicket waiter = ticket();
    waiter.sourceNote = QStringLiteral("Ofisiant Proqramı ilə göndərilib");
    waiter.total = 12.5;
    waiter.deliverySource = QStringLiteral("WOLT");
    // The optional lines have fixed places: the source note and delivery source follow the order
    // type, and the total comes after the last divider. Each item ends with a blank line, below
    // its modifiers and notes.
    const QStringList expected{"== Bar ==",
                               "",
                               "* RESTORANDA *",
                               "— Ofisiant Proqramı ilə göndərilib —",
                               "!!! WOLT !!!",
                               "",
                               "KOT #1042",
                               "01.06 14:03:07",
                               "MASA: 5 · Zal",
                               "Ofisiant: Leyla",
                               "========================",
                               "** QEYD: Ad günü **",
                               "========================",
                               "Lülə kabab x2",
                               "  + Acılı sous",
                               "  ! Az duzlu",
                               "",
                               "Çay x0.50",
                               "",
                               "========================",
                               "CƏMİ: 12.50"};
    EXPECT_EQ(texts(builder.buildKotLines(waiter, true)), expected);

    // Without the reference, note, table, waiter, source and total.
    KotTicket plain = ticket();
    plain.note.reset();
    plain.tableLabel = QString();
    plain.waiterName.reset();
    // The ticket still has its reference text; passing false is what leaves that line out.
    const QStringList plainLines = texts(builder.buildKotLines(plain, false));
    EXPECT_EQ(plainLines.mid(0, 6),
              (QStringList{"== Bar ==", "", "* RESTORANDA *", "", "01.06 14:03:07",
                           "========================"}));
    // With no total set, the ticket ends at the divider instead of showing a zero sum.
    EXPECT_EQ(plainLines.last(), QStringLiteral("========================"));

    const QList<RasterLine> lines = builder.buildKotLines(waiter, true);
    // The comparisons so far looked at the wording only; these also fix font size, bold and
    // alignment.
    EXPECT_EQ(lines.at(0), (RasterLine{"== Bar ==", 40, true, RasterLine::Align::Center}));
    EXPECT_EQ(lines.at(2), (RasterLine{"* RESTORANDA *", 26, true, RasterLine::Align::Center}));
    EXPECT_EQ(lines.last(), (RasterLine{"CƏMİ: 12.50", 26, true, RasterLine::Align::Right}));
    savePicture(TextRasterizer::rasterize(lines, builder.paperWidthPx()),
                QStringLiteral("raster_ticket"));
}

TEST(RasterTicketTest, CancelChitLines)
{
    RasterReceiptBuilder builder(80);
    builder.setClock([] { return fixtures::printTime(); });
    CancelChit chit;
    chit.cancelledBy = QStringLiteral("Aygün");
    // The same items as on the ticket, including the note "Az duzlu". The chit prints modifiers
    // but not notes, so that text is absent from the expected lines.
    chit.lines = ticket().lines;
    chit.referenceText = QStringLiteral("KOT #1042");
    chit.reason = QStringLiteral("Müştəri imtina etdi");
    chit.stationName = QStringLiteral("Mətbəx");
    chit.tableLabel = QStringLiteral("5");
    const QList<RasterLine> lines = builder.buildCancelChitLines(chit);
    const QString rule(32, QLatin1Char('='));
    // The quantity stands in front of the name here, unlike on the ticket, and no blank line
    // separates the items. The divider has 32 characters because the builder was made for width
    // 80.
    EXPECT_EQ(texts(lines),
              (QStringList{" !!! LƏĞV !!! ", "", "== Mətbəx ==", "", "KOT #1042", "01.06 14:03:07",
                           "MASA: 5", "Ləğv edən: Aygün", rule, "2 x Lülə kabab    ləğv olundu.",
                           "  + Acılı sous", "0.50 x Çay    ləğv olundu.", rule,
                           "Səbəb: Müştəri imtina etdi", "", "BU MƏHSULU HAZIRLAMAYIN!"}));
    EXPECT_EQ(lines.last(), RasterLine::hero(QStringLiteral("BU MƏHSULU HAZIRLAMAYIN!")));

    const QByteArray bytes = QCoro::waitFor(builder.renderBytes(lines));
    // All lines share a single picture, followed by a feed of 2 where the receipt has 3.
    EXPECT_EQ(commands(bytes),
              (QStringList{"reset", QStringLiteral("raster 576x%1").arg(pictureHeight(lines, 576)),
                           "feed 2", "cut"}));
    savePicture(TextRasterizer::rasterize(lines, 576), QStringLiteral("raster_chit"));
}

} // namespace
