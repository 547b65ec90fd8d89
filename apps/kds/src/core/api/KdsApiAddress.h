#pragma once

#include <QString>

namespace velmora::kds {

// The origin of the realtime socket: the API base with its trailing
// "/api/v<digits>" (and a slash after it) cut off; nothing else changes.
QString realtimeUrlOf(const QString &apiBase);

// The program's: realtimeUrlOf(kApiBaseUrl()), the same server the terminal uses.
const QString &kRealtimeUrl();

} // namespace velmora::kds
