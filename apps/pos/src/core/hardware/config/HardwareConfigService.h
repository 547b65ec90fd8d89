#pragma once

#include "core/async/AsyncGate.h"
#include "core/async/Observable.h"
#include "core/async/SerialGate.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/result/Result.h"

#include <QCoroTask>

#include <memory>

class AppSecureStorage;
class CashDrawerService;
class ThermalPrinterService;

// The terminal's hardware configuration: read from the secure store when the
// service is made, handed to the printing services (terminal name of the print
// audit, raster switch and direct network printer of the thermal printer
// service, cash drawer) after that load and after every update. Watchers see
// the defaults until the load has ended; a load that fails keeps them and
// applies nothing.
class HardwareConfigService : public Observable
{
public:
    // Starts the load.
    HardwareConfigService(AppSecureStorage &storage, ThermalPrinterService &printer,
                          CashDrawerService &drawer, QObject *parent = nullptr);

    static HardwareConfigService &instance();

    const HardwareConfig &state() const { return m_state; }

    // Completes once the first load has ended, successfully or not.
    QCoro::Task<> ready();

    // Makes `config` the state at once, writes its keys one after the other,
    // then applies it. A failed write ends the update there: the state keeps
    // the new record, later keys are not written and nothing is applied.
    QCoro::Task<Result<>> update(HardwareConfig config);

private:
    QCoro::Task<> load();
    void setState(HardwareConfig config);
    void applyToServices(const HardwareConfig &config);

    AppSecureStorage &m_storage;
    ThermalPrinterService &m_printer;
    CashDrawerService &m_drawer;
    HardwareConfig m_state;
    std::shared_ptr<AsyncGate> m_loaded = std::make_shared<AsyncGate>();
    bool m_updated = false;
    SerialGate m_writes;
};

// The program's one hardware configuration (held by TerminalServices, made at
// first use).
HardwareConfigService &hardwareConfigProvider();
