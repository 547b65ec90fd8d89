/*
 * Pins the bytes that the generators produce for an ESC/POS printer. Most tests compare raw bytes;
 * the wrapping cases decode them into lines and note the character width each piece prints at. A
 * generator remembers the style it last sent and sends only the differences, so the expected bytes
 * depend on the earlier calls on the same object, and tests build a new one where that history
 * would show.
 */
#include "EscPosDecoder.h"
#include "QtPrinters.h"

#include "printing/EscPosGenerator.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace velmora::printing;

namespace {

// Takes ints because a brace list of char would refuse values such as 0xEE as narrowing where char
// is signed. Zero bytes are kept, since each value is appended on its own.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

TEST(EscPosGenerator, TextSendsOnlyStyleChanges)
{
    // The size byte holds width - 1 in the high four bits and height - 1 in the low four: double
    // both ways is 0x11, and height 3 with width 2 further down is 0x12.
    AsciiGenerator g(PaperSize::Mm58);
    PrintStyle big;
    big.bold = true;
    big.align = PrintAlign::Center;
    big.height = 2;
    big.width = 2;
    EXPECT_EQ(g.text("Hi", big),
              bytes({0x1B, '$', 0, 0, 0x1B, 'a', '1', 0x1B, 'E', 1, 0x1D, '!', 0x11, 0x1C, '.', 'H',
                     'i', 0x0A}));
    // Back to plain: every field that changed, in the order align, bold, reverse, size.
    PrintStyle rev;
    rev.reverse = true;
    EXPECT_EQ(g.text("x", rev), bytes({0x1B, '$', 0, 0,    0x1B, 'a',  '0',  0x1B, 'E', 0,
                                       0x1D, 'B', 1, 0x1D, '!',  0x00, 0x1C, '.',  'x', 0x0A}));
    EXPECT_EQ(g.text("y", rev), bytes({0x1B, '$', 0, 0, 0x1C, '.', 'y', 0x0A}));
    PrintStyle tall;
    tall.height = 3;
    tall.width = 2;
    EXPECT_EQ(g.text("", tall),
              bytes({0x1B, '$', 0, 0, 0x1D, 'B', 0, 0x1D, '!', 0x12, 0x1C, '.', 0x0A}));
}

TEST(EscPosGenerator, ResetForgetsTheStyle)
{
    AsciiGenerator g(PaperSize::Mm80);
    PrintStyle bold;
    bold.bold = true;
    g.text("a", bold);
    // ESC @ puts the printer back to its defaults, so the remembered style has to go back with it.
    // Otherwise the plain text that follows would send a needless bold-off command.
    EXPECT_EQ(g.reset(), bytes({0x1B, 0x40}));
    EXPECT_EQ(g.text("b"), bytes({0x1B, '$', 0, 0, 0x1C, '.', 'b', 0x0A}));
}

TEST(EscPosGenerator, RowPlacesColumnsOnTheTwelveUnitGrid)
{
    // Positions go out low byte first: 308 is 0x34 0x01 (52 + 256), 494 is 0xEE 0x01 and 371 is
    // 0x73 0x01.
    PrintStyle right;
    right.align = PrintAlign::Right;
    // 58 mm: the right column of a 4 | 8 row ends 5 dots before the line's end
    // (372 - 1 - 5 = 366); five characters of 372/32 dots start at 307.875 -> 308.
    AsciiGenerator g58(PaperSize::Mm58);
    EXPECT_EQ(g58.row({{"Tarix:", 4, {}}, {"01.06", 8, right}}),
              bytes({0x1B, '$',  0,    0,   0x1C, '.',  'T', 'a', 'r', 'i', 'x', ':', 0x1B, '$',
                     0x34, 0x01, 0x1B, 'a', '2',  0x1C, '.', '0', '1', '.', '0', '6', 0x0A}));
    // 80 mm: 558 - 6 - 58.125 = 493.875 -> 494.
    AsciiGenerator g80(PaperSize::Mm80);
    // The left column takes the first 12 bytes (4 for the position, 2 for FS . and 6 letters), so
    // these 4 are the right column's position.
    EXPECT_EQ(g80.row({{"Tarix:", 4, {}}, {"01.06", 8, right}}).mid(12, 4),
              bytes({0x1B, '$', 0xEE, 0x01}));
    // A left-aligned second column starts at (start x dots / 12) - 1: 8 x 558 / 12 - 1 = 371.
    AsciiGenerator g80b(PaperSize::Mm80);
    // A new generator, because g80 was left right-aligned by its last column and would send an
    // alignment command first.
    EXPECT_EQ(
            g80b.row({{"a", 8, {}}, {"b", 4, {}}}),
            bytes({0x1B, '$', 0, 0, 0x1C, '.', 'a', 0x1B, '$', 0x73, 0x01, 0x1C, '.', 'b', 0x0A}));
}

// Each printed line as its texts with the character width each prints at
// ("24.00@2"), the pieces of a row joined by " | ".
QStringList shaped(const QByteArray &bytes)
{
    // Group 1 is what stands between braces, a decoded command; group 2 is a run of printed text.
    // Of a size such as 2x1 the second number is taken as the width.
    static const QRegularExpression token(QStringLiteral("\\{([^}]*)\\}|([^{]+)"));
    static const QRegularExpression size(QStringLiteral("^[1-8]x([1-8])$"));
    QStringList out;
    // Kept outside the line loop because a size stays in force until the next size command, across
    // line ends too.
    int width = 1; // a new generator starts at normal size
    for (const QString &line : decodeEscPos(bytes)) {
        QStringList pieces;
        auto it = token.globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (!m.captured(2).isEmpty()) {
                pieces.append(m.captured(2) + QLatin1Char('@') + QString::number(width));
            } else if (const QRegularExpressionMatch sized = size.match(m.captured(1));
                       sized.hasMatch()) {
                width = sized.captured(1).toInt();
            }
        }
        out.append(pieces.join(QStringLiteral(" | ")));
    }
    return out;
}

