#pragma once

#include "platform/async/AsyncGate.h"
#include "platform/async/Observable.h"
#include "core/hardware/config/HardwareConfig.h"
#include "platform/result/Result.h"
#include "platform/storage/AppSecureStorage.h"

#include <QCoroTask>

#include <memory>

namespace velmora::printing {
class PrintLayoutHolder;
}
namespace velmora::printing {
class ThermalPrinterService;
}

namespace velmora::pos {

class CashDrawerService;

// The terminal's hardware configuration: read from the secure store when the
// service is made, handed to the printing services (terminal name of the print
// audit, raster switch of the print layout, direct network printer of the
// thermal printer service, cash drawer) after that load and after every update. Watchers see
// the defaults until the load has ended; a load that fails keeps them and
// applies nothing.
class HardwareConfigService : public velmora::platform::Observable
{
public:
    // Starts the load.
    HardwareConfigService(velmora::platform::AppSecureStorage &storage,
                          velmora::printing::ThermalPrinterService &printer,
                          velmora::printing::PrintLayoutHolder &printLayout,
                          CashDrawerService &drawer, QObject *parent = nullptr);

    const HardwareConfig &state() const { return m_state; }

    // Completes once the first load has ended, successfully or not.
    QCoro::Task<> ready();

    // Stores every key of `config` as one batch (AppSecureStorage::writeBatch):
    // once the batch is committed the record becomes the state and is applied.
    // A batch that could not be committed fails the update and changes nothing;
    // a key refused after the commit leaves the update standing (the next
    // start finishes it) and writes one "system" problem-log entry.
    QCoro::Task<velmora::platform::Result<>> update(HardwareConfig config);

    // The batch a record is stored as.
    static QList<velmora::platform::SecureWrite> batchOf(const HardwareConfig &config);
    // A stored record becomes the state and is applied to the services (the
    // commit of a batch that holds it).
    void adoptStored(const HardwareConfig &config);

private:
    QCoro::Task<> load();
    void setState(HardwareConfig config);
    void applyToServices(const HardwareConfig &config);

    velmora::platform::AppSecureStorage &m_storage;
    velmora::printing::ThermalPrinterService &m_printer;
    velmora::printing::PrintLayoutHolder &m_printLayout;
    CashDrawerService &m_drawer;
    HardwareConfig m_state;
    std::shared_ptr<velmora::platform::AsyncGate> m_loaded =
            std::make_shared<velmora::platform::AsyncGate>();
    bool m_updated = false;
};

// Writes the one "system" problem-log entry of a batch whose keys were not all
// stored (the next start finishes it).
void reportUnfinishedBatch(const QString &what);

} // namespace velmora::pos
