#pragma once

#include <QSize>
#include <QString>

#include <QCoroTask>

namespace velmora::pos {

// The least size of the terminal's window in the "window" mode.
inline constexpr QSize kTerminalWindowMinimum{1280, 720};

// The steps of the terminal's start-up, one call each. `startUp` runs them in
// their fixed order and decides which failures are swallowed and which end
// start-up; `ProgramStartupSteps` does the real work, tests record the calls.
class StartupSteps
{
public:
    virtual ~StartupSteps() = default;

    virtual QCoro::Task<> initToolkit() = 0;
    virtual void installCertificates() = 0; // CaBootstrap, at the first TLS use: never fatal
    virtual void disableFontDownloads() = 0;
    virtual void limitImageCache(int images, qint64 bytes) = 0;
    virtual void requestLandscape() = 0;
    virtual void initWindow(const QString &title, int minWidth, int minHeight) = 0;
    virtual QCoro::Task<> initDisplay() = 0;        // fatal: reading the window mode
    virtual void applyDisplay() = 0;                // swallowed
    virtual QCoro::Task<> restoreSecureStore() = 0; // swallowed: refill from backup, back up again

    // bootstrap
    virtual QCoro::Task<> loadDiagnostics() = 0; // swallowed
    virtual QCoro::Task<> initializeDatabase() = 0;
    virtual QCoro::Task<> initHardware() = 0; // swallowed
    virtual QCoro::Task<> startSync() = 0;
    virtual QCoro::Task<QString> deviceId() = 0;
    virtual QCoro::Task<> startLanSync(QString deviceId) = 0;
    virtual QCoro::Task<> startWaiterPrinterDevice() = 0; // keeps its failures inside

    virtual QCoro::Task<> initTheme() = 0;
    virtual QCoro::Task<> initUiScale() = 0;
    virtual QCoro::Task<> loadPrintJournal() = 0; // swallowed
    virtual void showRoot() = 0;

    // After a fatal failure: the error page in place of the application.
    virtual void showFatal(const QString &error, const QString &stack) = 0;
};

// A failure of start-up with the stack where it was caught.
struct StartupFailure
{
    QString message;
    QString stack;
};

// The start-up sequence; returns when the root application is shown, throws
// the first failure that is not swallowed.
QCoro::Task<> startUp(StartupSteps &steps);

// The shared services (part of `startUp`).
QCoro::Task<> bootstrap(StartupSteps &steps);

// `startUp`, and on failure a crash log with the source "Startup" and the
// fatal-error page. Returns true when the root application is shown.
QCoro::Task<bool> runStartup(StartupSteps &steps);

} // namespace velmora::pos
