#pragma once

#include "core/lan/LanClient.h"
#include "core/lan/LanServerControl.h"
#include "core/lan/LanSyncServiceInterface.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {
class SerialGate;
}

namespace velmora::pos {

class AppDatabase;
class LanDiscoveryService;
class LanElectionService;
struct LanRoleState;

// The parts the local-network service drives; they live as long as it does.
struct LanSyncParts
{
    LanDiscoveryService &discovery;
    LanElectionService &election;
    LanServerControl &server;
    // This terminal's store, for handing its queue to a master; none: never handed.
    AppDatabase *store = nullptr;
    // How the client reaches a master (its port, time limits and clock).
    LanClientOptions client = {};
};

// This terminal on its restaurant's local network. Started once with the
// device id, it takes the restaurant key from the tenant id the terminal is
// tied to, starts discovery and the election, and follows the role: a master
// serves the HTTP interface, a slave or a terminal on its own does not.
//
// The tenant id is read again on every sign-in change. Another tenant forgets
// every peer and stops the interface; without a tenant id the terminal neither
// announces nor listens (discovery starts only once there is one). Role
// events and tenant changes are handled one at a time, in the order they
// came, each finishing its start or stop before the next begins.
//
// A slave's client (`LanClient`, its own connections, never the server's
// client, so no token or tenant header crosses the local network) follows the
// elected master. `syncViaLan` hands the queue to the master (batch after
// batch while it takes them) and copies its open orders and tables back (`LanRelayHandOver`,
// `LanPullBack`): one hand-over at a time, each to the master's present address and only after its
// signed "/health" names the elected master. A failure anywhere leaves the queue entries not yet
// answered as they were.
class LanSyncService final : public QObject, public LanSyncServiceInterface
{
    Q_OBJECT
public:
    // The tenant id the terminal is tied to (the secure store's "tenant_id"); none when untied.
    using TenantSource = std::function<QCoro::Task<std::optional<QString>>()>;

    LanSyncService(LanSyncParts parts, TenantSource tenant, QObject *parent = nullptr);
    ~LanSyncService() override;

    QCoro::Task<> start(QString deviceId) override;
    LanSyncStatus status() const override { return m_status; }
    LanRole role() const override;
    // The id given to start (empty before), so a terminal chosen by it knows
    // itself whether or not it is on a network.
    QString deviceId() const override { return m_deviceId; }
    QCoro::Task<bool> syncViaLan() override;
    QList<LanPeer> peers() const override;
    QString localAddress() const override;
    void onRoleChanged(QObject *context, std::function<void()> onChange) override;

    // Reads the tenant id again (after a sign-in change); nothing before start.
    void rereadTenant();

signals:
    void statusChanged(const LanSyncStatus &status);

private:
    QCoro::Task<> applyTenant();
    QCoro::Task<> follow(LanRoleState state);
    QCoro::Task<bool> handOver();
    QCoro::Task<> exchange(QString tenantId);
    void publishStatus();

    LanSyncParts m_parts;
    TenantSource m_tenant;
    bool m_started = false;
    bool m_discoveryStarted = false;
    bool m_rereadWaiting = false;
    QString m_deviceId;
    std::optional<LanRestaurant> m_restaurant;
    LanSyncStatus m_status;
    std::unique_ptr<velmora::platform::SerialGate>
            m_turns; // role events and tenant changes, in order
    std::unique_ptr<velmora::platform::SerialGate> m_handOvers;
    std::unique_ptr<LanClient> m_client;
};

} // namespace velmora::pos
