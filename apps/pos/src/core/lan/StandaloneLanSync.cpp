/*
 * Keeps the given device id and reports every hand-over as not done.
 */
#include "core/lan/StandaloneLanSync.h"

namespace velmora::pos {

QCoro::Task<> StandaloneLanSync::start(QString deviceId)
{
    m_deviceId = std::move(deviceId);
    co_return;
}

QCoro::Task<bool> StandaloneLanSync::syncViaLan()
{
    co_return false;
}

} // namespace velmora::pos
