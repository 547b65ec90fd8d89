/*
 * Compares a release version, given alone or inside an update offer, with the version of the
 * running terminal.
 */
#include "features/auth/LoginDevices.h"

#include "common/AppVersion.h"
#include "core/update/TerminalVersion.h"

using namespace velmora::common;

namespace velmora::pos {

bool isNewerThanRunning(const QString &version)
{
    return AppVersion::isNewer(version, terminalVersion());
}

bool LoginUpdateOffer::isUpdateAvailable() const
{
    return isNewerThanRunning(latest);
}

} // namespace velmora::pos
