// The terminal's accessors of the shared services: each reaches the
// one its owner, TerminalServices, made. The shared library declares them
// beside the classes; only the terminal defines them.
#include "core/app/TerminalServices.h"

#include "platform/api/ApiClient.h"

ApiClient &ApiClient::instance()
{
    return TerminalServices::current().apiClient();
}

