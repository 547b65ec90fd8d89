/*
 * Builds one fixed dine-in sale whose only variable part is the opening time passed in.
 */
#include "core/receipt/ReceiptSample.h"

using namespace velmora::printing;

namespace velmora::pos {

ReceiptInput receiptSampleSale(const QDateTime &at)
{
    // The amounts depend on each other and have to be changed together. The lines give 1 × 2 + 2 ×
    // 12 + 1 × 8 = 34, the subtotal; 34 − 2 discount + 3.2 service charge = 35.2, the total, which
    // the single cash payment matches. The VAT amount lies within that total and is not added.
    // Nothing is computed here, so a changed quantity or price does not carry over to the other
    // figures.
    return ReceiptInput{
            .order = PrintOrder{.id = QStringLiteral("sample-order-1042"),
                                .orderNumber = QStringLiteral("1042"),
                                .orderType = QStringLiteral("DINE_IN"),
                                .openedAt = at,
                                .subtotal = 34.0,
                                .discountAmount = 2.0,
                                .vatAmount = 5.37,
                                .serviceCharge = 3.2,
                                .totalAmount = 35.2},
            .lines = {PrintOrderLine{.productName = QStringLiteral("Çay"),
                                     .quantity = 1,
                                     .unitPrice = 2.0,
                                     .totalAmount = 2.0},
                      PrintOrderLine{.productName = QStringLiteral("Pizza"),
                                     .quantity = 2,
                                     .unitPrice = 12.0,
                                     .totalAmount = 24.0},
                      PrintOrderLine{.productName = QStringLiteral("Lager"),
                                     .quantity = 1,
                                     .unitPrice = 8.0,
                                     .totalAmount = 8.0}},
            .payments = {PrintPayment{.method = QStringLiteral("CASH"), .amount = 35.2}},
            .tableLabel = QStringLiteral("5")};
}

} // namespace velmora::pos
