/*
 * Starts the notifier's reload as a detached task, labelled "sales channels reload", so the caller
 * never awaits it.
 */
#include "core/payments/SalesChannelsReload.h"

#include "platform/async/Detached.h"
#include "core/payments/SalesChannelService.h"

using namespace velmora::platform;

namespace velmora::pos {

void reloadSalesChannels(SalesChannelsNotifier &channels)
{
    startDetached(channels.reload(), "sales channels reload");
}

} // namespace velmora::pos
