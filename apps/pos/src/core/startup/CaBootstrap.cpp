/*
 * Merges the certificates of a PEM resource into the default TLS configuration's roots and
 * installs the result for the whole process. The work is done on a copy, so the early returns
 * leave the default configuration as it was. The count behind addedCount starts again from zero
 * with each install.
 */
#include "CaBootstrap.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcCa, "velmora.tls")

static int g_added = 0;

void CaBootstrap::install(const QString &resource)
{
    g_added = 0;
    try {
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcCa) << "root certificates not readable:" << resource;
            return;
        }
        const QList<QSslCertificate> shipped = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        if (shipped.isEmpty()) {
            qCWarning(lcCa) << "no certificate in" << resource;
            return;
        }
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> roots = config.caCertificates();
        // The list set below replaces the roots, so without this fallback an empty one would leave
        // only the shipped certificates.
        if (roots.isEmpty())
            roots = QSslConfiguration::systemCaCertificates();
        for (const QSslCertificate &cert : shipped) {
            // Roots appended by this loop are compared too, so a certificate listed twice counts
            // once.
            if (cert.isNull() || roots.contains(cert))
                continue; // already trusted
            roots.append(cert);
            ++g_added;
        }
        config.setCaCertificates(roots);
        QSslConfiguration::setDefaultConfiguration(config);
    } catch (const std::exception &e) {
        qCWarning(lcCa) << "root certificates:" << e.what();
    }
}

int CaBootstrap::addedCount()
{
    return g_added;
}

} // namespace velmora::pos
