/*
 * Builds ESC/POS bytes for texts, rows, rules, pictures and QR codes. A text goes through the
 * virtual encode(), then fit() breaks it into lines, and each piece is sent behind its position
 * and the style commands that differ from m_current. m_current mirrors the printer's style, so the
 * results must reach the printer complete and in the order they were made. reset() brings both
 * sides back to the plain style.
 */
#include "EscPosGenerator.h"

#include "PrintText.h"

#include <QImage>

#include <cmath>
#include <stdexcept>

namespace velmora::printing {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FS = 0x1C;
constexpr char LF = 0x0A;

// Room kept free at the right end of every column so neighbours never touch.
constexpr double kColumnGapDots = 5;

// The position goes out low byte first: 558 dots is 0x022E, sent as 0x2E 0x02. Negative values
// become 0.
QByteArray positionBytes(double dots)
{
    const int pos = std::max(0, int(std::lround(dots)));
    QByteArray out;
    out.append(ESC).append('$').append(char(pos & 0xFF)).append(char((pos >> 8) & 0xFF));
    return out;
}

int clampSize(int v)
{
    return std::clamp(v, 1, 8);
}

} // namespace

PaperSize paperSizeForWidth(int paperWidthMm)
{
    return paperWidthMm == 80 ? PaperSize::Mm80 : PaperSize::Mm58;
}

EscPosGenerator::EscPosGenerator(PaperSize paper)
    : m_paper(paper)
{
}

int EscPosGenerator::charsPerLine() const
{
    return m_paper == PaperSize::Mm80 ? 48 : 32;
}

int EscPosGenerator::lineDots() const
{
    return m_paper == PaperSize::Mm80 ? 558 : 372;
}

QByteArray EscPosGenerator::encode(const QString &text) const
{
    return text.toLatin1();
}

QByteArray AsciiGenerator::encode(const QString &text) const
{
    return PrintText::ascii(text).toLatin1();
}

QByteArray EscPosGenerator::alignBytes(PrintAlign align)
{
    QByteArray out;
    out.append(ESC).append('a');
    out.append(align == PrintAlign::Left ? '0' : align == PrintAlign::Center ? '1' : '2');
    // Recorded here too because image() and qrCode() call this directly; the next left-aligned
    // text then sees the difference and switches back.
    m_current.align = align;
    return out;
}

QByteArray EscPosGenerator::styleBytes(const PrintStyle &wanted)
{
    PrintStyle style = wanted;
    // Clamped before comparing and storing, so m_current holds the sizes really sent; a width of 0
    // counts as 1 and causes no command.
    style.height = clampSize(style.height);
    style.width = clampSize(style.width);
    QByteArray out;
    if (style.align != m_current.align)
        out += alignBytes(style.align);
    if (style.bold != m_current.bold)
        out.append(ESC).append('E').append(char(style.bold ? 1 : 0));
    if (style.reverse != m_current.reverse)
        out.append(GS).append('B').append(char(style.reverse ? 1 : 0));
    // Both sizes share one byte, so a change of either resends both: height 2 and width 3 give 1 +
    // 16 * 2 = 33.
    if (style.height != m_current.height || style.width != m_current.width)
        out.append(GS).append('!').append(char((style.height - 1) + 16 * (style.width - 1)));
    m_current = style;
    // Cancel double-byte character mode before every text.
    out.append(FS).append('.');
    return out;
}

double EscPosGenerator::columnPosition(int unitIndex) const
{
    // On 80 mm paper unit 6 starts at 558 * 6 / 12 - 1 = 278 dots; only the first column starts at
    // exactly 0.
    return unitIndex == 0 ? 0.0 : double(lineDots()) * unitIndex / 12.0 - 1.0;
}

double EscPosGenerator::charDots(const PrintStyle &style) const
{
    // Both papers give 11.625 dots a character (558 / 48 and 372 / 32); double width gives 23.25.
    return double(lineDots()) / charsPerLine() * clampSize(style.width);
}

int EscPosGenerator::roomFor(double dots, int width) const
{
    PrintStyle style;
    style.width = width;
    // Rounded down, since a partly fitting character does not fit. The minimum of 1 also
    // guarantees that the loop in fit() moves forward even in a very narrow column.
    return std::max(1, int(std::floor(dots / charDots(style))));
}

