#include "features/auth/LoginDevices.h"

#include "common/AppVersion.h"
#include "core/update/TerminalVersion.h"

bool isNewerThanRunning(const QString &version)
{
    return AppVersion::isNewer(version, terminalVersion());
}

bool LoginUpdateOffer::isUpdateAvailable() const
{
    return isNewerThanRunning(latest);
}
