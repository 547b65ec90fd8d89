/*
 * Loads the print routing from the secure store at construction and replaces it through update.
 * Both paths end in setState, which emits changed when the record really differs. The m_updated
 * flag settles their order: once a record has been adopted, a load that finishes later is
 * discarded. The gate in m_loaded lets callers of ready() wait for the end of the load, whatever
 * its outcome.
 */
#include "core/hardware/config/PrintRoutingService.h"

#include "platform/api/FriendlyErrors.h"
#include "platform/async/Detached.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>

#include <exception>
#include <functional>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcPrintRouting, "velmora.hardware.routing")

namespace {

// A free coroutine with its own share of the gate, so it does not depend on the service staying
// alive; the apply callback checks for that.
QCoro::Task<> readStored(AppSecureStorage &storage, std::shared_ptr<AsyncGate> loaded,
                         std::function<void(PrintRoutingConfig)> apply)
{
    // Lives until the coroutine ends, so the early returns release ready() too. On success apply
    // has already run by then, and a waiter finds the loaded state.
    const AsyncGateOpener opener(loaded);
    std::optional<QString> stored;
    try {
        stored = co_await storage.read(SecureStoreKeys::kPrintRouting);
    } catch (const std::exception &e) {
        qCWarning(lcPrintRouting) << "the print routing could not be read; the defaults stay:"
                                  << e.what();
        co_return;
    }
    if (!stored)
        co_return;
    if (auto config = PrintRoutingService::fromStoredText(*stored))
        apply(std::move(*config));
}

} // namespace

PrintRoutingService::PrintRoutingService(AppSecureStorage &storage, QObject *parent)
    : Observable(parent)
    , m_storage(storage)
{
    QPointer<PrintRoutingService> self(this);
    startDetached(readStored(storage, m_loaded,
                             [self](PrintRoutingConfig config) {
                                 // An update made meanwhile holds the newer record.
                                 if (self && !self->m_updated)
                                     self->setState(std::move(config));
                             }),
                  "print routing load");
}

std::optional<PrintRoutingConfig> PrintRoutingService::fromStoredText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return PrintRoutingConfig::fromJson(document.object());
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
}

QCoro::Task<> PrintRoutingService::ready()
{
    // The local copy keeps the gate alive if the service is destroyed during the wait.
    const std::shared_ptr<AsyncGate> gate = m_loaded;
    co_await gate->wait();
}

void PrintRoutingService::setState(PrintRoutingConfig config)
{
    if (config == m_state)
        return;
    m_state = std::move(config);
    emit changed();
}

QList<SecureWrite> PrintRoutingService::batchOf(const PrintRoutingConfig &config)
{
    return {{SecureStoreKeys::kPrintRouting, QString::fromUtf8(config.toJsonText())}};
}

void PrintRoutingService::adoptStored(const PrintRoutingConfig &config)
{
    // Set even when the record equals the current state, since a load still running must not
    // replace it with the older text.
    m_updated = true;
    setState(config);
}

QCoro::Task<Result<>> PrintRoutingService::update(PrintRoutingConfig config)
{
    QPointer<PrintRoutingService> self(this);
    try {
        // The callback owns a copy of the record and a guarded pointer, because the service may be
        // gone when the commit happens.
        const bool finished = co_await m_storage.writeBatch(batchOf(config), [self, config] {
            if (self)
                self->adoptStored(config);
        });
        // False means that the batch was committed but a key was refused: the new state stands and
        // the update still succeeds.
        if (!finished)
            reportUnfinishedBatch(QStringLiteral("print routing"));
    } catch (const std::exception &e) {
        qCWarning(lcPrintRouting) << "the print routing was not stored:" << e.what();
        co_return Failure{failureKindOf(e), friendlyMessageOf(e)};
    }
    co_return Result<>{};
}

} // namespace velmora::pos
