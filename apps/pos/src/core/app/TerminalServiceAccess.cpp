// The terminal's accessors of the shared services: each reaches the
// one its owner, TerminalServices, made. The shared library declares them
// beside the classes; only the terminal defines them.
#include "core/app/TerminalServices.h"

#include "core/api/ApiClient.h"
#include "core/connectivity/ConnectionStatusNotifier.h"
#include "core/hardware/printer/PrintBridgeClient.h"
#include "core/hardware/printer/PrintJournal.h"
#include "core/update/UpdateInstallerService.h"
#include "core/update/UpdateNotifier.h"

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

PrintBridgeClient &PrintBridgeClient::instance()
{
    return TerminalServices::current().printBridge();
}

PrintJournal &PrintJournal::instance()
{
    return TerminalServices::current().printJournal();
}
