// The preview's paper of the sample receipt with the form's logo: on both
// paper widths and in the text and raster forms the logo heads the paper,
// 200 dots wide and centred, only while its switch is on.
#include "core/receipt/EscPosPaper.h"
#include "core/receipt/ReceiptDocument.h"
#include "core/receipt/ReceiptSample.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::pos;

namespace {

// 50 x 20 dots, a full-width black bar on its first two rows: scaled to the
// 200-dot logo that bar fills rows 0-7 from edge to edge.
QString barLogoBase64()
{
    QImage logo(50, 20, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.fillRect(0, 0, 50, 2, Qt::black);
    painter.fillRect(10, 10, 30, 4, Qt::black);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// The first and last inked column of the paper's rows [top, bottom), or -1.
std::pair<int, int> inkSpan(const QImage &paper, int top, int bottom)
{
    int first = -1;
    int last = -1;
    for (int y = top; y < std::min(bottom, paper.height()); ++y)
        for (int x = 0; x < paper.width(); ++x)
            if (qGray(paper.pixel(x, y)) < 128) {
                if (first < 0 || x < first)
                    first = x;
                last = std::max(last, x);
            }
    return {first, last};
}

struct LogoPaperCase
{
    int paperWidthMm;
    bool raster;
    bool logoOn;
};

TEST(ReceiptPaperLogo, LogoHeadsThePaperCentredOnlyWhenSwitchedOn)
{
    const QString logo = barLogoBase64();
    for (const int paper : {58, 80})
        for (const bool raster : {false, true})
            for (const bool logoOn : {true, false}) {
                const LogoPaperCase c{paper, raster, logoOn};
                SCOPED_TRACE(testing::Message()
                             << c.paperWidthMm << (c.raster ? " raster" : " text")
                             << (c.logoOn ? " logo on" : " logo off"));
                RestaurantSettings form;
                form.receiptLogoBase64 = logo;
                form.receiptShowLogo = c.logoOn;
                const QByteArray bytes = QCoro::waitFor(receiptDocumentBytes(ReceiptDocumentRequest{
                        .form = form,
                        .hardware = HardwareConfig{},
                        .raster = c.raster,
                        .paperWidthMm = c.paperWidthMm,
                        .sale = receiptSampleSale(QDateTime(QDate(2024, 6, 1), QTime(13, 45)))}));
                const int dots = EscPosPaper::dotsForPaper(c.paperWidthMm);
                const QImage paper = EscPosPaper::draw(bytes, dots);
                const int left = (dots - 200) / 2;
                const std::pair<int, int> logoSpan{left, left + 199};
                ASSERT_GT(paper.height(), 8);
                if (c.logoOn) {
                    for (int row = 0; row < 8; ++row)
                        EXPECT_EQ(inkSpan(paper, row, row + 1), logoSpan) << "row " << row;
                    // Under the bar the logo is white at its edges.
                    EXPECT_EQ(qGray(paper.pixel(left, 8)), 255);
                } else {
                    EXPECT_NE(inkSpan(paper, 0, 8), logoSpan);
                }
            }
}

} // namespace
