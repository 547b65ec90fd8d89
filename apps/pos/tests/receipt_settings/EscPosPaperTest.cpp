// The paper drawn from printer bytes: row heights against every golden
// document's decoded lines, where ink lands (justification, positions,
// reverse), pictures dot for dot and QR codes module for module.
#include "TestPaths.h"

#include "printing/EscPosGenerator.h"
#include "core/receipt/EscPosPaper.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <qrencode.h>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// ESC and GS start the commands built below. As QByteArray values they turn each + into a byte
// append, so an operand such as char(0) stays in the stream as a real zero byte instead of ending
// a string.
const QByteArray kEsc("\x1B", 1);
const QByteArray kGs("\x1D", 1);

// Counts a dot as ink when its grey value is in the darker half. x and y must lie inside the
// image, so callers check the paper's height or loop within its size first.
bool inked(const QImage &paper, int x, int y)
{
    return qGray(paper.pixel(x, y)) < 128;
}

// The columns holding ink in rows [top, bottom): first and last, or -1.
std::pair<int, int> inkColumns(const QImage &paper, int top, int bottom)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < paper.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (inked(paper, x, y)) {
                // Columns are visited left to right, so first is set once while last moves on with
                // each inked column. Ink in columns 3, 6 and 7 gives {3, 7}.
                if (first < 0)
                    first = x;
                last = x;
                // One inked dot settles a column, so the rest of its rows are skipped.
                break;
            }
    return {first, last};
}

// QRect::right() and bottom() are inclusive (left + width - 1), hence the <= in both loops. A
// rectangle of zero width has right() one below left() and counts 0, which the picture test relies
// on for its left-aligned case.
int inkCount(const QImage &paper, const QRect &area)
{
    int count = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            count += inked(paper, x, y) ? 1 : 0;
    return count;
}

// Packs both multiples into the one argument byte of GS !, each stored less one: width in the high
// four bits, height in the low four. sized(1, 2) sends 0x01 and sized(2, 2) sends 0x11. Both
// arguments must be at least 1.
QByteArray sized(int widthTimes, int heightTimes)
{
    return kGs + "!" + char(((widthTimes - 1) << 4) | (heightTimes - 1));
}

// The height the decoded lines of a golden document take: a text row is
// 24 dots times the tallest size used in it, an empty row 24, a feed of N
// rows 24 N, a cut one row. The size carries over from line to line.
std::optional<int> decodedHeight(const QString &decoded)
{
    // The order of the alternatives matters: a doubled brace is a printed brace and must be tried
    // first, or the command pattern would swallow it together with the text up to the next closing
    // brace. Any other character is a token of its own.
    static const QRegularExpression token(QStringLiteral("\\{\\{|\\{[^}]*\\}|[^{]"));
    static const QRegularExpression size(QStringLiteral("^\\{(\\d+)x(\\d+)\\}$"));
    static const QRegularExpression feed(QStringLiteral("^\\{feed (\\d+)\\}$"));
    int height = 0;
    int current = 1;
    QStringList lines = decoded.split(QLatin1Char('\n'));
    // Text that ends in a newline splits into one empty string too many, and that would count as a
    // printed row: "A\n" is 24 dots high, not 48.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        int tallest = 0;
        bool byCommand = false;
        int extra = 0;
        auto it = token.globalMatch(line);
        while (it.hasNext()) {
            const QString part = it.next().captured();
            // Cleared for each token, so the last token of a line decides. An empty line has no
            // tokens, keeps false and counts as a blank row.
            byCommand = false;
            if (const auto m = size.match(part); m.hasMatch()) {
                current = m.captured(1).toInt();
            } else if (const auto m = feed.match(part); m.hasMatch()) {
                // Fed rows are added on top of the line's own height: a line holding only {feed 3}
                // takes 72 dots, and A{feed 3} takes 24 + 72 = 96.
                extra += 24 * m.captured(1).toInt();
                byCommand = true;
            } else if (part.startsWith(QLatin1String("{cut"))) {
                extra += 24;
                byCommand = true;
            } else if (part == QLatin1String("{reset}")) {
                current = 1;
                byCommand = true;
            } else if (part.startsWith(QLatin1String("{beep"))) {
                byCommand = true;
            } else if (part.startsWith(QLatin1String("{qr"))
                       || part.startsWith(QLatin1String("{raster"))) {
                // The text form doesn't give the height of a QR code or picture, so the whole
                // document has no expected height and the caller skips it.
                return std::nullopt;
            } else if (part == QLatin1String("{{") || !part.startsWith(QLatin1Char('{'))) {
                // Uses the size in force at this character, so a size command later in the line
                // doesn't enlarge text already passed. Commands that match no branch above reach
                // this test too, and leave the height alone.
                tallest = std::max(tallest, current);
            }
        }
        if (tallest > 0)
            height += 24 * tallest;
        else if (!byCommand)
            height += 24;
        height += extra;
    }
    return height;
}

