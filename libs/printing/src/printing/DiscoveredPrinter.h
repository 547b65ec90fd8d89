#pragma once

#include <QString>

namespace velmora::printing {

// One printer of the printer lists: where it was found ("system", "usbraw",
// "network", or the type the print bridge reports), the printer target to
// store and print with, and what the lists show.
struct DiscoveredPrinter
{
    QString type;
    QString target;
    QString label;

    bool operator==(const DiscoveredPrinter &) const = default;
};

} // namespace velmora::printing
