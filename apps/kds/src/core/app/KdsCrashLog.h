#pragma once

#include "platform/startup/CrashLog.h"

namespace velmora::kds {

// The display's crash logs: beside the terminal's, named for the display.
inline velmora::platform::CrashLog::Program kdsCrashLogProgram()
{
    return {.title = QStringLiteral("Velmora KDS"), .filePrefix = QStringLiteral("kds-crash-")};
}

} // namespace velmora::kds