// The cases pin how each column picks its width. A double-width text stays double if it fits on
// one line; if it fits only at normal width it goes to normal; if it fits at neither it wraps at
// double width, unless one of its words is too wide for that. Two widths can therefore stand in
// one row.
TEST(EscPosGenerator, ValuesStayWholeAndLongTextsWrapAtBlanks)
{
    PrintStyle big;
    big.bold = true;
    big.height = 2;
    big.width = 2;
    PrintStyle bigRight = big;
    bigRight.align = PrintAlign::Right;
    PrintStyle plainRight;
    plainRight.align = PrintAlign::Right;
    PrintStyle bigCentre = big;
    bigCentre.align = PrintAlign::Center;

    struct Case
    {
        const char *what;
        PaperSize paper;
        std::function<QByteArray(EscPosGenerator &)> make;
        QStringList lines;
    };
    // At 58 mm a full line has 32 characters at normal width and 16 at double; a column of 4 units
    // has room for 10 or 5, one of 8 units for 21 or 10.
    const Case cases[] = {
            {"a name too wide at double width but not at normal width",
             PaperSize::Mm58,
             [&](EscPosGenerator &g) {
                 // The name's 13 characters are over 10 but within 21, so it goes to normal width;
                 // the amount's 5 just fit at double.
                 return g.row({{"Lülə kabab x2", 8, big}, {"24.00", 4, bigRight}});
             },
             {"Lule kabab x2@1 | 24.00@2"}},
            {"an amount in the narrow column",
             PaperSize::Mm58,
             [&](EscPosGenerator &g) {
                 return g.row({{"Ev", 8, big}, {"167.50", 4, bigRight}});
             },
             {"Ev@2 | 167.50@1"}},
            {"a 58 mm total with its currency",
             PaperSize::Mm58,
             [&](EscPosGenerator &g) {
                 return g.row({{"Cəm", 6, big}, {"167.50 AZN", 6, bigRight}});
             },
             {"Cem@2 | 167.50 AZN@1"}},
            {"an 80 mm total from 10000 up",
             PaperSize::Mm80,
             [&](EscPosGenerator &g) {
                 // Six units are 279 dots, exactly twelve characters of 23.25, but the gap kept at
                 // the line's end leaves less, so these twelve characters go to normal width.
                 return g.row({{"YEKUN", 6, big}, {"10000.00 AZN", 6, bigRight}});
             },
             {"YEKUN@2 | 10000.00 AZN@1"}},
            {"a label with a blank in it",
             PaperSize::Mm58,
             [&](EscPosGenerator &g) {
                 return g.row({{"Çek №:", 4, big}, {"1042", 8, plainRight}});
             },
             {"Cek No:@1 | 1042@1"}},
            {"a long name wraps at blanks at double width beside a whole amount",
             PaperSize::Mm58,
             [&](EscPosGenerator &g) {
                 // 32 characters fit on one line at neither width, so the name stays double; with
                 // 10 to a line, "ile badimcan" (12) has to break.
                 return g.row(
                         {{"Ev sayağı qoyun əti ilə badımcan", 8, big}, {"167.50", 4, bigRight}});
             },
             {"Ev sayagi@2 | 167.50@1", "qoyun eti@2", "ile@2", "badimcan@2"}},
            {"a word too wide at double width: the column goes to normal width",
             PaperSize::Mm58,
             [&](EscPosGenerator &g) {
                 // The first word has 17 characters, over the 10 allowed, and takes the whole
                 // column to normal width, its second line included.
                 return g.row(
                         {{"Sarımsaqlı-nanəli qatıq sousu ilə", 8, big}, {"1.50", 4, bigRight}});
             },
             {"Sarimsaqli-naneli@1 | 1.50@2", "qatiq sousu ile@1"}},
            {"only a word longer than the whole column is cut",
             PaperSize::Mm58,
             [&](EscPosGenerator &g) {
                 return g.row({{QString(25, QLatin1Char('w')), 4, {}}, {"", 8, {}}});
             },
             {"wwwwwwwwww@1", "wwwwwwwwww@1", "wwwww@1"}},
            {"a heading a little too wide for double width",
             PaperSize::Mm58,
             [&](EscPosGenerator &g) { return g.text("== Əsas Mətbəx ==", bigCentre); },
             {"== Esas Metbex ==@1"}},
            {"a long note stays big and wraps at blanks",
             PaperSize::Mm58,
             [&](EscPosGenerator &g) {
                 // 38 characters are too many even for a normal line of 32, and no word is over
                 // 16, so the note wraps at double width.
                 return g.text("** QEYD: Qapı kodu 45, zəng etməyin **", big);
             },
             {"** QEYD: Qapi@2", "kodu 45, zeng@2", "etmeyin **@2"}},
            {"an indented line keeps its indent and breaks after it",
             PaperSize::Mm58,
             [&](EscPosGenerator &g) {
                 return g.text("  + Qatığı ayrıca qabda, sarımsaqlı və nanəli verin");
             },
             {"  + Qatigi ayrica qabda,@1", "sarimsaqli ve naneli verin@1"}},
            {"blanks at a break are dropped, not printed as a line",
             PaperSize::Mm58,
             [&](EscPosGenerator &g) {
                 return g.text(QStringLiteral("abc") + QString(40, QLatin1Char(' ')));
             },
             {"abc@1"}},
            {"an empty text is one empty line",
             PaperSize::Mm80,
             [&](EscPosGenerator &g) { return g.text(QString(), big); },
             {""}},
    };
    for (const Case &c : cases) {
        // shaped() starts at width 1, so each case needs a generator that has not sent a size yet.
        AsciiGenerator g(c.paper);
        EXPECT_EQ(shaped(c.make(g)), c.lines) << c.what;
    }
}

