/*
 * Turns one receipt request into printer bytes along one of three roads: a network printer gets
 * the text form behind the longer reset, a native or unset target gets the raster or text form,
 * and any other target gets the bridge template's content. The form supplies both the layout and
 * the restaurant's lines, while the sale is copied before it is altered. A raster failure falls
 * back to text, and an exception caught further out leaves an empty array, so callers have to read
 * empty bytes as no document.
 */
#include "core/receipt/ReceiptDocument.h"

#include "core/hardware/printer/PrintDispatch.h"
#include "printing/PrintLabels.h"
#include "core/hardware/printer/PrintTargetRules.h"
#include "printing/RasterReceiptBuilder.h"
#include "printing/ReceiptBuilder.h"
#include "printing/ReceiptTemplate.h"
#include "printing/ThermalPrinterService.h"
#include "core/settings/SettingsService.h"

#include <QLoggingCategory>

#include <algorithm>

using namespace velmora::orders;
using namespace velmora::printing;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcReceiptDocument, "velmora.receipt.document")

namespace {

// What the printing road puts in front of every document: reset, and for the
// direct printer the double-byte mode cancelled as well.
const QByteArray kReset("\x1B\x40", 2);
const QByteArray kDirectFront("\x1B\x40\x1C\x2E", 4);

// Serves the network road as well as nativeReceipt, there both as the chosen form and as the
// fallback, so they share one layout.
QByteArray textReceipt(const PrintLayoutSettings &layout, const ReceiptInput &input,
                       int paperWidthMm)
{
    return ReceiptBuilder(paperSizeForWidth(paperWidthMm), layout.receiptUnifiedMode,
                          layout.receiptEmphasis)
            .build(input, layout.receipt);
}

// The raster form when asked and it works, else the text form, after the
// buzzer signal: as the printer service builds a receipt for its printers.
QCoro::Task<QByteArray> nativeReceipt(PrintLayoutSettings layout, bool raster, ReceiptInput input,
                                      int paperWidthMm)
{
    // The catch only logs and lets control run on to the text form below, which therefore serves
    // both raster switched off and raster failed.
    if (raster) {
        try {
            std::optional<QString> feedbackLink;
            // The link stays unset while the feedback QR is switched off, which differs from an
            // empty address with the switch on.
            if (layout.receipt.showFeedbackQr)
                feedbackLink = layout.receipt.feedbackQrUrl.trimmed();
            const QByteArray picture =
                    co_await RasterReceiptBuilder(paperWidthMm, layout.receiptUnifiedMode,
                                                  layout.receiptEmphasis)
                            .buildReceiptBytes(input, layout.receipt.feedbackQrLabel, feedbackLink,
                                               layout.receipt);
            co_return xprinterBeep() + picture;
        } catch (const std::exception &error) {
            qCWarning(lcReceiptDocument) << "raster receipt failed, showing text:" << error.what();
        }
    }
    co_return xprinterBeep() + textReceipt(layout, input, paperWidthMm);
}

} // namespace

int receiptFormPaperWidth(const RestaurantSettings &form)
{
    // Anything but "58mm" after trimming, an empty text included, counts as 80 mm.
    return form.receiptPaperWidth.trimmed() == QLatin1String("58mm") ? 58 : 80;
}

QCoro::Task<QByteArray> receiptDocumentBytes(ReceiptDocumentRequest request)
{
    const PrintLayoutSettings layout = SettingsService::printLayoutOf(request.form);
    const int width = request.paperWidthMm;
    try {
        ReceiptInput input = request.sale;
        // Replaces the whole block, so nothing the sale carried about the restaurant survives.
        input.restaurant = ReceiptRestaurant{.name = request.form.name,
                                             .address = request.form.address,
                                             .phone = request.form.phone,
                                             .vatNumber = request.form.vatNumber,
                                             .footerMessage = request.form.footerMessage};
        // Tested before the target, so the raster switch and the trailing lines have no effect
        // here. The waiter's name is dropped.
        if (request.hardware.printerMode == PrinterMode::network) {
            input.waiterName.reset();
            co_return kDirectFront + xprinterBeep() + textReceipt(layout, input, width);
        }
        // A missing target and an empty one are treated alike, as native.
        const QString target = request.hardware.bridgeTarget().value_or(QString());
        if (target.isEmpty() || PrintDispatch::isNative(target)) {
            // The input may be moved from because this branch always returns before the bridge
            // code below reads it.
            QByteArray bytes =
                    co_await nativeReceipt(layout, request.raster, std::move(input), width);
            // Zero or a negative setting adds nothing, and a larger one is capped at
            // kMaxTrailingLines.
            if (request.hardware.printerTrailingLines > 0)
                bytes.append(QByteArray(std::min(request.hardware.printerTrailingLines,
                                                 PrintTargetRules::kMaxTrailingLines),
                                        '\n'));
            co_return kReset + bytes;
        }
        const std::optional<QByteArray> content = PrintDispatch::contentBytes(
                ReceiptTemplate::buildReceipt(BridgeReceiptInput{.order = input.order,
                                                                 .lines = input.lines,
                                                                 .payments = input.payments,
                                                                 .tip = input.tip,
                                                                 .tableLabel = input.tableLabel,
                                                                 .fiscal = input.fiscal,
                                                                 .settings = request.form}),
                width);
        // Without content not even the reset is sent, so the result stays recognisably empty.
        co_return content ? kReset + *content : QByteArray();
    } catch (const std::exception &error) {
        qCWarning(lcReceiptDocument) << "sample receipt not laid out:" << error.what();
    }
    co_return QByteArray();
}

} // namespace velmora::pos
