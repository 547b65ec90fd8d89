#include "core/payments/SalesChannelsReload.h"

#include "platform/async/Detached.h"
#include "core/payments/SalesChannelService.h"

using namespace velmora::platform;

void reloadSalesChannels(SalesChannelsNotifier &channels)
{
    startDetached(channels.reload(), "sales channels reload");
}
