#pragma once

#include "core/hardware/printer/PrintDocuments.h"

#include <QDateTime>

// The sale the receipt settings show their document with: check 1042, dine-in
// at table 5, tea, two pizzas and a lager, paid in cash (the restaurant's
// lines are the printing road's to fill in).
ReceiptInput receiptSampleSale(const QDateTime &at);
