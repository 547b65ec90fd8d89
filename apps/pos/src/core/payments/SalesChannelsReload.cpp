#include "core/payments/SalesChannelsReload.h"

#include "core/async/Detached.h"
#include "core/payments/SalesChannelService.h"

void reloadSalesChannels()
{
    startDetached(salesChannelsProvider().reload(), "sales channels reload");
}
