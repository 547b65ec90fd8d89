/*
 * Builds ESC/POS byte sequences for 58 mm and 80 mm paper and returns them; sending them is up to
 * the caller. m_current mirrors the style the printer has after the bytes made so far, and
 * styleBytes emits commands only for what differs from it. The pieces must therefore reach the
 * printer in the order they were made, with reset() wherever the printer itself is reset. text()
 * and row() set a dot position, then the style, then the encoded text.
 */
#include "EscPosGenerator.h"

#include "PrintText.h"

#include <QImage>

#include <cmath>
#include <stdexcept>

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FS = 0x1C;
constexpr char LF = 0x0A;

// Room kept free at the right end of every column so neighbours never touch.
constexpr double kColumnGapDots = 5;

// ESC $ sets the absolute position in dots, low byte first: 278 dots is 0x0116 and goes out as 16
// 01. Negative positions become 0.
QByteArray positionBytes(double dots)
{
    const int pos = std::max(0, int(std::lround(dots)));
    QByteArray out;
    out.append(ESC).append('$').append(char(pos & 0xFF)).append(char((pos >> 8) & 0xFF));
    return out;
}

int clampSize(int v)
{
    // GS ! has room for multipliers 1 to 8 in each direction; a larger value would spill into the
    // other one's bits.
    return std::clamp(v, 1, 8);
}

} // namespace

PaperSize paperSizeForWidth(int paperWidthMm)
{
    // Any width other than 80, including 0, gets the narrow layout.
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
    // Together with charsPerLine() this gives the same character width on both papers: 558 / 48
    // and 372 / 32 are both 11.625 dots.
    return m_paper == PaperSize::Mm80 ? 558 : 372;
}

QByteArray EscPosGenerator::encode(const QString &text) const
{
    // Gives one byte for each UTF-16 unit, which row() relies on when it takes byte counts for
    // character counts.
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
    // Kept up to date here as well, because image() and qrCode() call this directly; the next
    // left-aligned text then sends its own alignment command again.
    m_current.align = align;
    return out;
}

QByteArray EscPosGenerator::styleBytes(const PrintStyle &wanted)
{
    PrintStyle style = wanted;
    style.height = clampSize(style.height);
    style.width = clampSize(style.width);
    QByteArray out;
    if (style.align != m_current.align)
        out += alignBytes(style.align);
    if (style.bold != m_current.bold)
        out.append(ESC).append('E').append(char(style.bold ? 1 : 0));
    if (style.reverse != m_current.reverse)
        out.append(GS).append('B').append(char(style.reverse ? 1 : 0));
    // Height goes into the low half and width into the high half, each less one: double height
    // alone is 0x01, double both ways is 0x11.
    if (style.height != m_current.height || style.width != m_current.width)
        out.append(GS).append('!').append(char((style.height - 1) + 16 * (style.width - 1)));
    // Stores the clamped copy, so a wanted size of 0 is remembered as the 1 that was really sent.
    m_current = style;
    // Cancel double-byte character mode before every text.
    out.append(FS).append('.');
    return out;
}

double EscPosGenerator::columnPosition(int unitIndex) const
{
    // Column edges lie on a grid of twelfths, one dot to the left except at the start: unit 6 on
    // 80 mm paper is 558 * 6 / 12 - 1 = 278.
    return unitIndex == 0 ? 0.0 : double(lineDots()) * unitIndex / 12.0 - 1.0;
}

double EscPosGenerator::charDots(const PrintStyle &style) const
{
    return double(lineDots()) / charsPerLine() * clampSize(style.width);
}

QByteArray EscPosGenerator::text(const QString &text, const PrintStyle &style)
{
    QByteArray out = positionBytes(0);
    out += styleBytes(style);
    out += encode(text);
    out.append(LF);
    return out;
}

