// The terminal's accessors of the shared services: each reaches the
// one its owner, TerminalServices, made. The shared library declares them
// beside the classes; only the terminal defines them.
#include "core/app/TerminalServices.h"

#include "platform/api/ApiClient.h"
#include "printing/PrintBridgeClient.h"
#include "printing/PrintJournal.h"

ApiClient &ApiClient::instance()
{
    return TerminalServices::current().apiClient();
}

PrintBridgeClient &PrintBridgeClient::instance()
{
    return TerminalServices::current().printBridge();
}

PrintJournal &PrintJournal::instance()
{
    return TerminalServices::current().printJournal();
}
