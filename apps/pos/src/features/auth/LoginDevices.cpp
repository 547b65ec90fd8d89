#include "features/auth/LoginDevices.h"

#include "AppVersion.h"

bool isNewerThanRunning(const QString &version)
{
    // Compared here against current() directly, which also keeps the
    // program's own version definition linked wherever this is used.
    return AppVersion::toInt(version) > AppVersion::toInt(AppVersion::current());
}

bool LoginUpdateOffer::isUpdateAvailable() const
{
    return isNewerThanRunning(latest);
}
