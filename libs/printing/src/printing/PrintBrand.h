#pragma once

#include <QString>

namespace velmora::printing {

// Addresses printed on receipts, fixed when the program is built
// (VELMORA_MAKER_DOMAIN and VELMORA_FISCAL_CHECK_HOST in CMake).
namespace PrintBrand {
// Printed after "Velmora — " at the foot of every receipt.
QString makerDomain();
// The fiscal service's public check site, printed under the fiscal QR code.
QString fiscalCheckHost();
} // namespace PrintBrand

} // namespace velmora::printing
