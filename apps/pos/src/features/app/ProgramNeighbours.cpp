/*
 * Publishes the program's services through the static Neighbours and AlertTones setters for
 * exactly as long as one object lives. The constructor registers addresses of its own members and
 * of the services it was given, and the destructor withdraws them in reverse order.
 */
#include "features/app/ProgramNeighbours.h"

#include "core/placeholders/NeighbourServices.h"
#include "core/realtime/AlertTones.h"
#include "core/realtime/LowStockNotifier.h"
#include "core/realtime/PosSocketService.h"
#include "core/realtime/PrintJobsClient.h"
#include "core/sync/SyncService.h"

ProgramNeighbours::ProgramNeighbours(ProgramNeighbourServices services)
    : m_services(std::move(services))
    , m_session(m_services.auth)
{
    Neighbours::setSession(&m_session);
    Neighbours::setSync(&m_services.sync);
    Neighbours::setPeripherals(&m_peripherals);
    Neighbours::setSocket(&m_services.socket);
    Neighbours::setPrintJobs(&m_services.printJobs);
    Neighbours::setLowStock(&m_services.lowStock);
    // Capturing this reference by reference binds the lambda to the notifier itself, so it stays
    // usable after the constructor returns.
    LowStockNotifier &lowStock = m_services.lowStock;
    Neighbours::setHolders(m_services.notifications,
                           [&lowStock] { return static_cast<QObject *>(&lowStock); }, {});
    // The alert tones sound through the default audio output, when there is one.
    AlertTones::setSink(&m_tones);
}

// The body runs before the members are destroyed, so the session, peripherals and tones still
// exist while their pointers are being cleared.
ProgramNeighbours::~ProgramNeighbours()
{
    // Nothing may reach these services through the neighbours once they are gone.
    AlertTones::setSink(nullptr);
    Neighbours::setHolders({}, {}, {});
    Neighbours::setLowStock(nullptr);
    Neighbours::setPrintJobs(nullptr);
    Neighbours::setSocket(nullptr);
    Neighbours::setPeripherals(nullptr);
    Neighbours::setSync(nullptr);
    Neighbours::setSession(nullptr);
}

SignedInChannels ProgramNeighbours::signedInChannels() const
{
    return {.socket = m_services.socket,
            .printJobs = m_services.printJobs,
            .sync = m_services.sync,
            .lowStock = m_services.lowStock,
            .notifications = m_services.notifications};
}
