#pragma once

#include <QString>

namespace velmora::pos {

// This terminal's version, as the build sets it: what the sign-in and status
// screens show, what the server is told and what updates are compared with.
inline QString terminalVersion()
{
    return QStringLiteral(VELMORA_POS_VERSION);
}

} // namespace velmora::pos
