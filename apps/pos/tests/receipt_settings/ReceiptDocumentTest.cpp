// The preview's document against the receipt the payment path really sends:
// for each of the form's options, on the paper widths, in the text and raster
// forms and through the print bridge, the bytes a printer listener receives
// for a stored sale are the bytes the preview draws.
#include "fixtures/ReceiptsFixture.h"

#include "core/hardware/printer/PrintDispatch.h"
#include "core/orderprinting/OrderPrintRecords.h"
#include "core/receipt/ReceiptDocument.h"
#include "core/receipt/ReceiptSample.h"
#include "core/settings/SettingsService.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// The printer's reset command, ESC @. The bridge test puts it in front of the bridge's content,
// which the preview is expected to open with.
const QByteArray kReset("\x1B\x40", 2);

// Gives the tests two ways to the same receipt. printedWith saves a form, runs the payment path
// and takes the bytes a fake printer received; previewOf builds the document straight from an
// unsaved form. Both start from the same stored sale, so any difference in the bytes comes from
// the two paths.
class ReceiptDocumentTest : public ReceiptsFixture
{
protected:
    // Builds the preview's input from the stored order, lines and payments, using the print record
    // conversions, so that the preview doesn't work from figures typed in a second time.
    ReceiptInput saleOf(const OrderEntity &sale)
    {
        ReceiptInput input;
        input.order = printOrderOf(sale);
        for (const OrderItemEntity &line : lines(sale.id()))
            input.lines.append(printLineOf(line));
        for (const PaymentEntity &payment : paymentsOf(sale.id()))
            input.payments.append(
                    PrintPayment{.method = payment.method(), .amount = payment.amount()});
        // A fixed label, not looked up from the sale's table. A sale placed at another table would
        // need its own label here.
        input.tableLabel = QStringLiteral("1");
        input.waiterName = sale.waiterName();
        return input;
    }

    // A paid order stored with the sample check's figures: three lines, a
    // discount, VAT and a service charge, paid in cash, so every amount line
    // has something to show or hide.
    OrderEntity storedSampleSale()
    {
        const QString id = QStringLiteral("sample-1042");
        // The figures agree with each other: 34.00 less 2.00 discount plus 3.20 service is 35.20.
        // The VAT of 5.37 is already inside that total (35.20 x 18 / 118) and is not added. Keep
        // the sums in step when changing one of them.
        waitOrThrow(
                db->orders().insert(OrdersCompanion::insert(id, kTenant, QStringLiteral("DINE_IN"),
                                                            {.orderNumber = QStringLiteral("1042"),
                                                             .status = QStringLiteral("PAID"),
                                                             .tableId = QStringLiteral("tbl_1"),
                                                             .subtotal = 34.0,
                                                             .discountAmount = 2.0,
                                                             .vatAmount = 5.37,
                                                             .serviceCharge = 3.2,
                                                             .totalAmount = 35.2,
                                                             .paidAmount = 35.2})));
        storeLine(id, QStringLiteral("tea"), 2.0);
        // Two at 12.00, so the lines add up to the subtotal: 2 + 24 + 8 = 34.
        storeLine(id, QStringLiteral("pizza"), 12.0, 2);
        storeLine(id, QStringLiteral("lager"), 8.0);
        waitOrThrow(db->payments().insert(PaymentsCompanion::insert(QStringLiteral("pay-1042"), id,
                                                                    QStringLiteral("CASH"), 35.2)));
        return order(id);
    }

    // What the payment path prints with `form` saved, on `hardware`.
    QByteArray printedWith(const RestaurantSettings &form, const HardwareConfig &hardware,
                           bool raster, const OrderEntity &sale, FakeRawPrinter &printer)
    {
        // The form has to be in place twice before printing: as the current settings and as the
        // print layout derived from them. Setting both on each call also undoes what previewOf
        // left in the layout.
        settings = form;
        printLayout.setSettings(SettingsService::printLayoutOf(form));
        printLayout.setRaster(raster);
        // The printer may already have served earlier cases, so the count is taken before
        // printing. If two jobs are finished, this one is the third and sits at index 2.
        const int before = printer.finishedCount();
        // EXPECT, because the ASSERT macros return without a value and can't be used in a function
        // that returns bytes.
        EXPECT_TRUE(printReceipt(hardware, sale, true));
        // A job that doesn't arrive gives an empty result, which callers must rule out before they
        // compare.
        if (!printed(printer, before + 1))
            return {};
        return printer.connections().at(before);
    }

