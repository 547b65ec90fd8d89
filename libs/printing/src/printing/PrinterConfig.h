#pragma once

#include <QString>

namespace velmora::printing {

// The direct network printer of the older single-printer setup: a receipt
// printer on TCP (port 9100 by default) and its paper width in millimetres.
struct PrinterConfig
{
    QString host; // IPv4 address or host name
    int port = 9100;
    int paperWidth = 80;

    bool operator==(const PrinterConfig &) const = default;
};

} // namespace velmora::printing