TEST(EscPosGenerator, RowRefusesWidthsThatDoNotMakeTwelve)
{
    AsciiGenerator g(PaperSize::Mm58);
    // The widths add up to 11, then to 12 but with a zero width, then there are no columns at all.
    EXPECT_THROW(g.row({{"a", 6, {}}, {"b", 5, {}}}), std::invalid_argument);
    EXPECT_THROW(g.row({{"a", 0, {}}, {"b", 12, {}}}), std::invalid_argument);
    EXPECT_THROW(g.row({}), std::invalid_argument);
}

TEST(EscPosGenerator, RuleFeedCutAndLines)
{
    AsciiGenerator g58(PaperSize::Mm58);
    AsciiGenerator g80(PaperSize::Mm80);
    EXPECT_EQ(g58.rule(), bytes({0x1B, '$', 0, 0, 0x1C, '.'}) + QByteArray(32, '-') + "\n");
    EXPECT_EQ(g80.rule(QLatin1Char('=')),
              bytes({0x1B, '$', 0, 0, 0x1C, '.'}) + QByteArray(48, '=') + "\n");
    // ESC d has one byte for its count: 255 still goes out, while -1 and 256 give no bytes instead
    // of a wrapped count.
    EXPECT_EQ(g58.feed(3), bytes({0x1B, 'd', 3}));
    EXPECT_EQ(g58.feed(255), bytes({0x1B, 'd', 255}));
    EXPECT_TRUE(g58.feed(-1).isEmpty());
    EXPECT_TRUE(g58.feed(256).isEmpty());
    EXPECT_EQ(g58.emptyLines(2), QByteArray("\n\n"));
    EXPECT_EQ(g58.cut(), QByteArray("\n\n\n\n\n") + bytes({0x1D, 'V', 48}));
}

