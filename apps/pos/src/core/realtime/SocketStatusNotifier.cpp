/*
 * Mirrors the realtime client's connected flag for observers, asking again at each status callback
 * and signalling only real changes.
 */
#include "SocketStatusNotifier.h"

using namespace velmora::platform;

namespace velmora::pos {

SocketStatusNotifier::SocketStatusNotifier(RealtimeListeners &socket, QObject *parent)
    : Observable(parent)
    , m_socket(socket)
    , m_connected(socket.isConnected())
{
    m_listener = m_socket.addStatusListener([this] { update(); });
}

SocketStatusNotifier::~SocketStatusNotifier()
{
    // The callback captures this, so it must go first; the client must outlive the holder.
    m_socket.removeStatusListener(m_listener);
}

void SocketStatusNotifier::update()
{
    const bool connected = m_socket.isConnected();
    if (connected == m_connected)
        return;
    m_connected = connected;
    emit changed();
}

} // namespace velmora::pos
