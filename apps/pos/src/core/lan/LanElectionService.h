#pragma once

#include "core/lan/LanElection.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace velmora::pos {

class LanDiscoveryService;

// A change of this terminal's role or of the master it follows.
struct LanRoleState
{
    LanRole role = LanRole::standalone;
};

} // namespace velmora::pos

Q_DECLARE_METATYPE(velmora::pos::LanRoleState)

namespace velmora::pos {

// This terminal's role among the terminals discovery hears: re-elected on
// every change of the peer list and every period (`electLanMaster`).
class LanElectionService : public QObject
{
    Q_OBJECT
public:
    explicit LanElectionService(LanDiscoveryService &discovery,
                                std::chrono::milliseconds period = std::chrono::seconds(5),
                                QObject *parent = nullptr);

    // Follows discovery and elects once at once (standalone before anyone
    // listens). Once, after discovery has started.
    void start();
    void recalculate();

    LanRole role() const { return m_role; }
    // This terminal's own when it is master or alone; none before the first election.
    std::optional<QString> masterDeviceId() const { return m_masterDeviceId; }
    std::optional<QString> masterIp() const { return m_masterIp; }

signals:
    // Only when the role or the master's id changes; a master announcing a
    // new address updates `masterIp` silently.
    void roleChanged(const LanRoleState &state);

private:
    LanDiscoveryService &m_discovery;
    QTimer m_timer;
    LanRole m_role = LanRole::standalone;
    std::optional<QString> m_masterDeviceId;
    std::optional<QString> m_masterIp;
};

} // namespace velmora::pos
