/*
 * Picks a display name for this terminal from what the system reports. The system calls sit in two
 * helpers that turn failure into an empty optional, so the choice itself depends on its arguments
 * alone.
 */
#include "core/device/DeviceName.h"

#include <QSysInfo>

#include <unistd.h>

#include <climits>

namespace velmora::pos {

namespace {
std::optional<QString> computerName()
{
    char buffer[HOST_NAME_MAX + 1] = {};
    // The last byte is withheld from the call and stays zero, so even a truncated name ends
    // properly.
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(buffer);
}

std::optional<QString> networkHostName()
{
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}
} // namespace

QString deviceNameFrom(const std::optional<QString> &computer,
                       const std::optional<QString> &networkHost)
{
    if (computer) {
        const QString trimmed = computer->trimmed();
        if (trimmed.isEmpty())
            return QStringLiteral("PC");
        return trimmed.left(24);
    }
    if (networkHost)
        return *networkHost;
    return QStringLiteral("Terminal");
}

QString thisDeviceName()
{
    return deviceNameFrom(computerName(), networkHostName());
}

} // namespace velmora::pos
