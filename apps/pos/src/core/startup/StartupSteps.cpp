/*
 * Runs the terminal's start-up as one chain in which each step ends before the next begins.
 * runStartup calls startUp, which calls bootstrap for the shared services in its middle. A failing
 * step is either logged and passed over, or its exception climbs to runStartup, which writes the
 * crash log and shows the fatal page.
 */
#include "StartupSteps.h"

#include "platform/startup/CrashLog.h"

#include <QLoggingCategory>

#include <exception>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcStartup, "velmora.startup")

namespace {

// Rethrowing is how the type behind the pointer is reached. The pointer must not be null, which
// swallowing checks before it calls this.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Runs a step whose failure must not stop start-up.
template<typename Step>
QCoro::Task<> swallowing(const char *what, Step step)
{
    std::exception_ptr error;
    // Catches every exception type, also those not derived from std::exception; describe then
    // names them "unknown error".
    try {
        co_await step();
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        qCWarning(lcStartup) << what << "failed, going on:" << describe(error);
}

// Runs a step whose failure is logged as an error and passed on.
template<typename Step>
auto logging(const char *what, Step step) -> decltype(step())
{
    // The return type is the step's own, so one template serves steps without a result and
    // deviceId, which yields a text. The bare throw keeps the exception's type for runStartup.
    try {
        co_return co_await step();
    } catch (const std::exception &e) {
        qCCritical(lcStartup) << what << "failed:" << e.what();
        throw;
    }
}

} // namespace

QCoro::Task<> bootstrap(StartupSteps &steps)
{
    co_await swallowing("diagnostics log", [&]() { return steps.loadDiagnostics(); });
    co_await logging("local database", [&]() { return steps.initializeDatabase(); });
    co_await swallowing("hardware keys", [&]() { return steps.initHardware(); });
    co_await logging("sync service", [&]() { return steps.startSync(); });
    // The local network step needs this id, so the two cannot change places. A failure here skips
    // everything after it, in startUp too.
    const QString id = co_await logging("device id", [&]() { return steps.deviceId(); });
    co_await logging("local network", [&, id]() { return steps.startLanSync(id); });
    co_await logging("waiter printer device", [&]() { return steps.startWaiterPrinterDevice(); });
}

QCoro::Task<> startUp(StartupSteps &steps)
{
    co_await steps.initToolkit();
    try {
        steps.installCertificates();
    } catch (const std::exception &e) {
        qCWarning(lcStartup) << "root certificates:" << e.what();
    }
    steps.disableFontDownloads();
    // 524288000 bytes are 500 × 1024 × 1024, that is 500 MiB.
    steps.limitImageCache(5000, 524288000);
    steps.requestLandscape();
    steps.initWindow(QStringLiteral("Velmora Terminal"), kTerminalWindowMinimum.width(),
                     kTerminalWindowMinimum.height());
    co_await steps.initDisplay();
    try {
        steps.applyDisplay();
    } catch (const std::exception &e) {
        qCWarning(lcStartup) << "window mode:" << e.what();
    }
    // Refill has ended, done or failed, before any bootstrap step runs.
    co_await swallowing("secure store refill", [&]() { return steps.restoreSecureStore(); });
    co_await bootstrap(steps);
    co_await steps.initTheme();
    co_await steps.initUiScale();
    co_await swallowing("print journal", [&]() { return steps.loadPrintJournal(); });
    steps.showRoot();
}

QCoro::Task<bool> runStartup(StartupSteps &steps)
{
    QString message;
    try {
        co_await startUp(steps);
        // Reached only after showRoot has returned, so a failure while showing the root also ends
        // on the fatal page.
        co_return true;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("unknown error");
    }
    // The stack of the place that caught the failure: C++ keeps none of the
    // place that threw it.
    const QString stack = CrashLog::currentStackTrace();
    qCCritical(lcStartup) << "start-up failed:" << message;
    // The returned path is not looked at: the fatal page follows even when no crash file could be
    // written.
    CrashLog::write(CrashLog::kStartupSource, message, stack);
    steps.showFatal(message, stack);
    co_return false;
}

} // namespace velmora::pos
