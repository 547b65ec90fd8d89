/*
 * Draws a stream of ESC/POS printer bytes as a picture of the printed paper. Reading is a single
 * pass that tracks style, column and vertical position, and turns each finished row, QR code,
 * picture or cut into a stored painting step. Painting runs afterwards, because the height of the
 * image is known only when all bytes are read. Each step therefore carries copies of the values it
 * needs, as the reader's state has moved on by then.
 */
#include "core/receipt/EscPosPaper.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QString>

#include <qrencode.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace velmora::pos {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;
constexpr char kFs = 0x1C;
constexpr char kLf = 0x0A;

// Text of one style written at one place of the current line.
struct PaperRun
{
    // Counted from the start of the line, before the line is centred or moved right.
    int x = 0;
    QString text;
    bool bold = false;
    bool reverse = false;
    int widthTimes = 1;
    int heightTimes = 1;

    // Three letters at x 0 with double width end six cells to the right, which is where the next
    // letter must start to join this run.
    int end() const { return x + int(text.size()) * EscPosPaper::kCellWidth * widthTimes; }
};

// The size stays fixed for enlarged text too; the painter is scaled instead.
QFont paperFont(bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(20);
    font.setBold(bold);
    return font;
}

// Reads the bytes once, keeping what each printed row draws and where, then
// paints the rows on a picture as high as they are together.
class PaperLayout
{
public:
    // A paper narrower than one cell is widened to it, so a letter of normal width fits on an
    // empty line.
    explicit PaperLayout(int width)
        : m_width(std::max(width, EscPosPaper::kCellWidth))
    {
    }

    void read(const QByteArray &bytes);
    QImage paint() const;

private:
    using Painting = std::function<void(QPainter &)>;

    // Gives 0 to 255, or -1 past the end, so a command cut off at the end of the data can be told
    // from a zero byte.
    int byteAt(qsizetype i) const { return i < m_bytes.size() ? uchar(m_bytes.at(i)) : -1; }
    void put(char letter);
    void endLine(bool advanceWhenEmpty);
    int justified(int extent) const;
    void printQr();
    qsizetype picture(qsizetype at);
    qsizetype qrCommand(qsizetype at);
    void resetStyle();

    QByteArray m_bytes;
    int m_width;
    int m_y = 0;
    int m_x = 0;
    int m_align = 0;
    bool m_bold = false;
    bool m_reverse = false;
    int m_widthTimes = 1;
    int m_heightTimes = 1;
    // Set once the line has been given a column of its own; alignment then no longer applies to
    // it.
    bool m_positioned = false;
    std::vector<PaperRun> m_runs;
    std::vector<Painting> m_paintings;
    QByteArray m_qrData;
    int m_qrModule = 3;
    QRecLevel m_qrLevel = QR_ECLEVEL_L;
};

// The QR data, module size and level are not part of the style and survive a reset.
void PaperLayout::resetStyle()
{
    m_align = 0;
    m_bold = false;
    m_reverse = false;
    m_widthTimes = 1;
    m_heightTimes = 1;
}

// On a paper of 384 dots, an extent of 144 starts at 120 when centred and at 240 when set right.
// Anything wider than the paper starts at 0.
int PaperLayout::justified(int extent) const
{
    if (m_align == 1)
        return std::max(0, (m_width - extent) / 2);
    if (m_align == 2)
        return std::max(0, m_width - extent);
    return 0;
}

void PaperLayout::put(char letter)
{
    const int cell = EscPosPaper::kCellWidth * m_widthTimes;
    // Wraps before writing, so a letter is not split. The line may hold no runs yet if only the
    // column was moved, hence the request to advance even then.
    if (m_x + cell > m_width)
        endLine(true);
    // A letter joins the last run only if it follows it directly in the same style; a jump of the
    // column or a change of style opens a new run.
    if (m_runs.empty() || m_runs.back().end() != m_x || m_runs.back().bold != m_bold
        || m_runs.back().reverse != m_reverse || m_runs.back().widthTimes != m_widthTimes
        || m_runs.back().heightTimes != m_heightTimes)
        m_runs.push_back(PaperRun{.x = m_x,
                                  .bold = m_bold,
                                  .reverse = m_reverse,
                                  .widthTimes = m_widthTimes,
                                  .heightTimes = m_heightTimes});
    m_runs.back().text.append(QLatin1Char(letter));
    m_x += cell;
}

