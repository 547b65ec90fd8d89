/*
 * Satisfies callers of the reload without doing any work.
 */
#include "core/placeholders/SalesChannelsReload.h"

void reloadSalesChannels() { }
