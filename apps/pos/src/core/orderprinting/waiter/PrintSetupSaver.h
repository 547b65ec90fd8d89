#pragma once

#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/orderprinting/waiter/PrintConfigSync.h"
#include "platform/result/Result.h"

#include <QStringList>

#include <QCoroTask>

namespace velmora::platform {
class AppSecureStorage;
}

namespace velmora::pos {

class HardwareConfigService;
class PrintRoutingService;

// Saves the print routing and the hardware configuration as one batch, so
// that neither a failure nor a crash leaves new routing with old printers (a
// station routed to a printer that is not stored yet). Both records become
// their services' states in one turn of the event loop, once the batch is
// committed: no ticket is printed between them.
class PrintSetupSaver
{
public:
    PrintSetupSaver(velmora::platform::AppSecureStorage &storage, PrintRoutingService &routing,
                    HardwareConfigService &hardware);

    // Fails, changing nothing, when the batch could not be committed; a key
    // refused after the commit leaves the save standing (the next start
    // finishes it) with one "system" problem-log entry.
    QCoro::Task<velmora::platform::Result<>> save(PrintRoutingConfig routing,
                                                  HardwareConfig hardware);

    struct Shared
    {
        velmora::platform::Result<> saved;
        QStringList conflicts; // PrintConfigSync's warnings; none when not saved
    };
    // Saves, then (only when saved) uploads this terminal's printers and reads
    // the conflicts with the other terminals. Runs to its end whoever waits
    // for it: a screen closed meanwhile skips neither step.
    QCoro::Task<Shared> saveAndShare(PrintRoutingConfig routing, HardwareConfig hardware,
                                     PrintConfigSync &sync, PrintConfigUpload upload);

private:
    velmora::platform::AppSecureStorage &m_storage;
    PrintRoutingService &m_routing;
    HardwareConfigService &m_hardware;
};

} // namespace velmora::pos
