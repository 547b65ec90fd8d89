#pragma once

#include "platform/async/Observable.h"
#include "core/realtime/RealtimeListeners.h"

namespace velmora::pos {

// Whether the realtime socket is connected: its value when the holder is
// made, then at each connect and disconnect (a failed connect attempt leaves
// it as it is).
class SocketStatusNotifier final : public velmora::platform::Observable
{
    Q_OBJECT
public:
    explicit SocketStatusNotifier(RealtimeListeners &socket, QObject *parent = nullptr);
    ~SocketStatusNotifier() override;

    bool state() const { return m_connected; }

private:
    void update();

    RealtimeListeners &m_socket;
    RealtimeListeners::Handle m_listener = 0;
    bool m_connected = false;
};

} // namespace velmora::pos