    // Builds the preview for the given form. It overwrites the shared print layout and doesn't
    // restore it, so a later print that depends on the layout has to set it again, as printedWith
    // does.
    QByteArray previewOf(const RestaurantSettings &form, const HardwareConfig &hardware,
                         bool raster, const OrderEntity &sale)
    {
        // The saved layout must not be what the preview reads.
        printLayout.setSettings(PrintLayoutSettings{});
        // The opposite of the requested form, so a preview that took this flag from the saved
        // layout instead of the request would come out in the wrong form.
        printLayout.setRaster(!raster);
        // Form, hardware, raster choice, width and sale all travel in the request, so it can
        // describe a form that hasn't been saved.
        return waitOrThrow(
                receiptDocumentBytes(ReceiptDocumentRequest{.form = form,
                                                            .hardware = hardware,
                                                            .raster = raster,
                                                            .paperWidthMm = hardware.paperWidth,
                                                            .sale = saleOf(sale)}));
    }
};

// One choice on the form, given as changes over the default settings. A case that says nothing
// about paper is expected to change it, so a new option without visible effect must be marked
// likeDefaults.
struct FormCase
{
    const char *name;
    RestaurantSettingsChanges changes;
    // Check 1042 on paper against the defaults: a choice with nothing to act
    // on there (or only stored) prints like them.
    enum class OnPaper { differs, likeDefaults } onPaper = OnPaper::differs;
};

