#pragma once

#include <QString>

namespace velmora::kds {

// The kitchen display's version, as the build sets it: what updates are
// compared with.
inline QString kdsVersion()
{
    return QStringLiteral(VELMORA_KDS_VERSION);
}

} // namespace velmora::kds
