#pragma once

#include "core/hardware/config/HardwareConfig.h"
#include "printing/PrintDocuments.h"
#include "orders/RestaurantSettings.h"

#include <QByteArray>
#include <QDateTime>

#include <QCoroTask>

namespace velmora::pos {

// A sale's receipt exactly as the main printer would get it with `form`'s
// values in force: the same builders and the same road a paid order's receipt
// takes (the direct network printer, a printer of this terminal in the text or
// raster form, or the print bridge's content), but with the layout of `form`
// instead of the saved one. Laid out `paperWidthMm` wide; the restaurant's
// lines of `sale` are taken from `form`.
struct ReceiptDocumentRequest
{
    velmora::orders::RestaurantSettings form;
    HardwareConfig hardware;
    bool raster = false; // the hardware configuration's raster switch
    int paperWidthMm = 80;
    velmora::printing::ReceiptInput sale;
};

// The bytes from the printer's reset on (never throws: a layout that fails
// gives what the text form gives, and that failing gives no bytes).
QCoro::Task<QByteArray> receiptDocumentBytes(ReceiptDocumentRequest request);

// The paper width the form chose, in millimetres (58 or 80).
int receiptFormPaperWidth(const velmora::orders::RestaurantSettings &form);

} // namespace velmora::pos
