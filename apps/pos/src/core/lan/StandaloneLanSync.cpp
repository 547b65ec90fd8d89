#include "core/lan/StandaloneLanSync.h"

QCoro::Task<> StandaloneLanSync::start(QString deviceId)
{
    m_deviceId = std::move(deviceId);
    co_return;
}

QCoro::Task<bool> StandaloneLanSync::syncViaLan()
{
    co_return false;
}
