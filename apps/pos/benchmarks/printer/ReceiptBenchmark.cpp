// Time to make a 30-line customer receipt's bytes at 80 mm in the raster form
// (drawn as a picture), beside a bare baseline that draws the same lines with
// one QPainter::drawText each into a picture of the same width, turns it to
// grayscale with the same conversion the printer road uses and packs it into
// the same 1-bit raster command; the text form is noted beside.
#include "../BenchPair.h"

#include "printing/RasterReceiptBuilder.h"
#include "printing/ReceiptBuilder.h"
#include "printing/TextRasterizer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <QCoroTask>

#include <cmath>
#include <vector>

using namespace velmora::printing;

namespace {

// The input is fixed, so runs stay comparable. Quantities cycle through 1, 2 and 3, so the 30
// lines hold 60 pieces at 4.5: the subtotal is 270, the total 265 after the discount of 5, and the
// card payment equals that total.
ReceiptInput thirtyLineReceipt()
{
    ReceiptInput in;
    in.order.id = QStringLiteral("0b7d5e2a-1c44-4f0e-9d0b-3a1f2e4c5d6e");
    in.order.orderNumber = QStringLiteral("1042");
    in.order.orderType = QStringLiteral("DINE_IN");
    in.order.openedAt = QDateTime(QDate(2024, 6, 1), QTime(13, 45));
    for (int i = 0; i < 30; ++i) {
        PrintOrderLine line;
        line.productName = QStringLiteral("Məhsul nömrə %1 — şəkərsiz").arg(i + 1);
        line.quantity = (i % 3) + 1;
        line.unitPrice = 4.5;
        line.totalAmount = 4.5 * line.quantity;
        // Even indexes get modifiers (15 lines) and multiples of five a note (6 lines), so 0, 10
        // and 20 carry both and others, such as 1, neither.
        if (i % 2 == 0)
            line.modifiersJson = QStringLiteral(
                    R"([{"name":"Acılı sous","price":1.5},{"name":"Soğansız","price":0}])");
        if (i % 5 == 0)
            line.notes = QStringLiteral("Az duzlu");
        in.order.subtotal += line.totalAmount;
        in.lines.append(line);
    }
    in.order.discountAmount = 5;
    in.order.vatAmount = 12.3;
    in.order.totalAmount = in.order.subtotal - 5;
    in.payments = {{QStringLiteral("CARD"), in.order.totalAmount}};
    in.tip = 3;
    in.restaurant.address = QStringLiteral("Nizami küç. 12, Bakı");
    in.restaurant.phone = QStringLiteral("+994 12 555 44 33");
    in.restaurant.vatNumber = QStringLiteral("1234567891");
    in.tableLabel = QStringLiteral("5 · Zal");
    in.waiterName = QStringLiteral("Leyla Məmmədova");
    in.fiscal.fiscalId = QStringLiteral("8YQmW3kR2pXz");
    in.fiscal.qrUrl = QStringLiteral("https://monitoring.e-kassa.gov.az/#/index?doc=8YQmW3kR2pXz");
    return in;
}

constexpr int kRounds = 9;
// One sample is the median of this many timed builds, so a single slow one does not shift it.
constexpr int kPerSample = 10;

double rasterThroughTheBuilder(const ReceiptInput &in)
{
    const RasterReceiptBuilder builder(80);
    std::vector<double> each;
    for (int n = 0; n < kPerSample; ++n) {
        QElapsedTimer timer;
        timer.start();
        // The build is a coroutine: waitFor blocks until it has finished, so the timer covers the
        // whole build and not just its start.
        const QByteArray bytes = QCoro::waitFor(
                builder.buildReceiptBytes(in, QStringLiteral("QR kodu skan et"), std::nullopt));
        each.push_back(BenchPair::millisecondsOf(timer));
        if (bytes.isEmpty())
            qFatal("no receipt");
    }
    return BenchPair::median(each);
}

// Takes lines already worked out by receiptLines, so that step is not in this time; measuring,
// drawing, grayscale and packing are.
double rasterByPlainDrawing(const QList<RasterLine> &lines, int widthDots)
{
    std::vector<double> each;
    for (int n = 0; n < kPerSample; ++n) {
        QElapsedTimer timer;
        timer.start();
        // The heights come first because the picture's size must be known before drawing; the
        // drawing loop steps by the same height plus gap.
        std::vector<double> heights;
        double total = 0;
        for (const RasterLine &line : lines) {
            heights.push_back(line.size * TextRasterizer::kLineHeightFactor);
            total += heights.back() + TextRasterizer::kLineGap;
        }
        // Rounded up so that a part of a row is kept: a total of 100.4 gives 101 rows.
        QImage picture(widthDots, int(std::ceil(total)), QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            // The inner scope ends the painter before the picture is read for the conversion.
            QPainter painter(&picture);
            painter.setPen(Qt::black);
            double y = 0;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const RasterLine &line = lines.at(i);
                painter.setFont(TextRasterizer::fontFor(line.size, line.bold));
                const int align = line.align == RasterLine::Align::Center ? Qt::AlignHCenter
                        : line.align == RasterLine::Align::Right          ? Qt::AlignRight
                                                                          : Qt::AlignLeft;
                painter.drawText(QRectF(0, y, widthDots, heights[size_t(i)]),
                                 align | Qt::AlignVCenter, line.text);
                y += heights[size_t(i)] + TextRasterizer::kLineGap;
            }
        }
        const QImage gray = TextRasterizer::grayscale(picture);
        // Rounded up to whole bytes: 576 dots take 72 bytes, 577 take 73.
        const int bytesPerRow = (widthDots + 7) / 8;
        // The length is given because the last byte is zero; read as a C string, the command would
        // lose it.
        QByteArray bytes("\x1D\x76\x30\x00", 4);
        // Width in bytes and height in dots go low byte first: 1000 rows become 0xE8, 0x03.
        bytes.append(char(bytesPerRow & 0xFF)).append(char(bytesPerRow >> 8));
        bytes.append(char(gray.height() & 0xFF)).append(char(gray.height() >> 8));
        const qsizetype header = bytes.size();
        // The zero fill starts all dots white, so the loop only sets black ones and spare bits at
        // a row's end stay clear.
        bytes.resize(header + qsizetype(bytesPerRow) * gray.height(), '\0');
        // Taken after the resize, which may move the buffer.
        uchar *packed = reinterpret_cast<uchar *>(bytes.data()) + header;
        for (int y = 0; y < gray.height(); ++y, packed += bytesPerRow) {
            const uchar *row = gray.constScanLine(y);
            for (int x = 0; x < widthDots; ++x) {
                // Gray 127 prints, 128 stays white. The leftmost dot is the highest bit: x = 10
                // sets 0x20 in byte 1.
                if (row[x] < 128)
                    packed[x / 8] |= uchar(0x80 >> (x % 8));
            }
        }
        each.push_back(BenchPair::millisecondsOf(timer));
        if (bytes.size() < 8)
            qFatal("no picture");
    }
    return BenchPair::median(each);
}