// A line feed passes true, so that a blank line takes a row. Commands that merely need the pending
// text out of the way pass false and leave no gap when there is none.
void PaperLayout::endLine(bool advanceWhenEmpty)
{
    if (m_runs.empty()) {
        if (advanceWhenEmpty)
            m_y += EscPosPaper::kCellHeight;
        m_x = 0;
        m_positioned = false;
        return;
    }
    int height = 1;
    int extent = 0;
    for (const PaperRun &run : m_runs) {
        height = std::max(height, run.heightTimes);
        extent = std::max(extent, run.end());
    }
    const int rowHeight = height * EscPosPaper::kCellHeight;
    const int offset = m_positioned ? 0 : justified(extent);
    // The runs are copied into the step because they are cleared right after it is stored.
    m_paintings.push_back([runs = m_runs, top = m_y, rowHeight, offset](QPainter &painter) {
        for (const PaperRun &run : runs) {
            painter.setFont(paperFont(run.bold));
            const int cellWidth = EscPosPaper::kCellWidth * run.widthTimes;
            const int cellHeight = EscPosPaper::kCellHeight * run.heightTimes;
            for (qsizetype i = 0; i < run.text.size(); ++i) {
                // Each letter gets its own cell, so columns line up whatever the font's own
                // advance. Subtracting the cell height from the row's bottom makes small letters
                // stand on the same base as tall ones.
                const QRect cell(offset + run.x + int(i) * cellWidth, top + rowHeight - cellHeight,
                                 cellWidth, cellHeight);
                if (run.reverse)
                    painter.fillRect(cell, QColor(Qt::black));
                painter.setPen(run.reverse ? QColor(Qt::white) : QColor(Qt::black));
                painter.save();
                // Moving to the cell before scaling lets the letter be drawn in a plain cell at
                // 0,0 and come out at the enlarged size.
                painter.translate(cell.topLeft());
                painter.scale(run.widthTimes, run.heightTimes);
                painter.drawText(QRect(0, 0, EscPosPaper::kCellWidth, EscPosPaper::kCellHeight),
                                 Qt::AlignCenter, QString(run.text.at(i)));
                painter.restore();
            }
        }
    });
    m_y += rowHeight;
    m_runs.clear();
    m_x = 0;
    m_positioned = false;
}

void PaperLayout::printQr()
{
    endLine(false);
    if (m_qrData.isEmpty())
        return;
    // Version 0 lets libqrencode pick the smallest size that holds the data; a null result, as for
    // too much data, prints nothing. The shared pointer keeps the code alive until painting and
    // lets the step be copied, which std::function requires.
    std::shared_ptr<QRcode> code(
            QRcode_encodeData(int(m_qrData.size()),
                              reinterpret_cast<const unsigned char *>(m_qrData.constData()), 0,
                              m_qrLevel),
            &QRcode_free);
    if (!code || code->width <= 0)
        return;
    const int side = code->width * m_qrModule;
    const int left = justified(side);
    m_paintings.push_back([code, left, top = m_y, module = m_qrModule](QPainter &painter) {
        // Only the lowest bit of a libqrencode byte tells whether the module is dark; the others
        // describe its role.
        for (int row = 0; row < code->width; ++row)
            for (int column = 0; column < code->width; ++column)
                if (code->data[row * code->width + column] & 1)
                    painter.fillRect(left + column * module, top + row * module, module, module,
                                     QColor(Qt::black));
    });
    m_y += side;
}

// GS ( k pL pH cn fn ...: the QR code's settings, its data and its print.
qsizetype PaperLayout::qrCommand(qsizetype at)
{
    // The low byte comes first: 3 and 1 mean 3 + 256 = 259 bytes, counted from after the two
    // length bytes.
    const int length = byteAt(at + 3) + 256 * byteAt(at + 4);
    const QByteArray body = m_bytes.mid(at + 5, length);
    const int function = body.size() > 1 ? uchar(body.at(1)) : -1;
    // Function 67 sets the dots per module and 69 the correction level, where 48 to 51 become 0 to
    // 3. Function 80 stores the data after three leading bytes, and 81 prints what was stored, so
    // the data must come first.
    if (function == 67 && body.size() > 2)
        m_qrModule = std::clamp(int(uchar(body.at(2))), 1, 16);
    else if (function == 69 && body.size() > 2)
        m_qrLevel = QRecLevel(std::clamp(int(uchar(body.at(2))) - 48, 0, 3));
    else if (function == 80)
        m_qrData = body.mid(3);
    else if (function == 81)
        printQr();
    return at + 5 + length;
}

