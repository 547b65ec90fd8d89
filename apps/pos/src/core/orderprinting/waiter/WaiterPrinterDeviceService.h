#pragma once

#include "platform/result/Result.h"
#include "core/sync/SyncTicker.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class AppSecureStorage;
}

namespace velmora::pos {

class LanSyncServiceInterface;
class SessionInterface;

// Which terminal of the restaurant prints the orders waiters send from their
// handhelds: a device id chosen in the print settings and kept on the server,
// or none (the local network's master, or a terminal that is alone, prints).
// Every terminal follows the server's choice: it reads it at start and every
// minute, and remembers the last one in the secure store so that a start
// without the server still knows it.
class WaiterPrinterDeviceService : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        std::unique_ptr<SyncTicker> ticker; // none: a refresh every 60 s
    };

    // `lan` tells this terminal's id on the local network; `session` who is
    // signed in. Both outlive the service.
    WaiterPrinterDeviceService(velmora::platform::ApiClient &api,
                               velmora::platform::AppSecureStorage &storage,
                               LanSyncServiceInterface &lan, SessionInterface &session,
                               Options options = {});
    ~WaiterPrinterDeviceService() override;

    // Takes the remembered choice, asks the server once and then every tick,
    // and once more when a staff member signs in. Only a terminal with a
    // session asks. Never fails: a choice that cannot be read stays as it was.
    QCoro::Task<> start();
    // Stops the periodic refresh for good (the owner's tear-down).
    void dispose();

    // Chooses the terminal on the server (none: automatic). The choice changes
    // here only when the server took it.
    QCoro::Task<velmora::platform::Result<>> setSelected(std::optional<QString> deviceId);

    // The chosen terminal's device id; none when the choice is automatic.
    std::optional<QString> deviceId() const { return m_deviceId; }
    // Whether a terminal is chosen and it is this one (its id on the local
    // network; before discovery this terminal has none, so it is never chosen).
    bool isMe() const;

signals:
    // Each new choice, none included.
    void changes(const std::optional<QString> &deviceId);

private:
    QCoro::Task<> refresh();
    QCoro::Task<bool> hasSessionToken();
    void take(const std::optional<QString> &deviceId);

    velmora::platform::ApiClient &m_api;
    velmora::platform::AppSecureStorage &m_storage;
    LanSyncServiceInterface &m_lan;
    SessionInterface &m_session;
    std::unique_ptr<SyncTicker> m_ticker;
    std::optional<QString> m_deviceId;
    bool m_known = false; // the cache, the server or a choice made here gave a value
    bool m_refreshing = false;
    bool m_disposed = false;
    bool m_followsSession = false;
};

} // namespace velmora::pos
