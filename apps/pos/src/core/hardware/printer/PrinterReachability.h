#pragma once

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace velmora::printing {
class PrintBridgeClient;
}

namespace velmora::pos {

// A quick answer whether a configured printer answers, for the status
// indicators: true, false, or none when it cannot tell.
class PrinterReachability
{
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{2000};

    // "usb:" targets are looked up among `bridge`'s printers; it outlives this.
    explicit PrinterReachability(velmora::printing::PrintBridgeClient &bridge);

    // "network:HOST[:PORT]": a TCP connection opens within 2 s (port 9100 when
    // absent or not a number; no host: none). "system:NAME" / "printer:NAME":
    // the print service's queue exists and is neither stopped nor reported
    // offline. "usb:REF": the print bridge lists it (bridge down: false).
    // Anything else, bare names and "usbraw:" included: none. The target is
    // trimmed, not normalised.
    QCoro::Task<std::optional<bool>> check(std::optional<QString> target);
    // What follows "network:", answered as `check` answers such a target.
    static QCoro::Task<std::optional<bool>> checkNetwork(QString rest);

private:
    velmora::printing::PrintBridgeClient &m_bridge;
};

} // namespace velmora::pos
