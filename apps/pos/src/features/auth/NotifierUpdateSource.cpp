/*
 * Adapts an UpdateNotifier to the LoginUpdateSource interface: its changed signal is passed on,
 * its state is cut down to a version and an address, and a manual check simply awaits the
 * notifier's own.
 */
#include "features/auth/NotifierUpdateSource.h"

#include "platform/update/UpdateNotifier.h"

using namespace velmora::platform;

namespace velmora::pos {

// The notifier is held by reference, so it must outlive this object.
NotifierUpdateSource::NotifierUpdateSource(UpdateNotifier &notifier, QObject *parent)
    : LoginUpdateSource(parent)
    , m_notifier(notifier)
{
    connect(&m_notifier, &UpdateNotifier::changed, this, &LoginUpdateSource::changed);
}

std::optional<LoginUpdateOffer> NotifierUpdateSource::state() const
{
    const std::optional<UpdateInfo> &info = m_notifier.state();
    if (!info)
        return std::nullopt;
    return LoginUpdateOffer{info->latest, info->downloadUrl};
}

QCoro::Task<bool> NotifierUpdateSource::check()
{
    co_return co_await m_notifier.check();
}

} // namespace velmora::pos