// GS v 0 m xL xH yL yH and the dots, row by row, eight to a byte.
qsizetype PaperLayout::picture(qsizetype at)
{
    endLine(false);
    // The width is in bytes: 48 and 0 make 48 bytes, or 384 dots. The height is in dots.
    const int widthBytes = byteAt(at + 4) + 256 * byteAt(at + 5);
    const int height = byteAt(at + 6) + 256 * byteAt(at + 7);
    const qsizetype start = at + 8;
    const qsizetype length = qsizetype(widthBytes) * height;
    // An empty or cut-off picture ends the reading, as its dots would otherwise be taken for text
    // and commands.
    if (widthBytes <= 0 || height <= 0 || start + length > m_bytes.size())
        return m_bytes.size();
    QImage dots(widthBytes * 8, height, QImage::Format_RGB32);
    dots.fill(QColor(Qt::white));
    for (int y = 0; y < height; ++y)
        for (int byte = 0; byte < widthBytes; ++byte) {
            // The highest bit is the leftmost dot: 0xA0 blackens the first and third of its eight.
            const uchar bits = uchar(m_bytes.at(start + qsizetype(y) * widthBytes + byte));
            for (int bit = 0; bit < 8; ++bit)
                if (bits & (0x80 >> bit))
                    dots.setPixelColor(byte * 8 + bit, y, QColor(Qt::black));
        }
    // The left edge is worked out now, while the alignment in force for this picture still holds.
    m_paintings.push_back([dots, left = justified(dots.width()), top = m_y](QPainter &painter) {
        painter.drawImage(left, top, dots);
    });
    m_y += height;
    return start + length;
}

void PaperLayout::read(const QByteArray &bytes)
{
    m_bytes = bytes;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    // Stops once the paper has reached its greatest height, which bounds the work for long input.
    while (i < n && m_y < EscPosPaper::kMaxHeight) {
        const char c = bytes.at(i);
        const int next = byteAt(i + 1);
        if (c == kLf) {
            endLine(true);
            ++i;
        } else if (c == kEsc && next == '@') {
            endLine(false);
            resetStyle();
            i += 2;
        } else if (c == kEsc && next == '$') {
            // 44 and 1 give column 44 + 256 = 300; a byte missing at the end counts as 0.
            m_x = std::max(0, byteAt(i + 2)) + 256 * std::max(0, byteAt(i + 3));
            // Column 0 alone does not switch alignment off, but a column set earlier in the line
            // keeps it off.
            m_positioned = m_positioned || m_x > 0;
            i += 4;
        } else if (c == kEsc && next == 'a') {
            // The value may be a number or its digit: 1 and '1' (49) both give 1, centred.
            m_align = std::max(0, byteAt(i + 2)) % 48 % 3;
            i += 3;
        } else if (c == kEsc && next == 'E') {
            m_bold = (byteAt(i + 2) & 1) != 0;
            i += 3;
        } else if (c == kEsc && next == 'd') {
            // Pending text is printed first and takes its own row; the feed is added below it.
            endLine(false);
            m_y += std::max(0, byteAt(i + 2)) * EscPosPaper::kCellHeight;
            i += 3;
        } else if (c == kEsc && next == 'B') {
            // Skipped with its two parameter bytes, as it leaves no mark on paper.
            i += 4;
        } else if (c == kEsc) {
            i += 2;
        } else if (c == kGs && next == 'B') {
            m_reverse = (byteAt(i + 2) & 1) != 0;
            i += 3;
        } else if (c == kGs && next == '!') {
            // The high half is the width and the low half the height, each less one: 0x11 gives
            // double width and double height.
            const int size = std::max(0, byteAt(i + 2));
            m_widthTimes = std::min((size >> 4) + 1, 8);
            m_heightTimes = std::min((size & 0x0F) + 1, 8);
            i += 3;
        } else if (c == kGs && next == 'V') {
            // The cut shows as a dashed line through the middle of an otherwise empty row.
            endLine(false);
            m_paintings.push_back([top = m_y, width = m_width](QPainter &painter) {
                painter.setPen(QPen(QColor(Qt::black), 1, Qt::DashLine));
                painter.drawLine(0, top + EscPosPaper::kCellHeight / 2, width,
                                 top + EscPosPaper::kCellHeight / 2);
            });
            m_y += EscPosPaper::kCellHeight;
            i += 3;
        } else if (c == kGs && next == '(' && byteAt(i + 2) == 'k') {
            i = qrCommand(i);
        } else if (c == kGs && next == 'v' && byteAt(i + 2) == '0') {
            i = picture(i);
        } else if (c == kGs) {
            i += 2;
        } else if (c == kFs) {
            i += 2;
        } else {
            // Only printable ASCII is drawn; other bytes are passed over and take no cell.
            if (uchar(c) >= 0x20 && uchar(c) < 0x7F)
                put(c);
            ++i;
        }
    }
    // Text after the last line feed would be lost without this.
    endLine(false);
}

QImage PaperLayout::paint() const
{
    // At least one row is kept so the image is valid for empty input; what the last step drew
    // beyond the greatest height is cut off.
    QImage paper(m_width, std::clamp(m_y, 1, EscPosPaper::kMaxHeight), QImage::Format_RGB32);
    paper.fill(QColor(Qt::white));
    QPainter painter(&paper);
    for (const Painting &painting : m_paintings)
        painting(painter);
    return paper;
}

} // namespace

QImage EscPosPaper::draw(const QByteArray &bytes, int widthDots)
{
    PaperLayout layout(widthDots);
    layout.read(bytes);
    return layout.paint();
}

} // namespace velmora::pos