// Returns the lines and the width to print them at, which may be smaller than the one asked for;
// callers must use the returned width or their positions will be wrong. Lengths are byte counts,
// which works because both encode() versions end in toLatin1(), one byte a character.
EscPosGenerator::Fitted EscPosGenerator::fit(const QByteArray &text, double dots, int width) const
{
    width = clampSize(width);
    if (text.size() <= roomFor(dots, width))
        return {{text}, width};
    // Narrower letters keep a value whole on one line, where that is enough.
    if (width > 1 && text.size() <= roomFor(dots, 1))
        return {{text}, 1};
    // Longer texts wrap at blanks; at normal width when a word would not fit
    // at the wide one. Only a word longer than a whole line is split.
    qsizetype longestWord = 0;
    for (const QByteArray &word : text.split(' '))
        longestWord = std::max(longestWord, word.size());
    // The reduction applies to the whole text, not just to the long word: with room for 11 wide
    // characters, a 15-letter word puts every line at normal width.
    if (width > 1 && longestWord > roomFor(dots, width))
        width = 1;
    const int room = roomFor(dots, width);

    QList<QByteArray> lines;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (n - pos > room) {
        // The last blank that leaves the line within the room, past any blanks
        // the text starts with (they indent it).
        qsizetype lead = pos;
        while (lead < n && text.at(lead) == ' ')
            ++lead;
        // The search starts one past the last character that fits, so a blank right behind a full
        // line counts: with room 5, "abcde fg" is cut at index 5 into "abcde" and "fg".
        qsizetype cutAt = text.lastIndexOf(' ', pos + room);
        // No usable blank (-1, or only the indent) means a cut inside the word: with room 5,
        // "abcdefgh" becomes "abcde" and "fgh".
        if (cutAt <= lead)
            cutAt = pos + room;
        qsizetype end = cutAt;
        while (end > pos && text.at(end - 1) == ' ')
            --end;
        lines.append(text.mid(pos, end - pos));
        pos = cutAt;
        // Blanks at the break are dropped, so a continued line does not start indented.
        while (pos < n && text.at(pos) == ' ')
            ++pos;
    }
    // When only blanks followed the last break, pos has reached n and no extra empty line is
    // added.
    if (pos < n || lines.isEmpty())
        lines.append(text.mid(pos));
    return {lines, width};
}

QByteArray EscPosGenerator::text(const QString &text, const PrintStyle &style)
{
    const Fitted fitted = fit(encode(text), lineDots(), style.width);
    PrintStyle lineStyle = style;
    lineStyle.width = fitted.width;
    QByteArray out;
    for (const QByteArray &line : fitted.lines) {
        out += positionBytes(0);
        out += styleBytes(lineStyle);
        out += line;
        out.append(LF);
    }
    return out;
}

QByteArray EscPosGenerator::row(const QList<PrintColumn> &columns)
{
    int total = 0;
    // Checked before any bytes are made, so a refused row leaves m_current as it was.
    for (const PrintColumn &c : columns) {
        if (c.width <= 0)
            throw std::invalid_argument("row column width must be positive");
        total += c.width;
    }
    if (total != 12)
        throw std::invalid_argument("row column widths must add up to 12");

    // Each column laid out on its own lines first; the row has as many lines
    // as its longest column.
    struct Laid
    {
        Fitted fitted;
        PrintStyle style;
        // Edges in dots from the start of the line; `to` already leaves out the gap.
        double from;
        double to;
    };
    QList<Laid> laid;
    laid.reserve(columns.size());
    qsizetype lineCount = 0;
    int unit = 0;
    for (const PrintColumn &c : columns) {
        const double from = columnPosition(unit);
        // For the left half of an 80 mm line this gives 0 to 278 - 5 = 273 dots, room for 23
        // characters. A single column of 12 units ends at 552 and holds 47, one less than text()
        // does.
        const double to = columnPosition(unit + c.width) - kColumnGapDots;
        unit += c.width;
        Laid column{fit(encode(c.text), to - from, c.style.width), c.style, from, to};
        column.style.width = column.fitted.width;
        lineCount = std::max(lineCount, column.fitted.lines.size());
        laid.append(column);
    }

    QByteArray out;
    for (qsizetype line = 0; line < std::max<qsizetype>(lineCount, 1); ++line) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const Laid &c = laid.at(i);
            // value() gives an empty piece past a column's last line, so columns of different
            // lengths need no bounds check.
            const QByteArray piece = c.fitted.lines.value(line);
            if (line > 0 && piece.isEmpty())
                continue; // this column ended on an earlier line
            double pos = c.from;
            // A column over the whole line stays at 0 and leaves its alignment to the printer's
            // own setting from styleBytes(). Narrower ones get a computed position: "5.00"
            // right-aligned in the right half of 80 mm paper starts at 552 - 4 * 11.625 = 505.5,
            // sent as 506.
            if (columns.at(i).width != 12) {
                const double len = piece.size() * charDots(c.style);
                if (c.style.align == PrintAlign::Right)
                    pos = c.to - len;
                else if (c.style.align == PrintAlign::Center)
                    pos = c.from + (c.to - c.from) / 2 - len / 2;
                pos = std::max(0.0, pos);
            }
            out += positionBytes(pos);
            out += styleBytes(c.style);
            out += piece;
        }
        out.append(LF);
    }
    return out;
}

