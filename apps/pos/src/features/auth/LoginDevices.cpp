#include "features/auth/LoginDevices.h"

#include "AppVersion.h"

bool LoginUpdateOffer::isUpdateAvailable() const
{
    return AppVersion::isNewer(latest);
}
