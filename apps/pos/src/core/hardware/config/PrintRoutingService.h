#pragma once

#include "platform/async/AsyncGate.h"
#include "platform/async/Observable.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "platform/result/Result.h"
#include "platform/storage/AppSecureStorage.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace velmora::pos {

// This terminal's print routing, kept as one JSON text in the secure store.
// Watchers see the defaults until the stored text has been read; a text that is
// missing, broken or holds a value of a wrong type keeps the defaults.
class PrintRoutingService : public velmora::platform::Observable
{
public:
    // Starts the load.
    explicit PrintRoutingService(velmora::platform::AppSecureStorage &storage,
                                 QObject *parent = nullptr);

    const PrintRoutingConfig &state() const { return m_state; }

    // Completes once the first load has ended, successfully or not.
    QCoro::Task<> ready();

    // Stores `config` as a batch of its one key; the record becomes the state
    // once the batch is committed. A batch that could not be committed fails
    // the update and changes nothing.
    QCoro::Task<velmora::platform::Result<>> update(PrintRoutingConfig config);

    // The batch a record is stored as.
    static QList<velmora::platform::SecureWrite> batchOf(const PrintRoutingConfig &config);
    // A stored record becomes the state (the commit of a batch that holds it).
    void adoptStored(const PrintRoutingConfig &config);

    // The record a stored text gives: none when it is empty, no JSON object, or
    // holds a value of a wrong type.
    static std::optional<PrintRoutingConfig> fromStoredText(const QString &text);

private:
    void setState(PrintRoutingConfig config);

    velmora::platform::AppSecureStorage &m_storage;
    PrintRoutingConfig m_state;
    std::shared_ptr<velmora::platform::AsyncGate> m_loaded =
            std::make_shared<velmora::platform::AsyncGate>();
    bool m_updated = false;
};

} // namespace velmora::pos