QByteArray EscPosGenerator::rule(QChar ch)
{
    // Exactly as many characters as fit() allows on a full line, so a character that encodes to
    // one byte gives one unbroken line.
    return text(QString(charsPerLine(), ch));
}

QByteArray EscPosGenerator::feed(int lines)
{
    if (lines < 0 || lines > 255)
        return {};
    QByteArray out;
    out.append(ESC).append('d').append(char(lines));
    return out;
}

QByteArray EscPosGenerator::emptyLines(int lines)
{
    return QByteArray(std::max(0, lines), LF);
}

QByteArray EscPosGenerator::cut()
{
    QByteArray out = emptyLines(5);
    out.append(GS).append('V').append(char(48));
    return out;
}

QByteArray EscPosGenerator::reset()
{
    // Must go together with ESC @: with the old style still remembered, styleBytes() would leave
    // out commands the printer needs again.
    m_current = PrintStyle{};
    QByteArray out;
    out.append(ESC).append('@');
    return out;
}

QByteArray EscPosGenerator::image(const QImage &picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width();
    const int h = gray.height();
    // Rounded up to whole bytes: 384 dots take 48 bytes a row, 385 take 49.
    const int bytesPerRow = (w + 7) / 8;
    // The command carries both sizes in two bytes each: a larger picture would
    // print as a different one.
    if (gray.isNull() || h > 0xFFFF || bytesPerRow > 0xFFFF)
        throw std::invalid_argument("raster image empty or larger than the command allows");
    // Comes after the size check, so a refused picture leaves the remembered alignment untouched.
    QByteArray out = alignBytes(PrintAlign::Center);
    out.append(GS).append('v').append('0').append(char(0));
    out.append(char(bytesPerRow & 0xFF)).append(char((bytesPerRow >> 8) & 0xFF));
    out.append(char(h & 0xFF)).append(char((h >> 8) & 0xFF));
    // A receipt is millions of dots: packed through a plain pointer into room
    // made once.
    const qsizetype header = out.size();
    // Zero filled because the loop only sets bits for dark dots; the unused bits at a row's end
    // stay white.
    out.resize(header + qsizetype(bytesPerRow) * h, '\0');
    uchar *packed = reinterpret_cast<uchar *>(out.data()) + header;
    for (int y = 0; y < h; ++y, packed += bytesPerRow) {
        // Fetched for each row, as QImage pads its rows and they do not follow each other at w
        // bytes.
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // The leftmost dot is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
            if (line[x] < 128)
                packed[x / 8] |= uchar(0x80 >> (x % 8));
        }
    }
    return out;
}

QByteArray EscPosGenerator::qrCode(const QString &data, QrErrorCorrection level)
{
    const QByteArray payload = data.toUtf8();
    // The store command carries its length in two bytes.
    if (payload.size() > 0xFFFF - 3)
        throw std::invalid_argument("QR code data too long");
    QByteArray out = alignBytes(PrintAlign::Center);
    auto function = [&out](char fn, const QByteArray &params) {
        const int len = int(params.size()) + 2; // cn and fn
        out.append(GS).append('(').append('k');
        out.append(char(len & 0xFF)).append(char((len >> 8) & 0xFF));
        out.append(char(49)).append(fn).append(params);
    };
    // Size and correction level are set before the symbol is printed, and the data must be stored
    // before the last command can print it.
    function(char(67), QByteArray(1, char(6))); // module size
    function(char(69),
             QByteArray(1, char(level == QrErrorCorrection::M ? 49 : 48))); // error correction
    function(char(80), QByteArray(1, '0') + payload);                       // store
    function(char(81), QByteArray(1, '0'));                                 // print
    return out;
}

} // namespace velmora::printing