TEST(EscPosGenerator, PlainGeneratorKeepsLatin1AndAsciiGeneratorTransliterates)
{
    EscPosGenerator plain(PaperSize::Mm58);
    AsciiGenerator ascii(PaperSize::Mm58);
    // The text starts after 6 bytes, the position and FS . command. é is 0xE9 in Latin-1; ə has no
    // place there, so the plain generator sends a question mark.
    EXPECT_EQ(plain.text("é ə").mid(6, 3), QByteArray("\xE9 ?"));
    EXPECT_EQ(ascii.text("é ə").mid(6, 3), QByteArray("e e"));
    EXPECT_TRUE(ascii.row({{"Ödəniş", 6, {}}, {"₼", 6, {}}}).contains("Odenis"));
    EXPECT_TRUE(ascii.row({{"Ödəniş", 6, {}}, {"₼", 6, {}}}).contains("AZN"));
}

TEST(EscPosGenerator, QrCodeSequence)
{
    // The store command's length counts the data plus 3 bytes of its own: 2 + 3 = 5 here, and 300
    // + 3 = 303 below, sent as 47 and 1.
    AsciiGenerator g(PaperSize::Mm80);
    EXPECT_EQ(g.qrCode("AB", QrErrorCorrection::M),
              bytes({0x1B, 'a', '1',                             // centre
                     0x1D, '(', 'k', 3, 0, 49, 67, 6,            // module size 6
                     0x1D, '(', 'k', 3, 0, 49, 69, 49,           // error correction M
                     0x1D, '(', 'k', 5, 0, 49, 80, 48, 'A', 'B', // store
                     0x1D, '(', 'k', 3, 0, 49, 81, 48}));        // print
    // Long data: the length goes into both bytes.
    const QByteArray qr = g.qrCode(QString(300, QLatin1Char('x')));
    // Offset 19 is 3 bytes of centring plus two commands of 8 bytes, so the centring must be sent
    // again on this second call. Byte 18 ends the error-correction command, where L is the level
    // used when none is passed.
    EXPECT_EQ(qr.mid(19, 8), bytes({0x1D, '(', 'k', (303 & 0xFF), 1, 49, 80, 48}));
    EXPECT_EQ(qr.mid(18, 1), bytes({48})); // level L
}

TEST(EscPosGenerator, RasterImageRowsMsbFirst)
{
    // Ten pixels need 2 bytes a row, with the last 6 bits left at 0. Pixel 0 is the top bit of the
    // first byte (0x80), pixel 9 the second-highest bit of the second (0x40).
    QImage img(10, 2, QImage::Format_Grayscale8);
    img.fill(255);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(9, 0, qRgb(100, 100, 100)); // below 128: printed
    img.setPixel(5, 1, qRgb(130, 130, 130)); // not printed
    AsciiGenerator g(PaperSize::Mm58);
    EXPECT_EQ(g.image(img),
              bytes({0x1B, 'a', '1', 0x1D, 'v', '0', 0, 2, 0, 2, 0, 0x80, 0x40, 0x00, 0x00}));
}

TEST(EscPosGenerator, PaperSizeForWidth)
{
    EXPECT_EQ(paperSizeForWidth(80), PaperSize::Mm80);
    EXPECT_EQ(paperSizeForWidth(58), PaperSize::Mm58);
    EXPECT_EQ(paperSizeForWidth(72), PaperSize::Mm58);
    EXPECT_EQ(paperSizeForWidth(0), PaperSize::Mm58);
}

} // namespace
