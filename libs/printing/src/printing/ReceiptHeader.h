#pragma once

#include "PrintDocuments.h"

#include <QImage>

namespace velmora::printing {

// The receipt's logo as both receipt forms print it: the stored picture scaled
// to kReceiptLogoDots wide (its proportions kept, transparency on white), or a
// null picture when the logo is off, absent or unreadable (the receipt then
// prints without it).
QImage receiptLogoPicture(const ReceiptLayout &layout);

inline constexpr int kReceiptLogoDots = 200;

} // namespace velmora::printing