// A small grey picture as the form keeps a logo: PNG in base64.
QString logoBase64()
{
    QImage logo(200, 60, QImage::Format_Grayscale8);
    // A new QImage holds undefined pixels, so the background has to be filled before drawing.
    logo.fill(Qt::white);
    QPainter painter(&logo);
    // Black, white and a grey between them, so the raster conversion also meets a tone that is
    // neither paper nor full ink.
    painter.fillRect(20, 10, 160, 40, Qt::black);
    painter.fillRect(60, 20, 80, 20, Qt::gray);
    // Painting is finished before the image is saved.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// The cases both tests run through. The plain defaults must stay first, because the main printer
// test takes the first output as the baseline for the others.
QList<FormCase> formCases()
{
    // Encoded once and shared by the cases that need a logo, so those with the logo on and off
    // differ only in their switches.
    const QString logo = logoBase64();
    // Several cases come in pairs: a text or address with its switch on, and the same kind of
    // choice with the switch off or the address empty. The second must print like the defaults.
    // Hiding the unpaid status changes nothing either, since check 1042 is paid.
    return {
            {"defaults", {}, FormCase::OnPaper::likeDefaults},
            {"header texts",
             {.address = QStringLiteral("Nizami 12"),
              .phone = QStringLiteral("+994 12 555 44 33"),
              .vatNumber = QStringLiteral("1234567891"),
              .footerMessage = QStringLiteral("Yenə gəlin!")}},
            {"empty footer", {.footerMessage = QString()}},
            {"unpaid status off",
             {.receiptShowUnpaidStatus = false},
             FormCase::OnPaper::likeDefaults},
            {
                    "double total off",
                    {.receiptShowDoubleTotal = false},
            },
            {
                    "compact preset",
                    {.receiptFontPreset = QStringLiteral("compact")},
            },
            {"bold preset", {.receiptFontPreset = QStringLiteral("bold")}},
            {"unified", {.receiptUnifiedMode = true}},
            {
                    "light emphasis",
                    {.receiptEmphasis = QStringLiteral("normal")},
            },
            {"feedback QR",
             {.receiptShowFeedbackQr = true,
              .receiptFeedbackQrUrl = QStringLiteral("https://fb.example/{orderId}"),
              .receiptFeedbackQrLabel = QStringLiteral("Rəyiniz")}},
            {"feedback QR on, no address",
             {.receiptShowFeedbackQr = true, .receiptFeedbackQrUrl = QString()},
             FormCase::OnPaper::likeDefaults},
            {"socials and menu QR",
             {.receiptShowSocials = true,
              .receiptInstagram = QStringLiteral("@harbour"),
              .receiptShowQrMenu = true,
              .receiptQrMenuUrl = QStringLiteral("https://menu.example")}},
            {"header lines hidden",
             {.address = QStringLiteral("Nizami 12"),
              .phone = QStringLiteral("+994 12 555 44 33"),
              .vatNumber = QStringLiteral("1234567891"),
              .receiptShowAddress = false,
              .receiptShowPhone = false,
              .receiptShowVatNumber = false},
             FormCase::OnPaper::likeDefaults},
            {"logo", {.receiptLogoBase64 = logo}},
            {"logo switched off",
             {.receiptLogoBase64 = logo, .receiptShowLogo = false},
             FormCase::OnPaper::likeDefaults},
            {"every social link",
             {.receiptShowSocials = true,
              .receiptInstagram = QStringLiteral("@harbour"),
              .receiptFacebook = QStringLiteral("harbour.baku"),
              .receiptWhatsapp = QStringLiteral("+994 50 123 45 67"),
              .receiptTiktok = QStringLiteral("@harbour.tt")}},
            {"social links switched off",
             {.receiptShowSocials = false, .receiptInstagram = QStringLiteral("@harbour")},
             FormCase::OnPaper::likeDefaults},
            {"account section on",
             {.receiptAccountLabel = QStringLiteral("Hesab №"), .receiptShowAccountSection = true},
             FormCase::OnPaper::likeDefaults},
            {"amount lines hidden",
             {.receiptShowDiscount = false,
              .receiptShowServiceCharge = false,
              .receiptShowVat = false}},
            {"menu QR on, no address",
             {.receiptShowQrMenu = true, .receiptQrMenuUrl = QString()},
             FormCase::OnPaper::likeDefaults},
            {"both QR codes with a logo",
             {.receiptLogoBase64 = logo,
              .receiptShowQrMenu = true,
              .receiptQrMenuUrl = QStringLiteral("https://menu.example"),
              .receiptQrMenuLabel = QStringLiteral("Menyu"),
              .receiptShowFeedbackQr = true,
              .receiptFeedbackQrUrl = QStringLiteral("https://fb.example/{orderId}")}},
            {"wide font (stored only)",
             {.receiptFontWidth = QStringLiteral("wide")},
             FormCase::OnPaper::likeDefaults},
    };
}

// Prints each form case for both sales, on both widths, as text and as raster, and wants the
// preview to match byte for byte. For check 1042 it also compares the output with the defaults, so
// an option that both paths ignore doesn't pass just because they agree.
TEST_F(ReceiptDocumentTest, ThePreviewIsWhatTheMainPrinterReceives)
{
    // One listener serves all rounds, and its jobs pile up; printedWith picks out the right one by
    // count.
    FakeRawPrinter printer;
    const QList<QPair<const char *, OrderEntity>> sales{{"two teas", storedSale()},
                                                        {"check 1042", storedSampleSale()}};
    for (const auto &[saleName, sale] : sales) {
        for (const int paper : {58, 80}) {
            for (const bool raster : {false, true}) {
                // Starts empty for each sale, width and form, because output from another
                // combination is no baseline for this one.
                QByteArray asDefaults;
                for (const FormCase &c : formCases()) {
                    SCOPED_TRACE(QStringLiteral("%1, %2 mm, %3, %4")
                                         .arg(QLatin1String(saleName))
                                         .arg(paper)
                                         .arg(QLatin1String(raster ? "raster" : "text"))
                                         .arg(QLatin1String(c.name))
                                         .toStdString());
                    // Each case starts from fresh defaults, so choices don't pile up from one case
                    // to the next.
                    const RestaurantSettings form = RestaurantSettings{}.copyWith(c.changes);
                    HardwareConfig hardware = usbMode(networkTarget(printer));
                    hardware.paperWidth = paper;
                    // Trailing lines belong to the hardware and not to the form, so the preview
                    // gets them through the same HardwareConfig.
                    hardware.printerTrailingLines = 2;
                    const QByteArray sent = printedWith(form, hardware, raster, sale, printer);
                    // Two failed paths could both give nothing and compare equal. The baseline
                    // below also needs this, since an empty value there means that no case has run
                    // yet.
                    ASSERT_FALSE(sent.isEmpty());
                    EXPECT_EQ(previewOf(form, hardware, raster, sale), sent);
                    if (asDefaults.isEmpty())
                        asDefaults = sent; // the first case is the defaults
                    else if (sale.id() == QLatin1String("sample-1042"))
                        EXPECT_EQ(sent == asDefaults, c.onPaper == FormCase::OnPaper::likeDefaults)
                                << "a choice that should reach paper did not, or the reverse";
                }
            }
        }
    }
}

// Repeats the form cases on the two other ways out of the terminal. The network printer's bytes
// are compared as received; the bridge is sent JSON content, which is first turned into bytes and
// then compared.
TEST_F(ReceiptDocumentTest, TheDirectPrinterAndTheBridgeGetTheirOwnRoads)
{
    const OrderEntity sale = storedSale();
    for (const FormCase &c : formCases()) {
        SCOPED_TRACE(c.name);
        const RestaurantSettings form = RestaurantSettings{}.copyWith(c.changes);

        // The older single network printer: the text form after its own front.
        FakeRawPrinter direct;
        // The listener is new for each case and has its own port, so the direct printer has to be
        // pointed at it before printing.
        directPrinter.configure(PrinterConfig{
                .host = QStringLiteral("127.0.0.1"), .port = direct.port(), .paperWidth = 80});
        // Only the mode is set. previewOf takes the paper width from this config, so its default
        // has to agree with the 80 given to the direct printer above.
        HardwareConfig network;
        network.printerMode = PrinterMode::network;
        const QByteArray sent = printedWith(form, network, false, sale, direct);
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(previewOf(form, network, false, sale), sent);

        // A printer of the print bridge: its content as this terminal's bytes.
        const qsizetype before = bridgeBackend.requestsTo(QStringLiteral("/print")).size();
        // Only the settings are assigned. The print layout still holds what previewOf left,
        // default choices with raster on, so the bridge's content has to follow the form through
        // the settings.
        settings = form;
        ASSERT_TRUE(printReceipt(usbMode(QStringLiteral("usb:XP-80")), sale, true));
        const QList<RecordedRequest> requests = bridgeBackend.requestsTo(QStringLiteral("/print"));
        // One receipt makes exactly one print request, which also makes the last request the one
        // to read.
        ASSERT_EQ(requests.size(), before + 1);
        const QJsonArray content = requests.last().json().value("content").toArray();
        // Turns the recorded content into printer bytes at 80 mm. The result is optional, so it is
        // checked before use.
        const std::optional<QByteArray> bytes = PrintDispatch::contentBytes(content, 80);
        ASSERT_TRUE(bytes);
        // The converted content has no reset in front, while the preview of a bridge printer
        // starts with one.
        EXPECT_EQ(previewOf(form, usbMode(QStringLiteral("usb:XP-80")), false, sale),
                  kReset + *bytes);
    }
}

TEST_F(ReceiptDocumentTest, TheSampleSaleIsCheck1042AtTableFive)
{
    const ReceiptInput sale = receiptSampleSale(QDateTime(QDate(2026, 1, 31), QTime(18, 5)));
    // No listener is started for this address. The document is only built here, not sent.
    HardwareConfig hardware = usbMode(QStringLiteral("network:127.0.0.1:9"));
    // The raster choice is left at its default. The search below needs the text form, where the
    // words appear as plain bytes.
    const QByteArray document = waitOrThrow(receiptDocumentBytes(ReceiptDocumentRequest{
            .form = RestaurantSettings{}.copyWith({.footerMessage = QStringLiteral("Sağ olun")}),
            .hardware = hardware,
            .paperWidthMm = 80,
            .sale = sale}));
    // The footer was given with a ğ and is looked for with a plain g, so letters outside ASCII
    // must reach the document as their simple forms. Amounts have two decimals, and 3.20 is not
    // part of 35.20, so each is found on its own.
    for (const char *text : {"1042", "Pizza", "Lager", "Cay", "Sag olun", "3.20", "35.20"})
        EXPECT_TRUE(document.contains(text)) << text;
}

} // namespace
