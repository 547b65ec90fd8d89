#include "common/FewMallocArenas.h"
#include "common/LocalZoneReadOnce.h"
#include "common/QuitOnTerminationSignal.h"
#include "core/app/SignedInSession.h"
#include "core/app/TerminalServices.h"
#include "platform/realtime/ToneOutput.h"
#include "platform/update/UpdateHandOver.h"
#include "features/app/FeatureModules.h"
#include "features/app/FrameAssembly.h"
#include "features/app/ProgramStartupSteps.h"
#include "features/module/FeatureRegistry.h"
#include "features/catalog/PicturePicker.h"
#include "uikit/GuardedApplication.h"

#include <QCoroTask>

#include <csignal>

using namespace velmora::common;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

int main(int argc, char **argv)
{
    useFewMallocArenas();
    readLocalZoneOnce();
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
    // The alert tones sound through the default audio output, when there is one.
    TerminalServices services({.tones = std::make_unique<ToneOutput>()});

    // What lives while a staff member is signed in (socket, print-job poll,
    // the selling-screen data): made at each sign-in, ended at sign-out.
    const FrameAssemblyServices frameServices = services.frameServices();
    SignedInSessions signedIn(frameServices.session, signedInChannelsOf(frameServices));
    // What the frame uses besides: the sign-in session, the display, the
    // peripherals, the picture loader, handed to the root, the start-up and
    // the modules below, whose pages are built over the signed-in session's
    // data; made before and so ended after them and the window.
    FrameAssembly assembly(frameServices, signedIn);
    // The features: their pages on their routes, their settings entries and
    // the services their screens need, until the program ends.
    // The catalog editors take their pictures from the system's file dialog.
    FileDialogPicker pictures;
    FeatureRegistry features;
    features.install(featureModules(assembly.frame(), services.featureServices(), pictures,
                                    assembly.pictures()));

    // Start-up runs on the event loop; a failure ends on the fatal-error page
    // with a crash log, and the program stays open until it is closed.
    ProgramStartupSteps steps(
            services.lanSync(), assembly.frame(), services.themeService(), services.designScale(),
            services.secureStorage(), services.deviceConfigBackup(), services.router(),
            [&services]() -> SettingsService & { return services.settings(); },
            services.diagnosticsLog(), services.database());
    QCoro::Task<bool> startup = runStartup(steps);
    const int exitCode = app.exec();
    // Work the services still have under way (secure-store writes, the backup
    // file, the problem log) ends while the screens that started it exist.
    services.finishPendingWork();
    return exitCode;
}
