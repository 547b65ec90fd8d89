#pragma once

#include "core/hardware/config/PeripheralsInterface.h"
#include "platform/storage/DeviceConfigBackup.h"

namespace velmora::pos {

// Applies the older printer keys of the secure store ("printer_host",
// "printer_port", "printer_paper_width", "drawer_type") to the printer and
// the cash drawer. Nothing is configured without a printer host. Failures
// reach the caller (start-up logs them and goes on).
QCoro::Task<> applyHardwareKeys(velmora::platform::DeviceConfigBackup::ReadOperation read,
                                PeripheralsInterface &peripherals);

} // namespace velmora::pos
