// Time for the receipt settings' preview to follow one change of the form: the
// sample receipt's bytes for the main printer at 80 mm with a logo, the menu
// QR code and the feedback QR code, and the paper drawn from them; in the text
// and the raster form. The bare baseline builds the same receipt with the
// builder alone (no printing road, no paper), so the ratio shows what the road
// and the paper add.
#include "../BenchPair.h"

#include "printing/RasterReceiptBuilder.h"
#include "printing/ReceiptBuilder.h"
#include "printing/ThermalPrinterService.h"
#include "core/receipt/EscPosPaper.h"
#include "core/receipt/ReceiptDocument.h"
#include "core/receipt/ReceiptSample.h"
#include "core/settings/SettingsService.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <QCoroTask>

#include <vector>

using namespace velmora::orders;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

constexpr int kRounds = 9;
constexpr int kPerSample = 10;

// A 400 x 160 picture with shapes and a gradient, PNG in base64, as a
// restaurant's logo is stored.
QString logoBase64()
{
    QImage logo(400, 160, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    QLinearGradient gradient(0, 0, 400, 0);
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(1, Qt::lightGray);
    painter.setBrush(gradient);
    painter.drawEllipse(10, 10, 140, 140);
    painter.fillRect(170, 40, 220, 30, Qt::black);
    painter.fillRect(170, 90, 160, 20, Qt::darkGray);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

RestaurantSettings formWithLogoAndTwoCodes()
{
    RestaurantSettings form;
    form.name = QStringLiteral("Dadlı Ev");
    form.address = QStringLiteral("Nizami küç. 12, Bakı");
    form.phone = QStringLiteral("+994 12 555 44 33");
    form.vatNumber = QStringLiteral("1234567891");
    form.receiptLogoBase64 = logoBase64();
    form.receiptShowSocials = true;
    form.receiptInstagram = QStringLiteral("@dadli.ev");
    form.receiptShowQrMenu = true;
    form.receiptQrMenuUrl = QStringLiteral("https://menu.example/dadli-ev");
    form.receiptShowFeedbackQr = true;
    form.receiptFeedbackQrUrl = QStringLiteral("https://velmora.example/feedback/{orderId}");
    form.receiptPaperWidth = QStringLiteral("80mm");
    return form;
}

// One change of the form, as a keystroke in the footer gives.
RestaurantSettings changed(RestaurantSettings form, int n)
{
    form.footerMessage = QStringLiteral("Təşəkkür edirik! %1").arg(n);
    return form;
}

double previewRebuild(const RestaurantSettings &form, const ReceiptInput &sale, bool raster)
{
    std::vector<double> each;
    for (int n = 0; n < kPerSample; ++n) {
        const RestaurantSettings next = changed(form, n);
        QElapsedTimer timer;
        timer.start();
        const QByteArray bytes = QCoro::waitFor(
                receiptDocumentBytes(ReceiptDocumentRequest{.form = next,
                                                            .hardware = HardwareConfig{},
                                                            .raster = raster,
                                                            .paperWidthMm = 80,
                                                            .sale = sale}));
        const QImage paper = EscPosPaper::draw(bytes, EscPosPaper::dotsForPaper(80));
        each.push_back(BenchPair::millisecondsOf(timer));
        if (paper.height() < 100)
            qFatal("no preview");
    }
    return BenchPair::median(each);
}

double builderAlone(const RestaurantSettings &form, ReceiptInput sale, bool raster)
{
    std::vector<double> each;
    for (int n = 0; n < kPerSample; ++n) {
        const RestaurantSettings next = changed(form, n);
        QElapsedTimer timer;
        timer.start();
        const ReceiptLayout layout = SettingsService::printLayoutOf(next).receipt;
        sale.restaurant.footerMessage = next.footerMessage;
        QByteArray bytes;
        if (raster)
            bytes = QCoro::waitFor(RasterReceiptBuilder(80).buildReceiptBytes(
                    sale, layout.feedbackQrLabel, layout.feedbackQrUrl, layout));
        else
            bytes = ReceiptBuilder(PaperSize::Mm80, false, true).build(sale, layout);
        each.push_back(BenchPair::millisecondsOf(timer));
        if (bytes.isEmpty())
            qFatal("no receipt");
    }
    return BenchPair::median(each);
}

} // namespace

// The raster form and the paper draw text, which needs the GUI application.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const RestaurantSettings form = formWithLogoAndTwoCodes();
    ReceiptInput sale = receiptSampleSale(QDateTime(QDate(2024, 6, 1), QTime(13, 45)));
    sale.restaurant.name = form.name;
    sale.restaurant.address = form.address;
    sale.restaurant.phone = form.phone;
    sale.restaurant.vatNumber = form.vatNumber;
    for (const bool raster : {false, true}) {
        // Fonts, glyph caches and the image plug-ins warm for both.
        previewRebuild(form, sale, raster);
        builderAlone(form, sale, raster);
        const BenchPair::Samples samples = BenchPair::alternate(
                kRounds, [&] { return previewRebuild(form, sale, raster); },
                [&] { return builderAlone(form, sale, raster); });
        BenchPair::reportMedians(raster ? QStringLiteral("preview rebuild raster 80 mm")
                                        : QStringLiteral("preview rebuild text 80 mm"),
                                 QStringLiteral("ms"), samples,
                                 QStringLiteral("logo, menu and feedback QR; bare: builder alone"));
    }
    return 0;
}
