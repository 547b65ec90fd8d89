#pragma once

// The selling screen asks for a fresh list of the sales channels each time it
// opens, so the top bar reads them anew. The terminal keeps no sales channels
// yet (they come with payments and the top bar): until then there is nothing
// to reload and this does nothing.
void reloadSalesChannels();
