/*
 * Gives the launcher a low-stock number by reading the list size afresh from the holder on each
 * call, so the holder must outlive this object.
 */
#include "LowStockLauncherCount.h"

#include "core/realtime/LowStockNotifier.h"

using namespace velmora::platform;

namespace velmora::pos {

LowStockLauncherCount::LowStockLauncherCount(LowStockNotifier &holder, QObject *parent)
    : LowStockListInterface(parent)
    , m_holder(holder)
{
    QObject::connect(&holder, &Observable::changed, this, &LowStockListInterface::changed);
}

int LowStockLauncherCount::count() const
{
    return int(m_holder.state().items.size());
}

} // namespace velmora::pos
