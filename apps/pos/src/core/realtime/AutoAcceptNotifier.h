#pragma once

#include "platform/async/Observable.h"
#include "platform/result/Result.h"

#include <QJsonValue>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// The tenant's two auto-accept switches as the terminal last read or set them.
struct AutoAcceptState
{
    bool qrMenu = false; // guest orders from the QR menu go to the kitchen unconfirmed
    bool waiter = false; // orders from the waiters' handhelds likewise
    bool loading = false;
    std::optional<QString> error; // the last failure's text

    struct Changes
    {
        std::optional<bool> qrMenu;
        std::optional<bool> waiter;
        std::optional<bool> loading;
        std::optional<QString> error;
        bool clearError = false;
    };
    AutoAcceptState copyWith(const Changes &changes) const;

    // The switches of GET "/tenants/me/features": "autoAccept" of its "data"
    // object, else of the body; a switch is on only for the JSON value true.
    static AutoAcceptState fromFeatures(const QJsonValue &reply);

    bool operator==(const AutoAcceptState &) const = default;
};

// Reads the switches from the server and writes changes back. A change shows
// at once and is undone when the server refuses it. The terminal does not
// apply the switches itself; the server does.
class AutoAcceptNotifier : public velmora::platform::Observable
{
    Q_OBJECT
public:
    // Starts nothing; the owner starts the first refresh.
    explicit AutoAcceptNotifier(velmora::platform::ApiClient &api, QObject *parent = nullptr);

    const AutoAcceptState &state() const { return m_state; }
    bool isLoaded() const { return m_loaded; }

    // Loads the switches; a failure stays in the state's error.
    QCoro::Task<> refresh();
    // Changes one switch; both are sent together. Refused (nothing sent)
    // until a load has succeeded, so an unknown switch is never written off.
    QCoro::Task<velmora::platform::Result<>> setQrMenu(bool on);
    QCoro::Task<velmora::platform::Result<>> setWaiter(bool on);

private:
    QCoro::Task<velmora::platform::Result<>> change(bool qrMenu, bool waiter, QString what);
    void setState(AutoAcceptState next);

    velmora::platform::ApiClient &m_api;
    AutoAcceptState m_state;
    bool m_loaded = false;
};

} // namespace velmora::pos
