#pragma once

#include <QString>

namespace velmora::pos {

// Where the cash drawer hangs: on the receipt printer's kick, or on a serial line.
enum class CashDrawerType { printerVia, serial };
struct CashDrawerConfig
{
    CashDrawerType type = CashDrawerType::printerVia;
    QString host;
    int port = 9100;
    QString serialPort;
};

} // namespace velmora::pos
