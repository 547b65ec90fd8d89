#pragma once

#include "printing/PrintDocuments.h"

#include <QDateTime>

namespace velmora::pos {

// The sale the receipt settings show their document with: check 1042, dine-in
// at table 5, tea, two pizzas and a lager (34.00), 2.00 off, a service charge
// of 3.20 and VAT contained, 35.20 paid in cash, so every amount line has
// something to show and the printed amounts add up (the restaurant's lines
// are the printing road's to fill in).
velmora::printing::ReceiptInput receiptSampleSale(const QDateTime &at);

} // namespace velmora::pos
