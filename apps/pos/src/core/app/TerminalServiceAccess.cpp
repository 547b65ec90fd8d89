// The terminal's accessors of the shared services: each reaches the
// one its owner, TerminalServices, made. The shared library declares them
// beside the classes; only the terminal defines them.
#include "core/app/TerminalServices.h"

#include "core/api/ApiClient.h"
#include "core/connectivity/ConnectionStatusNotifier.h"
#include "core/connectivity/Connectivity.h"
#include "core/connectivity/NetworkMonitor.h"
#include "core/hardware/printer/PrintBridgeClient.h"
#include "core/hardware/printer/PrintJournal.h"
#include "core/hardware/printer/ThermalPrinterService.h"
#include "core/i18n/TranslationsProvider.h"
#include "core/settings/SettingsService.h"
#include "core/storage/AppSecureStorage.h"
#include "core/storage/DeviceConfigBackup.h"
#include "core/storage/InMemorySecureStore.h"
#include "core/support/DiagnosticsLog.h"
#include "core/update/UpdateInstallerService.h"
#include "core/update/UpdateNotifier.h"
#include "core/update/UpdateService.h"

DeviceConfigBackup &DeviceConfigBackup::instance()
{
    return TerminalServices::current().deviceConfigBackup();
}

AppSecureStorage &AppSecureStorage::instance()
{
    return TerminalServices::current().secureStorage();
}

AppSecureStorage::AppSecureStorage(std::unique_ptr<SecureStoreBackend> backend)
    : AppSecureStorage(kTerminalServiceName, std::move(backend), &DeviceConfigBackup::instance())
{
}

void AppSecureStorage::useInMemoryBackendForTests()
{
    instance().setBackend(std::make_unique<InMemorySecureStore>());
}

ApiClient &ApiClient::instance()
{
    return TerminalServices::current().apiClient();
}

ApiClient::ApiClient(QString baseUrl, QObject *parent)
    : ApiClient(std::move(baseUrl), AppSecureStorage::instance(), parent)
{
}

TranslationsProvider::TranslationsProvider(SettingsService &settings, QObject *parent)
    : TranslationsProvider(settings.state().locale, parent)
{
    connect(&settings, &SettingsService::changed, this,
            [this](const RestaurantSettings &state) { setLanguage(state.locale); });
}

ConnectivityWatcher &connectivityProvider()
{
    return TerminalServices::current().connectivity();
}

ConnectivityWatcher &isOnlineProvider()
{
    return connectivityProvider();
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

ThermalPrinterService &ThermalPrinterService::instance()
{
    return TerminalServices::current().thermalPrinter();
}

PrintBridgeClient &PrintBridgeClient::instance()
{
    return TerminalServices::current().printBridge();
}

PrintJournal &PrintJournal::instance()
{
    return TerminalServices::current().printJournal();
}
