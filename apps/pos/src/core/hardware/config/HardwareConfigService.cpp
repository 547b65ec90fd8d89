/*
 * Owns the live hardware record and keeps the secure store, the receipt printer, the drawer and
 * the print layout in step with it. The constructor starts a load in the background, and ready()
 * lets others wait for its end. An update writes the keys first and adopts the record from the
 * store's callback; from then on a load still running may no longer replace it. Both paths set the
 * state before they configure the services, so changed() goes out while the services still have
 * their earlier settings.
 */
#include "core/hardware/config/HardwareConfigService.h"

#include "platform/api/FriendlyErrors.h"
#include "platform/async/Detached.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/ThermalPrinterService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>
#include <functional>

using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcHardwareConfig, "velmora.hardware.config")

namespace {

// Reads every key of the record one after the other and hands the record to
// `apply`; a store failure leaves it unread. The gate opens either way.
QCoro::Task<> readStored(AppSecureStorage &storage, std::shared_ptr<AsyncGate> loaded,
                         std::function<void(HardwareConfig)> apply)
{
    // Lives until the coroutine ends, after apply has run, so whoever waits in ready() finds a
    // loaded record already in place. The shared pointer keeps the gate alive even if the service
    // is gone.
    const AsyncGateOpener opener(loaded);
    // The values are gathered in full before the record is built, so a failure halfway applies
    // nothing rather than a mix of stored values and defaults.
    QMap<QString, QString> stored;
    try {
        for (const QString &key : HardwareConfig::readKeys()) {
            if (const auto value = co_await storage.read(key))
                stored.insert(key, *value);
        }
    } catch (const std::exception &e) {
        qCWarning(lcHardwareConfig)
                << "the hardware configuration could not be read; the defaults stay:" << e.what();
        co_return;
    }
    apply(HardwareConfig::fromStored(stored));
}

} // namespace

HardwareConfigService::HardwareConfigService(AppSecureStorage &storage,
                                             ThermalPrinterService &printer,
                                             PrintLayoutHolder &printLayout,
                                             CashDrawerService &drawer, QObject *parent)
    : Observable(parent)
    , m_storage(storage)
    , m_printer(printer)
    , m_printLayout(printLayout)
    , m_drawer(drawer)
{
    // Comes last because a QCoro task runs at once up to its first suspension and so uses the
    // members set above.
    startDetached(load(), "hardware configuration load");
}

QCoro::Task<> HardwareConfigService::load()
{
    // The service may be destroyed while the keys are read, so the callback checks a guarded
    // pointer instead of using this.
    QPointer<HardwareConfigService> self(this);
    co_await readStored(m_storage, m_loaded, [self](HardwareConfig config) {
        // An update made while the keys were read holds the newer record.
        if (!self || self->m_updated)
            return;
        self->setState(config);
        // Needed even when setState finds nothing new: a stored record equal to the defaults emits
        // no signal, but the services still have to be configured.
        self->applyToServices(config);
    });
}

QCoro::Task<> HardwareConfigService::ready()
{
    // The local copy keeps the gate alive through the wait, even if the service is destroyed
    // meanwhile.
    const std::shared_ptr<AsyncGate> gate = m_loaded;
    co_await gate->wait();
}

void HardwareConfigService::setState(HardwareConfig config)
{
    if (config == m_state)
        return;
    m_state = std::move(config);
    emit changed();
}

QList<SecureWrite> HardwareConfigService::batchOf(const HardwareConfig &config)
{
    QList<SecureWrite> batch;
    for (const auto &[key, value] : config.storedKeys())
        batch.append({key, value});
    return batch;
}

// Runs from the store's callback during an update. It sets m_updated so that a load finishing
// later drops its older record.
void HardwareConfigService::adoptStored(const HardwareConfig &config)
{
    m_updated = true;
    setState(config);
    applyToServices(config);
}

QCoro::Task<Result<>> HardwareConfigService::update(HardwareConfig config)
{
    QPointer<HardwareConfigService> self(this);
    try {
        // The callback holds its own copy of the record and a guarded pointer, since the service
        // may be gone when it runs. After the await no member is used, for the same reason.
        const bool finished = co_await m_storage.writeBatch(batchOf(config), [self, config] {
            if (self)
                self->adoptStored(config);
        });
        // An unfinished batch still counts as saved: it leaves a diagnostics entry and the caller
        // gets success. Only an exception gives a Failure, at which the hardware screen's save
        // actions stop.
        if (!finished)
            reportUnfinishedBatch(QStringLiteral("hardware"));
    } catch (const std::exception &e) {
        qCWarning(lcHardwareConfig) << "the hardware configuration was not stored:" << e.what();
        co_return Failure{failureKindOf(e), friendlyMessageOf(e)};
    }
    co_return Result<>{};
}

void reportUnfinishedBatch(const QString &what)
{
    DiagnosticsLog::instance().add(
            QStringLiteral("system"), QStringLiteral("warn"),
            QStringLiteral("Tənzimləmələr yadda saxlanıldı, amma bəzi açarlar yazılmadı; növbəti "
                           "başlanğıcda tamamlanacaq"),
            what);
}

void HardwareConfigService::applyToServices(const HardwareConfig &config)
{
    // Applies in every printer mode, so it stands before the check for a direct printer.
    m_printLayout.setRaster(config.useRasterPrinting);

    // A blank host reaches no printer: the printer and drawer keep what they had.
    const QString host = config.printerTarget.trimmed();
    const bool directPrinter = config.printerMode == PrinterMode::network && !host.isEmpty();
    if (directPrinter)
        m_printer.configure(PrinterConfig{host, config.printerPort, config.paperWidth});

    switch (config.cashDrawerMode) {
    // The drawer service keeps its earlier settings; for the hardware screen, saveAndOpenDrawer
    // itself refuses to open a disabled drawer.
    case CashDrawerMode::disabled: break;
    case CashDrawerMode::serial: {
        CashDrawerConfig drawer;
        drawer.type = CashDrawerType::serial;
        drawer.serialPort = config.cashDrawerSerialPort.value_or(QString());
        m_drawer.configure(drawer);
        break;
    }
    case CashDrawerMode::viaPrinter:
        // In the other modes the drawer opens through the main printer target.
        if (directPrinter) {
            // The drawer hangs on the receipt printer, so it gets the same host and port as the
            // printer above.
            CashDrawerConfig drawer;
            drawer.type = CashDrawerType::printerVia;
            drawer.host = host;
            drawer.port = config.printerPort;
            m_drawer.configure(drawer);
        }
        break;
    }
}

} // namespace velmora::pos
