/*
 * Turns each status event into a loaded state. The state is stored before changed is emitted, so a
 * listener that reads state() in its slot sees the new event.
 */
#include "core/sync/SyncStatusNotifier.h"

using namespace velmora::platform;

namespace velmora::pos {

SyncStatusNotifier::SyncStatusNotifier(SyncStatusSource *source, QObject *parent)
    : Observable(parent)
{
    if (!source)
        return;
    connect(source, &SyncStatusSource::statusChanged, this, [this](const SyncProgress &progress) {
        m_state = Loadable<SyncProgress>::loaded(progress);
        emit changed();
    });
}

} // namespace velmora::pos
