/*
 * Owns the peripherals, display and picture loader that only the frame uses and bundles them with
 * the program's services for the rest of the program. frame() hands out selling data through a
 * function that asks the sessions when there are some and otherwise makes one set at first use.
 * signedInChannels() derives a session's channels from the same stored services.
 */
#include "features/app/FrameAssembly.h"

#include "core/checkout/SellingScreenData.h"
#include "core/realtime/LowStockNotifier.h"
#include "core/realtime/PosSocketService.h"
#include "core/realtime/PrintJobsClient.h"
#include "core/sync/SyncService.h"

#include <QStandardPaths>

using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The pictures' disk cache: "images" in this program's cache folder; none
// when the system names no cache folder.
NetworkImageLoader::Options programPictureOptions()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return {.cacheDirectory = cache.isEmpty() ? QString() : cache + QStringLiteral("/images")};
}

} // namespace

// m_services is declared first and so is filled first; the peripherals are built from it, because
// the parameter has already been moved from.
FrameAssembly::FrameAssembly(FrameAssemblyServices services)
    : m_services(std::move(services))
    , m_peripherals(m_services.drawer, m_services.waiterPrinterDevice, m_services.thermalPrinter,
                    m_services.printJournal)
    , m_pictures(programPictureOptions())
{
}

FrameAssembly::FrameAssembly(FrameAssemblyServices services, SignedInSessions &sessions)
    : FrameAssembly(std::move(services))
{
    // Set after the delegated constructor has finished; until then m_sessions is null.
    m_sessions = &sessions;
}

FrameAssembly::~FrameAssembly() = default;

FrameServices FrameAssembly::frame()
{
    return FrameServices{.session = m_services.session,
                         .sync = m_services.sync,
                         .peripherals = m_peripherals,
                         .display = m_display,
                         .lowStock = m_services.lowStock,
                         .sellingData = [this]() -> std::shared_ptr<SellingScreenData> {
                             // Asked on every call, so the answer follows the sessions. The lambda
                             // holds this, so it must not be called after the assembly is gone.
                             if (m_sessions)
                                 return m_sessions->sellingData();
                             if (!m_ownSellingData)
                                 m_ownSellingData = sellingDataOf(signedInChannels());
                             return m_ownSellingData;
                         }};
}

SignedInChannels FrameAssembly::signedInChannels() const
{
    return signedInChannelsOf(m_services);
}

SignedInChannels signedInChannelsOf(const FrameAssemblyServices &services)
{
    return {.socket = services.socket,
            .printJobs = services.printJobs,
            .sync = services.sync,
            .lowStock = services.lowStock,
            .notifications = services.notifications,
            .db = services.database,
            .syncStatus = &services.sync,
            .cartSend = services.cartSend};
}

} // namespace velmora::pos
