/*
 * Holds only the destructor of the abstract status source; moc generates the body of its signal.
 */
#include "core/sync/SyncStatusSource.h"

namespace velmora::pos {

SyncStatusSource::~SyncStatusSource() = default;

} // namespace velmora::pos
