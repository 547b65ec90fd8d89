/*
 * Holds the layout settings in one function-local static, so readers get the defaults until the
 * first set replaces them.
 */
#include "ThermalPrinterService.h"

namespace {
PrintLayoutSettings &layoutCopies()
{
    static PrintLayoutSettings copies;
    return copies;
}
} // namespace

const PrintLayoutSettings &ThermalPrinterService::layoutSettings()
{
    return layoutCopies();
}

void ThermalPrinterService::setLayoutSettings(const PrintLayoutSettings &settings)
{
    layoutCopies() = settings;
}
