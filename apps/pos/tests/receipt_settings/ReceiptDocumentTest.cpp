// The preview's document against the receipt the payment path really sends:
// for each of the form's options, on the paper widths, in the text and raster
// forms and through the print bridge, the bytes a printer listener receives
// for a stored sale are the bytes the preview draws.
#include "fixtures/ReceiptsFixture.h"

#include "core/hardware/printer/PrintDispatch.h"
#include "core/orders/OrderServiceSupport.h"
#include "core/receipt/ReceiptDocument.h"
#include "core/receipt/ReceiptSample.h"
#include "core/settings/SettingsService.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

const QByteArray kReset("\x1B\x40", 2);

class ReceiptDocumentTest : public ReceiptsFixture
{
protected:
    void TearDown() override
    {
        ThermalPrinterService::setLayoutSettings(PrintLayoutSettings{});
        ThermalPrinterService::setRasterPrinting(false);
        ReceiptsFixture::TearDown();
    }

    ReceiptInput saleOf(const OrderEntity &sale)
    {
        ReceiptInput input;
        input.order = printOrderOf(sale);
        for (const OrderItemEntity &line : lines(sale.id()))
            input.lines.append(printLineOf(line));
        for (const PaymentEntity &payment : paymentsOf(sale.id()))
            input.payments.append(
                    PrintPayment{.method = payment.method(), .amount = payment.amount()});
        input.tableLabel = QStringLiteral("1");
        input.waiterName = sale.waiterName();
        return input;
    }

    // What the payment path prints with `form` saved, on `hardware`.
    QByteArray printedWith(const RestaurantSettings &form, const HardwareConfig &hardware,
                           bool raster, const OrderEntity &sale, FakeRawPrinter &printer)
    {
        settings = form;
        ThermalPrinterService::setLayoutSettings(SettingsService::printLayoutOf(form));
        ThermalPrinterService::setRasterPrinting(raster);
        const int before = printer.finishedCount();
        EXPECT_TRUE(printReceipt(hardware, sale, true));
        if (!printed(printer, before + 1))
            return {};
        return printer.connections().at(before);
    }

    QByteArray previewOf(const RestaurantSettings &form, const HardwareConfig &hardware,
                         bool raster, const OrderEntity &sale)
    {
        // The saved layout must not be what the preview reads.
        ThermalPrinterService::setLayoutSettings(PrintLayoutSettings{});
        ThermalPrinterService::setRasterPrinting(!raster);
        return waitOrThrow(
                receiptDocumentBytes(ReceiptDocumentRequest{.form = form,
                                                            .hardware = hardware,
                                                            .raster = raster,
                                                            .paperWidthMm = hardware.paperWidth,
                                                            .sale = saleOf(sale)}));
    }
};

struct FormCase
{
    const char *name;
    RestaurantSettingsChanges changes;
};

QList<FormCase> formCases()
{
    return {
            {"defaults", {}},
            {"header texts",
             {.address = QStringLiteral("Nizami 12"),
              .phone = QStringLiteral("+994 12 555 44 33"),
              .vatNumber = QStringLiteral("1234567891"),
              .footerMessage = QStringLiteral("Yenə gəlin!")}},
            {"empty footer", {.footerMessage = QString()}},
            {"unpaid status off", {.receiptShowUnpaidStatus = false}},
            {"double total off", {.receiptShowDoubleTotal = false}},
            {"compact preset", {.receiptFontPreset = QStringLiteral("compact")}},
            {"bold preset", {.receiptFontPreset = QStringLiteral("bold")}},
            {"unified", {.receiptUnifiedMode = true}},
            {"light emphasis", {.receiptEmphasis = QStringLiteral("normal")}},
            {"feedback QR",
             {.receiptShowFeedbackQr = true,
              .receiptFeedbackQrUrl = QStringLiteral("https://fb.example/{orderId}"),
              .receiptFeedbackQrLabel = QStringLiteral("Rəyiniz")}},
            {"feedback QR on, no address",
             {.receiptShowFeedbackQr = true, .receiptFeedbackQrUrl = QString()}},
            {"socials and menu QR",
             {.receiptShowSocials = true,
              .receiptInstagram = QStringLiteral("@harbour"),
              .receiptShowQrMenu = true,
              .receiptQrMenuUrl = QStringLiteral("https://menu.example")}},
    };
}

