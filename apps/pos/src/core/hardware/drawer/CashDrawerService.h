#pragma once

#include "core/hardware/drawer/CashDrawerConfig.h"

#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace velmora::pos {

// Opens the cash drawer hanging on a network receipt printer (kick through the
// printer's raw port) or on a serial line of this computer. Each kick opens
// and closes its own connection or port; nothing stays open between kicks.
// libserialport only knows ports with a kernel serial entry, so another name
// (a /dev/serial/by-id link, a pseudo-terminal) is opened directly when it is
// a terminal device, with its line settings untouched.
class CashDrawerService
{
public:
    void configure(const CashDrawerConfig &config);
    std::optional<CashDrawerConfig> config() const;

    // True when the kick was delivered; every failure is false with a line in
    // the log, never an exception.
    QCoro::Task<bool> open();

    // The serial ports a drawer can hang on, as the serial-port library
    // reports them, read on a worker thread; empty when the list cannot be read.
    static QCoro::Task<QStringList> serialPorts();
    // Of the ports the library reports, the serial lines of this system: the
    // built-in (/dev/ttyS*), USB adapters (/dev/ttyUSB*) and modems-class
    // devices (/dev/ttyACM*), in the reported order.
    static QStringList serialPortNames(const QStringList &reported);

private:
    std::optional<CashDrawerConfig> m_config;
};

} // namespace velmora::pos
