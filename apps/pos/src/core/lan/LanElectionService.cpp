/*
 * Turns the peers that discovery holds into this terminal's current role. The peer signal and the
 * timer lead to the same recalculation, which reads this terminal and its peers afresh, elects,
 * and stores the result. Discovery is kept by reference and must outlive this object.
 */
#include "core/lan/LanElectionService.h"

#include "core/lan/LanDiscoveryService.h"

#include <QDebug>
#include <QLoggingCategory>

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcLanElection, "velmora.lan.election")

namespace {

const char *lanRoleName(LanRole role)
{
    switch (role) {
    case LanRole::standalone: return "LanRole.standalone";
    case LanRole::master: return "LanRole.master";
    case LanRole::slave: return "LanRole.slave";
    }
    return "LanRole.unknown";
}

} // namespace

LanElectionService::LanElectionService(LanDiscoveryService &discovery,
                                       std::chrono::milliseconds period, QObject *parent)
    : QObject(parent)
    , m_discovery(discovery)
{
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, &LanElectionService::recalculate);
}

void LanElectionService::start()
{
    // The slot drops the signal's list and reads it back from discovery. The unique connection
    // keeps a second start from running it twice per signal.
    connect(&m_discovery, &LanDiscoveryService::peersChanged, this,
            &LanElectionService::recalculate, Qt::UniqueConnection);
    m_timer.start();
    recalculate();
}

void LanElectionService::recalculate()
{
    const LanCandidate self{m_discovery.deviceId(), m_discovery.ip(),
                            m_discovery.isRunning() ? m_discovery.startedAt()
                                                    : QDateTime::currentDateTime()};
    QList<LanCandidate> peers;
    for (const LanPeer &peer : m_discovery.peers())
        peers.append({peer.deviceId, peer.ip, peer.startedAt});
    const LanElectionResult result = electLanMaster(self, peers);

    // No master id is stored before the first election, so its result counts even when the role
    // stays standalone.
    const bool counts = result.role != m_role || result.masterDeviceId != m_masterDeviceId;
    // Stored before the signal, so a slot that asks for the role or master gets the new values.
    m_role = result.role;
    m_masterDeviceId = result.masterDeviceId;
    m_masterIp = result.masterIp;
    if (!counts)
        return;
    qCInfo(lcLanElection).noquote() << "👑 [LAN] role" << lanRoleName(m_role) << "master"
                                    << result.masterDeviceId << "at" << result.masterIp;
    emit roleChanged(LanRoleState{m_role});
}

} // namespace velmora::pos
