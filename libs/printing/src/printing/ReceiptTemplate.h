#pragma once

#include "PrintDocuments.h"

#include "orders/RestaurantSettings.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::printing {

// What the print-bridge receipt is made of: the order with its lines,
// payments and charges, the tip, the fiscal record, and the
// restaurant settings (name, address, phone, VAT number, footer, currency
// code, logo, receipt switches, social links, QR-menu link and label).
struct BridgeReceiptInput
{
    PrintOrder order;
    QList<PrintOrderLine> lines;
    QList<PrintPayment> payments;
    double tip = 0;
    std::optional<QString> tableLabel;
    ReceiptFiscalData fiscal; // fiscal id, check link, taxpayer's VAT number
    velmora::orders::RestaurantSettings settings;
};

// Documents as print-bridge content: an ordered list of items, each a JSON
// object with a "type" of "text" (with "text" and optional "align" left /
// center / right, "bold", "size" large / small), "separator", "feed" (with
// "lines"), "image" (with "base64", "align") or "qr" (with "data", "align",
// "size"). The bridge prints it on its USB printers; print dispatch turns it
// into ESC/POS bytes for the terminal's own printers. Texts are written as
// they are; they are transliterated on their way out. No item cuts: the
// bridge request and print dispatch each add the cut.
class ReceiptTemplate
{
public:
    static QJsonArray buildReceipt(const BridgeReceiptInput &input);
    static QJsonArray buildKot(const QList<PrintOrderLine> &lines, const QString &stationName,
                               const PrintOrder &order, bool showOrderRef,
                               const std::optional<QString> &tableLabel,
                               const std::optional<QString> &waiterName,
                               const QDateTime &now = QDateTime::currentDateTime());
    static QJsonArray buildTestPrint(const QDateTime &now = QDateTime::currentDateTime());

    // The width of the two-sided lines, the same on every paper.
    static constexpr int kLineWidth = 42;

private:
    // The left text, blanks up to kLineWidth characters and the right text;
    // when that does not fit, the two texts with two blanks between, uncut.
    static QString pad(const QString &left, const QString &right);
};

} // namespace velmora::printing
