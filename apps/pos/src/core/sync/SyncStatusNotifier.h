#pragma once

#include "platform/async/Loadable.h"
#include "platform/async/Observable.h"
#include "core/sync/SyncStatusSource.h"

namespace velmora::pos {

// The sync service's latest status event, for the screens that show it:
// loading until the first event after the holder was made.
class SyncStatusNotifier : public velmora::platform::Observable
{
public:
    // Follows `source`; none: stays loading.
    explicit SyncStatusNotifier(SyncStatusSource *source, QObject *parent = nullptr);

    const velmora::platform::Loadable<SyncProgress> &state() const { return m_state; }

private:
    velmora::platform::Loadable<SyncProgress> m_state;
};

} // namespace velmora::pos
