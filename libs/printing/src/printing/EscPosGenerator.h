#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QImage;

namespace velmora::printing {

// The two paper sizes of the receipt printers: 32 characters / 372 dots a line
// on 58 mm paper, 48 characters / 558 dots on 80 mm paper (normal font).
enum class PaperSize { Mm58, Mm80 };

// The documents use the 80 mm geometry only for a paper width of exactly 80.
PaperSize paperSizeForWidth(int paperWidthMm);

enum class PrintAlign { Left, Center, Right };

struct PrintStyle
{
    bool bold = false;
    bool reverse = false; // white on black
    PrintAlign align = PrintAlign::Left;
    int height = 1; // 1..8
    int width = 1;  // 1..8

    bool operator==(const PrintStyle &) const = default;
};

inline PrintStyle styled(bool bold, bool reverse, PrintAlign align, int height, int width)
{
    return PrintStyle{bold, reverse, align, height, width};
}

// One column of a row: its width in twelfths of the line.
struct PrintColumn
{
    QString text;
    int width = 12;
    PrintStyle style;
};

enum class QrErrorCorrection { L, M };

// ESC/POS command generator. It remembers the style it last sent and sends only
// the commands that change; a new generator (and a reset) starts from the plain
// style. No code table is ever selected. Pure: it only makes bytes.
class EscPosGenerator
{
public:
    explicit EscPosGenerator(PaperSize paper);
    virtual ~EscPosGenerator() = default;

    PaperSize paperSize() const { return m_paper; }
    int charsPerLine() const;
    int lineDots() const;

    // ESC $ 0, style changes, FS ., the text, LF; a text longer than the line
    // is laid out the way a row's column is (below), one line after another.
    QByteArray text(const QString &text, const PrintStyle &style = {});

    // Columns on the twelve-unit grid, each placed at its own position and aligned
    // within its column. A text too wide for its column at double (or wider)
    // width that fits at normal width prints on one line at normal width and its
    // own height, so amounts and labels stay whole. A longer text carries on in
    // the same column on the following line(s), broken at blanks (at normal width
    // when one of its words is too wide otherwise); only a word longer than the
    // whole column is broken.
    // Throws std::invalid_argument unless the widths are positive and add up to 12.
    QByteArray row(const QList<PrintColumn> &columns);

    // The character repeated over the full line, plain style.
    QByteArray rule(QChar ch = QLatin1Char('-'));
    QByteArray feed(int lines);       // ESC d n; nothing outside 0..255
    QByteArray emptyLines(int lines); // n x LF
    QByteArray cut();                 // 5 x LF, GS V 48
    QByteArray reset();               // ESC @
    // Centre alignment, then GS v 0 of the picture (dark where gray < 128).
    // Throws std::invalid_argument for an empty picture or one taller than
    // 65535 dots (the command's limit).
    QByteArray image(const QImage &picture);
    // Centre alignment, then the GS ( k sequence: module size 6, error
    // correction level, store the UTF-8 bytes, print the symbol. Throws
    // std::invalid_argument for data beyond the command's 65532-byte limit.
    QByteArray qrCode(const QString &data, QrErrorCorrection level = QrErrorCorrection::L);

protected:
    // How a text becomes printer bytes. The plain generator writes Latin-1
    // ("?" for what Latin-1 lacks) and passes control characters on, so only
    // texts made by the program itself may go through it.
    virtual QByteArray encode(const QString &text) const;

private:
    // A text laid out for a space of `dots`: its lines and the character width
    // they print at.
    struct Fitted
    {
        QList<QByteArray> lines;
        int width = 1;
    };
    Fitted fit(const QByteArray &text, double dots, int width) const;
    int roomFor(double dots, int width) const; // characters, at least 1
    QByteArray styleBytes(const PrintStyle &style);
    QByteArray alignBytes(PrintAlign align);
    double columnPosition(int unitIndex) const;
    double charDots(const PrintStyle &style) const;

    PaperSize m_paper;
    PrintStyle m_current;
};

// The generator of every text document of the terminal: every text, column and
// rule is transliterated to ASCII first (PrintText::ascii), which also turns
// control characters into blanks: the only commands on the paper are the ones
// this generator makes.
class AsciiGenerator : public EscPosGenerator
{
public:
    using EscPosGenerator::EscPosGenerator;

protected:
    QByteArray encode(const QString &text) const override;
};

} // namespace velmora::printing
