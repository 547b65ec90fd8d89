#pragma once

#include <QString>

namespace velmora::pos {

// Adds the root certificates shipped with the program (":/assets/certs/
// letsencrypt-roots.pem") to the operating system's trusted roots and makes
// that the default TLS configuration of the process, so every HTTP client
// created afterwards trusts them. Never fails: with the asset missing or
// unreadable the platform's defaults stay. The terminal runs it as its TLS
// preparation (TlsPreparation.h), before its first encrypted connection.
class CaBootstrap
{
public:
    static void
    install(const QString &resource = QStringLiteral(":/assets/certs/letsencrypt-roots.pem"));
    // How many shipped certificates were added by the last install.
    static int addedCount();
};

} // namespace velmora::pos