// Prints columns side by side, wrapping each within its own width. Each pass of the loop makes one
// paper line from the next piece of every column and keeps the remainder in pending, until no
// column has text left. Widths are checked before any bytes are made, so a throw leaves m_current
// unchanged; an empty list throws too, as its sum is 0.
QByteArray EscPosGenerator::row(const QList<PrintColumn> &columns)
{
    int total = 0;
    for (const PrintColumn &c : columns) {
        if (c.width <= 0)
            throw std::invalid_argument("row column width must be positive");
        total += c.width;
    }
    if (total != 12)
        throw std::invalid_argument("row column widths must add up to 12");

    QList<QByteArray> pending;
    pending.reserve(columns.size());
    for (const PrintColumn &c : columns)
        pending.append(encode(c.text));

    QByteArray out;
    bool more = true;
    while (more) {
        more = false;
        int unit = 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const PrintColumn &c = columns.at(i);
            const double from = columnPosition(unit);
            const double to = columnPosition(unit + c.width) - kColumnGapDots;
            unit += c.width;
            const double cw = charDots(c.style);
            // Half of 80 mm paper has 278 - 5 = 273 dots, so 23 normal characters or 11 of double
            // width. At least 1 is needed, or the remaining text would never shrink and the loop
            // would not end.
            const int room = std::max(1, int(std::floor((to - from) / cw)));

            QByteArray piece = pending.at(i);
            QByteArray rest;
            if (piece.size() > room) {
                // Break at the last blank that fits, else hard at the edge.
                qsizetype cutAt = piece.lastIndexOf(' ', room);
                // The search starts at index room, so a blank just behind the last fitting
                // character counts: with room 5, "hello world" breaks into "hello" and "world". A
                // blank at index 0 is no use, as the piece would be empty.
                if (cutAt <= 0)
                    cutAt = room;
                rest = piece.mid(cutAt);
                piece.truncate(cutAt);
                while (piece.endsWith(' '))
                    piece.chop(1);
                while (rest.startsWith(' '))
                    rest.remove(0, 1);
                more = more || !rest.isEmpty();
            }
            pending[i] = rest;

            double pos = from;
            // A full-width column stays at 0 and is aligned by the printer's own command. Narrower
            // ones are placed by dots: "9.50" right-aligned in the right half of 80 mm paper ends
            // at 552 and starts at 552 - 46.5 = 505.5, sent as 506.
            if (c.width != 12) {
                const double len = piece.size() * cw;
                if (c.style.align == PrintAlign::Right)
                    pos = to - len;
                else if (c.style.align == PrintAlign::Center)
                    pos = from + (to - from) / 2 - len / 2;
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
    return text(QString(charsPerLine(), ch));
}

QByteArray EscPosGenerator::feed(int lines)
{
    // The count is a single byte, so 256 would wrap to 0; such values give no bytes at all.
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
    // The feeds move the last printed line past the cutter before GS V 48 makes a full cut.
    QByteArray out = emptyLines(5);
    out.append(GS).append('V').append(char(48));
    return out;
}

QByteArray EscPosGenerator::reset()
{
    // ESC @ returns the printer to its defaults, so the mirror must follow, or styleBytes would
    // leave out commands that are needed again.
    m_current = PrintStyle{};
    QByteArray out;
    out.append(ESC).append('@');
    return out;
}

QByteArray EscPosGenerator::image(const QImage &picture)
{
    QByteArray out = alignBytes(PrintAlign::Center);
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width();
    const int h = gray.height();
    // Rows are padded to whole bytes: 100 pixels take 13 bytes, the last 4 bits staying white.
    const int bytesPerRow = (w + 7) / 8;
    out.append(GS).append('v').append('0').append(char(0));
    out.append(char(bytesPerRow & 0xFF)).append(char((bytesPerRow >> 8) & 0xFF));
    out.append(char(h & 0xFF)).append(char((h >> 8) & 0xFF));
    QByteArray rowBytes(bytesPerRow, '\0');
    for (int y = 0; y < h; ++y) {
        rowBytes.fill('\0');
        const uchar *line = gray.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Dark pixels print, with no dithering. The leftmost pixel is the highest bit: x = 10
            // sets 0x20 in byte 1.
            if (line[x] < 128)
                rowBytes[x / 8] = char(uchar(rowBytes[x / 8]) | (0x80 >> (x % 8)));
        }
        out += rowBytes;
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
        // For the store command with 20 payload bytes, params has 21 with its leading '0', so len
        // is 23 and goes out as 17 00.
        const int len = int(params.size()) + 2; // cn and fn
        out.append(GS).append('(').append('k');
        out.append(char(len & 0xFF)).append(char((len >> 8) & 0xFF));
        out.append(char(49)).append(fn).append(params);
    };
    // Size and error correction are set first, as the print command draws the stored data with the
    // settings in force.
    function(char(67), QByteArray(1, char(6)));                                     // module size
    function(char(69), QByteArray(1, char(level == QrErrorCorrection::M ? 49 : 48))); // error correction
    function(char(80), QByteArray(1, '0') + payload);                         // store
    function(char(81), QByteArray(1, '0'));                                         // print
    return out;
}