TEST(EscPosPaper, EveryGoldenDocumentTakesOneRowPerDecodedLine)
{
    // The printing library's golden documents, kept beside its tests.
    const QDir golden(testsPath(QStringLiteral("../../../libs/printing/tests/printer/golden")));
    const QStringList documents = golden.entryList({QStringLiteral("*.bin")});
    // A wrong path gives an empty list, and the loop would then pass without comparing anything.
    ASSERT_GT(documents.size(), 20);
    int checked = 0;
    for (const QString &name : documents) {
        SCOPED_TRACE(name.toStdString());
        QFile bin(golden.filePath(name));
        QFile txt(golden.filePath(name.chopped(4) + QStringLiteral(".txt")));
        ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
        ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
        const std::optional<int> expected = decodedHeight(QString::fromUtf8(txt.readAll()));
        if (!expected)
            continue;
        // With cells 12 dots wide, 384 dots hold 32 characters and 576 hold 48. The width comes
        // from the file name, so a new narrow document needs _58 in its name.
        const int width = name.contains(QLatin1String("_58")) ? 384 : 576;
        const QImage paper = EscPosPaper::draw(bin.readAll(), width);
        EXPECT_EQ(paper.width(), width);
        EXPECT_EQ(paper.height(), *expected);
        ++checked;
    }
    // Documents with QR codes or pictures are skipped, so this makes sure enough others were
    // really compared.
    EXPECT_GT(checked, 10);
}

TEST(EscPosPaper, InkLandsWhereThePrinterPutsIt)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int height;
        int firstInk; // inclusive bounds of the inked columns
        int lastInk;
    };
    // The columns are outer limits, since a glyph need not fill its 12-dot cell. Two centred cells
    // take columns 276 to 299, inside the allowed 264 to 311. ESC $ takes its position low byte
    // first, so 0 and 1 mean column 256. The 49th W doesn't fit in 576 / 12 = 48 cells and makes a
    // second row.
    const QList<Case> cases = {
            {"left", "AB\n", 24, 0, 23},
            {"centred", kEsc + "a1AB\n", 24, 264, 311},
            {"right", kEsc + "a2AB\n", 24, 552, 575},
            {"position", kEsc + "$" + char(100) + char(0) + "A\n", 24, 100, 111},
            {"positioned lines ignore centring",
             kEsc + "a1" + kEsc + "$" + char(0) + char(1) + "A\n", 24, 256, 267},
            {"double height", sized(1, 2) + "A\n", 48, 0, 11},
            {"double size", sized(2, 2) + "A\n", 48, 0, 23},
            {"two lines", "A\nB\n", 48, 0, 11},
            {"feed", "A" + kEsc + "d" + char(3), 96, 0, 11},
            {"wraps at the edge", QByteArray(49, 'W') + "\n", 48, 0, 575},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage paper = EscPosPaper::draw(c.bytes, 576);
        EXPECT_EQ(paper.height(), c.height);
        const auto [first, last] = inkColumns(paper, 0, paper.height());
        // Paper without ink gives -1 here and fails, because the lower limits are all 0 or more.
        EXPECT_GE(first, c.firstInk);
        EXPECT_LE(last, c.lastInk);
        EXPECT_GE(last, first) << "no ink";
    }
}

TEST(EscPosPaper, ReverseFillsTheCellAndBoldInksMore)
{
    const QImage plain = EscPosPaper::draw("H\n", 576);
    const QImage bold = EscPosPaper::draw(kEsc + "E" + char(1) + "H\n", 576);
    const QImage reverse = EscPosPaper::draw(kGs + "B" + char(1) + "H\n", 576);
    const QRect cell(0, 0, 12, 24);
    EXPECT_GT(inkCount(bold, cell), inkCount(plain, cell));
    // The cell has 288 dots and more than 216 must be dark: reverse fills the background and
    // leaves the letter light.
    EXPECT_GT(inkCount(reverse, cell), 12 * 24 * 3 / 4);
    EXPECT_EQ(inkCount(reverse, QRect(12, 0, 12, 24)), 0) << "only the written cell";
}