TEST_F(ReceiptDocumentTest, ThePreviewIsWhatTheMainPrinterReceives)
{
    FakeRawPrinter printer;
    const OrderEntity sale = storedSale();
    for (const int paper : {58, 80}) {
        for (const bool raster : {false, true}) {
            for (const FormCase &c : formCases()) {
                SCOPED_TRACE(QStringLiteral("%1 mm, %2, %3")
                                     .arg(paper)
                                     .arg(QLatin1String(raster ? "raster" : "text"))
                                     .arg(QLatin1String(c.name))
                                     .toStdString());
                const RestaurantSettings form = RestaurantSettings{}.copyWith(c.changes);
                HardwareConfig hardware = usbMode(networkTarget(printer));
                hardware.paperWidth = paper;
                hardware.printerTrailingLines = 2;
                const QByteArray sent = printedWith(form, hardware, raster, sale, printer);
                ASSERT_FALSE(sent.isEmpty());
                EXPECT_EQ(previewOf(form, hardware, raster, sale), sent);
            }
        }
    }
}

TEST_F(ReceiptDocumentTest, TheDirectPrinterAndTheBridgeGetTheirOwnRoads)
{
    const OrderEntity sale = storedSale();
    for (const FormCase &c : formCases()) {
        SCOPED_TRACE(c.name);
        const RestaurantSettings form = RestaurantSettings{}.copyWith(c.changes);

        // The older single network printer: the text form after its own front.
        FakeRawPrinter direct;
        directPrinter.configure(PrinterConfig{
                .host = QStringLiteral("127.0.0.1"), .port = direct.port(), .paperWidth = 80});
        HardwareConfig network;
        network.printerMode = PrinterMode::network;
        const QByteArray sent = printedWith(form, network, false, sale, direct);
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(previewOf(form, network, false, sale), sent);

        // A printer of the print bridge: its content as this terminal's bytes.
        const qsizetype before = bridgeBackend.requestsTo(QStringLiteral("/print")).size();
        settings = form;
        ASSERT_TRUE(printReceipt(usbMode(QStringLiteral("usb:XP-80")), sale, true));
        const QList<RecordedRequest> requests = bridgeBackend.requestsTo(QStringLiteral("/print"));
        ASSERT_EQ(requests.size(), before + 1);
        const QJsonArray content = requests.last().json().value("content").toArray();
        const std::optional<QByteArray> bytes = PrintDispatch::contentBytes(content, 80);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(previewOf(form, usbMode(QStringLiteral("usb:XP-80")), false, sale),
                  kReset + *bytes);
    }
}

TEST_F(ReceiptDocumentTest, TheSampleSaleIsCheck1042AtTableFive)
{
    const ReceiptInput sale = receiptSampleSale(QDateTime(QDate(2026, 1, 31), QTime(18, 5)));
    HardwareConfig hardware = usbMode(QStringLiteral("network:127.0.0.1:9"));
    const QByteArray document = waitOrThrow(receiptDocumentBytes(ReceiptDocumentRequest{
            .form = RestaurantSettings{}.copyWith({.footerMessage = QStringLiteral("Sağ olun")}),
            .hardware = hardware,
            .paperWidthMm = 80,
            .sale = sale}));
    for (const char *text : {"1042", "Pizza", "Lager", "Cay", "Sag olun", "40.82"})
        EXPECT_TRUE(document.contains(text)) << text;
}

} // namespace
