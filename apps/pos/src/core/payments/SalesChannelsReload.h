#pragma once

namespace velmora::pos {

// The selling screen asks for a fresh list of the sales channels each time it
// opens, so the top bar shows the server's current channels (the cached ones
// while it cannot be reached). Starts the reload of `channels` and returns at
// once; never fails.
class SalesChannelsNotifier;
void reloadSalesChannels(SalesChannelsNotifier &channels);

} // namespace velmora::pos