TEST(EscPosPaper, PicturesAreCopiedDotForDot)
{
    const int widthBytes = 3;
    const int height = 7;
    // The multiplier is odd, so the 21 bytes all differ, and a swapped row or shifted byte can't
    // pass unnoticed. The first byte is 19, binary 00010011, so columns 3, 6 and 7 of the top row
    // are dark.
    QByteArray dots;
    for (int i = 0; i < widthBytes * height; ++i)
        dots.append(char((i * 73 + 19) & 0xFF));
    for (const int align : {0, 1, 2}) {
        SCOPED_TRACE(align);
        // The GS v 0 header holds a mode byte, then the bytes per row and the number of rows, each
        // low byte first: 3 0 7 0. The dots follow row by row.
        const QByteArray bytes = kEsc + "a" + char('0' + align) + kGs + "v0" + char(0)
                + char(widthBytes) + char(0) + char(height) + char(0) + dots;
        const QImage paper = EscPosPaper::draw(bytes, 384);
        // The picture adds no text row of its own. Stopping here also keeps the dot loop below
        // inside the image.
        ASSERT_EQ(paper.height(), height);
        // The 24-dot picture starts at column 0, 180 or 360.
        const int left = align == 0 ? 0 : align == 1 ? (384 - 24) / 2 : 384 - 24;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < widthBytes * 8; ++x) {
                // The highest bit is the leftmost dot: x = 9 reads byte 1 of the row with mask
                // 0x40.
                const bool dark = uchar(dots.at(y * widthBytes + x / 8)) & (0x80 >> (x % 8));
                ASSERT_EQ(inked(paper, left + x, y), dark) << x << "," << y;
            }
        EXPECT_EQ(inkCount(paper, QRect(0, 0, left, height)), 0);
    }
}

TEST(EscPosPaper, QrCodesHaveLibqrencodesModules)
{
    const QByteArray data = "https://menu.example/harbour?table=5";
    struct Case
    {
        const char *name;
        QrErrorCorrection level;
        QRecLevel expectedLevel;
    };
    for (const Case &c : {Case{"L", QrErrorCorrection::L, QR_ECLEVEL_L},
                          Case{"M", QrErrorCorrection::M, QR_ECLEVEL_M}}) {
        SCOPED_TRACE(c.name);
        AsciiGenerator generator(PaperSize::Mm80);
        const QByteArray bytes = generator.qrCode(QString::fromLatin1(data), c.level);
        const QImage paper = EscPosPaper::draw(bytes, 576);
        // libqrencode allocates the code, so QRcode_free must release it. Version 0 lets the
        // library pick the smallest version that holds the data.
        std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
                QRcode_encodeData(int(data.size()),
                                  reinterpret_cast<const unsigned char *>(data.constData()), 0,
                                  c.expectedLevel),
                &QRcode_free);
        ASSERT_TRUE(code);
        // The corner squares of a QR code reach its left and right edges, so the outermost ink
        // gives the full width without knowing the margin.
        const auto [first, last] = inkColumns(paper, 0, paper.height());
        const int side = last - first + 1;
        ASSERT_EQ(side % code->width, 0) << "whole modules";
        const int module = side / code->width;
        // Skips the blank rows above the code. The height test ends the loop on paper with no ink.
        int top = 0;
        while (top < paper.height() && inkColumns(paper, top, top + 1).first < 0)
            ++top;
        for (int row = 0; row < code->width; ++row)
            for (int column = 0; column < code->width; ++column) {
                // Only the lowest bit of a libqrencode module byte tells dark from light; the
                // others describe the module's role.
                const bool dark = code->data[row * code->width + column] & 1;
                // Samples the middle of each module, away from its edges. With modules of 6 dots,
                // column 2 is read at first + 12 + 3.
                ASSERT_EQ(inked(paper, first + column * module + module / 2,
                                top + row * module + module / 2),
                          dark)
                        << row << "," << column;
            }
    }
}

} // namespace
