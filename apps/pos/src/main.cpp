#include "QuitOnTerminationSignal.h"
#include "core/app/SignedInSession.h"
#include "core/app/TerminalServices.h"
#include "core/auth/AuthSession.h"
#include "core/hardware/config/TerminalPeripherals.h"
#include "core/realtime/LowStockNotifier.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/realtime/PosSocketService.h"
#include "core/realtime/PrintJobsClient.h"
#include "core/realtime/ToneOutput.h"
#include "core/sync/SyncService.h"
#include "features/app/FeatureModules.h"
#include "features/module/FeatureRegistry.h"
#include "ui/startup/GuardedApplication.h"
#include "features/app/ProgramStartupSteps.h"
#include "core/update/UpdateHandOver.h"

#include <QCoroTask>
#include <QScopeGuard>

#include <csignal>

int main(int argc, char **argv)
{
    // A printer or device that goes away mid-write must fail that write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // The self-update starts this program again as its hand-over helper.
    if (UpdateHandOver::isHelperInvocation(argc, argv))
        return UpdateHandOver::helperMain(argc, argv);

    // The application object carries the interface error hook: errors in
    // screens are written to a crash log and the program goes on.
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora_pos"));
    quitOnTerminationSignal(app);

    // Every single-instance service: made here in the order they depend on each
    // other, destroyed in the reverse order before the application object ends.
    TerminalServices services;

    // The sign-in service as the application frame sees it.
    AuthSession session(services.authService());
    Neighbours::setSession(&session);
    // Nothing may reach the session through the neighbours once it is gone.
    const auto sessionUninstall = qScopeGuard([] { Neighbours::setSession(nullptr); });
    // The sync service answers the frame's sync calls.
    SyncService &sync = services.sync();
    Neighbours::setSync(&sync);
    const auto syncUninstall = qScopeGuard([] { Neighbours::setSync(nullptr); });
    // The printer, the cash drawer and the print journal of the start-up steps.
    TerminalPeripherals peripherals;
    Neighbours::setPeripherals(&peripherals);
    const auto peripheralsUninstall = qScopeGuard([] { Neighbours::setPeripherals(nullptr); });
    // The realtime socket, the print-job poll (while someone is signed in) and
    // the holders the root application keeps: incoming orders and calls, and
    // the low-stock list.
    PosSocketService &socket = services.posSocket();
    PrintJobsClient &printJobs = services.printJobs();
    LowStockNotifier &lowStock = services.lowStock();
    const auto notifications = [&services] {
        return static_cast<QObject *>(&services.notifications());
    };
    Neighbours::setSocket(&socket);
    Neighbours::setPrintJobs(&printJobs);
    Neighbours::setLowStock(&lowStock);
    Neighbours::setHolders(notifications, [&lowStock] { return static_cast<QObject *>(&lowStock); },
                           {});
    const auto realtimeUninstall = qScopeGuard([] {
        Neighbours::setHolders({}, {}, {});
        Neighbours::setLowStock(nullptr);
        Neighbours::setPrintJobs(nullptr);
        Neighbours::setSocket(nullptr);
    });
    // What lives while a staff member is signed in (socket, print-job poll):
    // made at each sign-in, ended at sign-out.
    SignedInSessions signedIn(session,
                              {.socket = socket,
                               .printJobs = printJobs,
                               .sync = sync,
                               .lowStock = lowStock,
                               .notifications = notifications});
    // The alert tones sound through the default audio output, when there is one.
    ToneOutput tones;
    AlertTones::setSink(&tones);
    const auto tonesUninstall = qScopeGuard([] { AlertTones::setSink(nullptr); });
    // The features: their pages on their routes, their settings entries and
    // the services their screens need, until the program ends.
    FeatureRegistry features;
    features.install(featureModules());

    // Start-up runs on the event loop; a failure ends on the fatal-error page
    // with a crash log, and the program stays open until it is closed.
    ProgramStartupSteps steps(services.lanSync());
    QCoro::Task<bool> startup = runStartup(steps);
    const int exitCode = app.exec();
    // Work the services still have under way (secure-store writes, the backup
    // file, the problem log) ends while the screens that started it exist.
    services.finishPendingWork();
    return exitCode;
}
