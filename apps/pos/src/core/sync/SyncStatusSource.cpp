#include "core/sync/SyncStatusSource.h"

#include <QPointer>

namespace {
QPointer<SyncStatusSource> &slot()
{
    static QPointer<SyncStatusSource> source;
    return source;
}
} // namespace

SyncStatusSource::~SyncStatusSource() = default;

SyncStatusSource *SyncStatusSource::current()
{
    return slot().data();
}

void SyncStatusSource::setCurrent(SyncStatusSource *source)
{
    slot() = source;
}
