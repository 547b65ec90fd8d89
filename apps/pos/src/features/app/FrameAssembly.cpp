#include "features/app/FrameAssembly.h"

#include "core/realtime/AlertTones.h"
#include "core/realtime/LowStockNotifier.h"
#include "core/realtime/PosSocketService.h"
#include "core/realtime/PrintJobsClient.h"
#include "core/sync/SyncService.h"

FrameAssembly::FrameAssembly(FrameAssemblyServices services)
    : m_services(std::move(services))
{
    // The alert tones sound through the default audio output, when there is one.
    AlertTones::setSink(&m_tones);
}

FrameAssembly::~FrameAssembly()
{
    AlertTones::setSink(nullptr);
}

FrameServices FrameAssembly::frame()
{
    std::function<QObject *()> notifications = m_services.notifications;
    return FrameServices{.session = m_services.session,
                         .sync = m_services.sync,
                         .peripherals = m_peripherals,
                         .display = m_display,
                         .lowStock = m_services.lowStock,
                         .sellingData = m_services.sellingData,
                         .makeHolders = [notifications] {
                             if (notifications)
                                 notifications();
                         }};
}

SignedInChannels FrameAssembly::signedInChannels() const
{
    return {.socket = m_services.socket,
            .printJobs = m_services.printJobs,
            .sync = m_services.sync,
            .lowStock = m_services.lowStock,
            .notifications = m_services.notifications};
}
