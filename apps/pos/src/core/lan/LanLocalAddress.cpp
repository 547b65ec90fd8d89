/*
 * Lists the machine's IPv4 addresses and picks the one to announce, with the choice working on
 * plain text alone.
 */
#include "core/lan/LanLocalAddress.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>

namespace velmora::pos {

QString chooseLanAddress(const std::optional<QList<QStringList>> &interfaces)
{
    const QString loopback = QStringLiteral("127.0.0.1");
    if (!interfaces)
        return loopback;
    // List order decides, not the kind of prefix: a "10." address on the first interface wins over
    // a "192.168" one on the second.
    for (const QStringList &addresses : *interfaces) {
        for (const QString &address : addresses) {
            if (address.startsWith(QLatin1String("127.")))
                continue;
            if (address.startsWith(QLatin1String("192.168"))
                || address.startsWith(QLatin1String("10."))
                || address.startsWith(QLatin1String("172.")))
                return address;
        }
    }
    if (!interfaces->isEmpty() && !interfaces->first().isEmpty())
        return interfaces->first().first();
    return loopback;
}

std::optional<QList<QStringList>> systemLanInterfaces()
{
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    // An empty list counts as a failed listing, while interfaces without a usable address give an
    // empty result. Both end at loopback in chooseLanAddress.
    if (all.isEmpty())
        return std::nullopt;
    QList<QStringList> interfaces;
    for (const QNetworkInterface &iface : all) {
        QStringList addresses;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback()
                || ip.isLinkLocal())
                continue;
            addresses.append(ip.toString());
        }
        // An interface with nothing usable is left out, so the first one listed has an address for
        // the fallback.
        if (!addresses.isEmpty())
            interfaces.append(addresses);
    }
    return interfaces;
}

} // namespace velmora::pos
