#pragma once

#include "core/lan/LanSyncServiceInterface.h"

namespace velmora::pos {

// A terminal on its own on the local network: no peers, nobody to hand the
// queue to. It answers to the id it was started with, so a terminal chosen by
// that id knows itself.
class StandaloneLanSync final : public LanSyncServiceInterface
{
public:
    QCoro::Task<> start(QString deviceId) override;
    LanSyncStatus status() const override { return {}; }
    LanRole role() const override { return LanRole::standalone; }
    QString deviceId() const override { return m_deviceId; }
    QCoro::Task<bool> syncViaLan() override;
    // Alone: nobody heard, no address on a network of terminals.
    QList<LanPeer> peers() const override { return {}; }
    QString localAddress() const override { return {}; }

private:
    QString m_deviceId;
};

} // namespace velmora::pos
