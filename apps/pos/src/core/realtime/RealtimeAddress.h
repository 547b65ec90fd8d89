#pragma once

#include <QString>

namespace velmora::pos {

// The origin of the realtime socket ("https://host:port"): the configured
// realtime address (the build setting VELMORA_REALTIME_URL, overridden by the
// environment variable of the same name), else the API base. Its scheme,
// host and port only; an address without a scheme or host gives the built-in
// server's origin.
QString resolveRealtimeOrigin(const QString &configured, const QString &apiBase);

// The configured realtime address before resolution (empty when none).
QString configuredRealtimeAddress();

// The program's realtime origin, resolved once.
const QString &realtimeOrigin();

} // namespace velmora::pos
