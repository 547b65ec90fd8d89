/*
 * Puts off making the real server until the first start, then passes start, stop and isStarted on
 * to that one instance; stop and isStarted do not call the factory.
 */
#include "core/lan/LanServerOnDemand.h"

#include <utility>

namespace velmora::pos {

LanServerOnDemand::LanServerOnDemand(Make make)
    : m_make(std::move(make))
{
}

LanServerOnDemand::~LanServerOnDemand() = default;

QCoro::Task<> LanServerOnDemand::start(QString deviceId, LanRestaurant restaurant)
{
    if (!m_server)
        m_server = m_make();
    co_await m_server->start(std::move(deviceId), std::move(restaurant));
}

QCoro::Task<> LanServerOnDemand::stop()
{
    // Never made: never started, nothing to stop.
    if (m_server)
        co_await m_server->stop();
}

bool LanServerOnDemand::isStarted() const
{
    return m_server && m_server->isStarted();
}

} // namespace velmora::pos
