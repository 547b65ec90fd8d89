/*
 * Joins the key writes of both records into one storage batch and has the services adopt the same
 * values through the batch's callback. A standard exception from the write becomes a Failure
 * result, which saveAndShare reads to decide whether the upload runs.
 */
#include "core/orderprinting/waiter/PrintSetupSaver.h"

#include "platform/api/FriendlyErrors.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "platform/storage/AppSecureStorage.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcPrintSetup, "velmora.hardware.setup")

PrintSetupSaver::PrintSetupSaver(AppSecureStorage &storage, PrintRoutingService &routing,
                                 HardwareConfigService &hardware)
    : m_storage(storage)
    , m_routing(routing)
    , m_hardware(hardware)
{
}

QCoro::Task<Result<>> PrintSetupSaver::save(PrintRoutingConfig routing, HardwareConfig hardware)
{
    QList<SecureWrite> batch = PrintRoutingService::batchOf(routing);
    batch.append(HardwareConfigService::batchOf(hardware));
    // The write can suspend this coroutine, so a service may be gone when the callback runs; its
    // QPointer is null then and that service is skipped. The callback captures copies of both
    // configurations.
    QPointer<PrintRoutingService> routingService(&m_routing);
    QPointer<HardwareConfigService> hardwareService(&m_hardware);
    try {
        const bool finished = co_await m_storage.writeBatch(batch, [=] {
            if (routingService)
                routingService->adoptStored(routing);
            if (hardwareService)
                hardwareService->adoptStored(hardware);
        });
        // False does not mean a failed save: it is reported, and the method still returns success
        // below.
        if (!finished)
            reportUnfinishedBatch(QStringLiteral("print setup"));
    } catch (const std::exception &e) {
        qCWarning(lcPrintSetup) << "the print set-up was not stored:" << e.what();
        co_return Failure{failureKindOf(e), friendlyMessageOf(e)};
    }
    co_return Result<>{};
}

QCoro::Task<PrintSetupSaver::Shared> PrintSetupSaver::saveAndShare(PrintRoutingConfig routing,
                                                                   HardwareConfig hardware,
                                                                   PrintConfigSync &sync,
                                                                   PrintConfigUpload upload)
{
    // The conflicts start empty and stay so after a failed save, so callers must read `saved`
    // before taking an empty list as no conflicts.
    Shared shared{co_await save(std::move(routing), std::move(hardware)), {}};
    if (shared.saved)
        shared.conflicts = co_await sync.pushAndCheckConflicts(std::move(upload));
    co_return shared;
}

} // namespace velmora::pos
