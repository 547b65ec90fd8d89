#include "core/sync/SyncStatusSource.h"

SyncStatusSource::~SyncStatusSource() = default;
