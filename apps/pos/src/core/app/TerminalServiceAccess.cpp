// The terminal's accessors of the shared services: each reaches the
// one its owner, TerminalServices, made. The shared library declares them
// beside the classes; only the terminal defines them.
#include "core/app/TerminalServices.h"

#include "platform/api/ApiClient.h"
#include "platform/connectivity/ConnectionStatusNotifier.h"
#include "platform/update/UpdateInstallerService.h"
#include "platform/update/UpdateNotifier.h"

ApiClient &ApiClient::instance()
{
    return TerminalServices::current().apiClient();
}

ConnectionStatusNotifier &connectionStatusProvider()
{
    return TerminalServices::current().connectionStatus();
}

UpdateInstallerService &UpdateInstallerService::instance()
{
    return TerminalServices::current().updateInstaller();
}

UpdateNotifier &UpdateNotifier::instance()
{
    return TerminalServices::current().updateNotifier();
}
