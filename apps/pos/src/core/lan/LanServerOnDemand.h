#pragma once

#include "core/lan/LanServerControl.h"

#include <functional>
#include <memory>

namespace velmora::pos {

// The master's interface made at its first start: an HTTP server loads the
// TLS plugin and its libraries when made, which a terminal that never serves
// its restaurant (no tenant, or a slave) need not pay for while it starts.
// Once made, the server is kept until this holder ends, so what it remembers
// across a stop (the nonces already used) stays remembered.
class LanServerOnDemand final : public LanServerControl
{
public:
    using Make = std::function<std::unique_ptr<LanServerControl>()>;

    explicit LanServerOnDemand(Make make);
    ~LanServerOnDemand() override;

    QCoro::Task<> start(QString deviceId, LanRestaurant restaurant) override;
    QCoro::Task<> stop() override;
    bool isStarted() const override;

    // The server once made, else null.
    LanServerControl *made() const { return m_server.get(); }

private:
    Make m_make;
    std::unique_ptr<LanServerControl> m_server;
};

} // namespace velmora::pos
