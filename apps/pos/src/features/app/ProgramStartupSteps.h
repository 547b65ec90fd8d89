#pragma once

#include "core/lan/LanSyncServiceInterface.h"
#include "core/app/FrameServices.h"
#include "core/startup/StartupSteps.h"

#include <QPointer>
#include <QSize>

#include <functional>

#include <QMainWindow>

namespace velmora::platform {
class AppSecureStorage;
}
namespace velmora::platform {
class DiagnosticsLog;
}
namespace velmora::platform {
class DeviceConfigBackup;
}

namespace velmora::pos {

class AppDatabase;
class AppRouter;
class DesignScale;
class SettingsService;
class ThemeService;

// The real start-up steps of the terminal: the window, the secure store, the
// local database, the neighbouring services and the root application.
class ProgramStartupSteps : public StartupSteps
{
public:
    // `lan` is started with this terminal's device id; `services` start the
    // display, the peripherals and the sync, and the root is built over them;
    // `theme` applies the stored theme, `scale` follows the root's size;
    // `storage` and `backup` are the secure store and its backup file, which
    // refill each other and hold the hardware keys; the root shows `router`'s
    // pages in the language of `settings` (made when the root is built, after
    // the secure store is refilled); `diagnostics` is the problem log loaded
    // from its file; `database` is the local store the steps open. All outlive
    // the steps.
    ProgramStartupSteps(LanSyncServiceInterface &lan, FrameServices services, ThemeService &theme,
                        DesignScale &scale, velmora::platform::AppSecureStorage &storage,
                        velmora::platform::DeviceConfigBackup &backup, AppRouter &router,
                        std::function<SettingsService &()> settings,
                        velmora::platform::DiagnosticsLog &diagnostics, AppDatabase &database);
    ~ProgramStartupSteps() override;

    QMainWindow *window() const { return m_window; }

    QCoro::Task<> initToolkit() override;
    void installCertificates() override;
    void disableFontDownloads() override;
    void limitImageCache(int images, qint64 bytes) override;
    void requestLandscape() override;
    void initWindow(const QString &title, int minWidth, int minHeight) override;
    QCoro::Task<> initDisplay() override;
    void applyDisplay() override;
    QCoro::Task<> restoreSecureStore() override;
    QCoro::Task<> loadDiagnostics() override;
    QCoro::Task<> initializeDatabase() override;
    QCoro::Task<> initHardware() override;
    QCoro::Task<> startSync() override;
    QCoro::Task<QString> deviceId() override;
    QCoro::Task<> startLanSync(QString deviceId) override;
    QCoro::Task<> startWaiterPrinterDevice() override;
    QCoro::Task<> initTheme() override;
    QCoro::Task<> initUiScale() override;
    QCoro::Task<> loadPrintJournal() override;
    void showRoot() override;
    void showFatal(const QString &error, const QString &stack) override;

private:
    LanSyncServiceInterface &m_lan;
    FrameServices m_services;
    ThemeService &m_theme;
    DesignScale &m_scale;
    velmora::platform::AppSecureStorage &m_storage;
    velmora::platform::DeviceConfigBackup &m_backup;
    AppRouter &m_router;
    std::function<SettingsService &()> m_settings;
    velmora::platform::DiagnosticsLog &m_diagnostics;
    AppDatabase &m_database;
    QPointer<QMainWindow> m_window;
    // The least size of a normal window, as the start-up sequence asked.
    QSize m_minimumSize;
};

} // namespace velmora::pos