double textForm(const ReceiptInput &in)
{
    std::vector<double> each;
    for (int n = 0; n < kPerSample; ++n) {
        QElapsedTimer timer;
        timer.start();
        // Made anew inside the timed part, so unlike the raster measure this one includes the
        // builder's construction.
        ReceiptBuilder builder(PaperSize::Mm80, false, true);
        const QByteArray bytes = builder.build(in, ReceiptLayout{});
        each.push_back(BenchPair::millisecondsOf(timer));
        if (bytes.isEmpty())
            qFatal("no text receipt");
    }
    return BenchPair::median(each);
}

} // namespace

// The raster form draws text, which needs the GUI application (offscreen).
int main(int argc, char **argv)
{
    // Must come before QGuiApplication is constructed, which picks its platform plug-in from this
    // variable. A value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const ReceiptInput in = thirtyLineReceipt();
    // This builder only supplies the lines and the width, so the bare side draws the same text at
    // the same width.
    const RasterReceiptBuilder builder(80);
    const QList<RasterLine> lines = builder.receiptLines(in);
    // Fonts and glyph caches warm for both.
    rasterThroughTheBuilder(in);
    rasterByPlainDrawing(lines, builder.paperWidthPx());
    const BenchPair::Samples samples = BenchPair::alternate(
            kRounds, [&] { return rasterThroughTheBuilder(in); },
            [&] { return rasterByPlainDrawing(lines, builder.paperWidthPx()); });
    BenchPair::reportMedians(
            QStringLiteral("raster receipt 80 mm"), QStringLiteral("ms"), samples,
            QStringLiteral("30 lines; text form %1 ms").arg(textForm(in), 0, 'f', 3));
    return 0;
}
