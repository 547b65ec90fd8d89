#include "common/FewMallocArenas.h"
#include "common/LocalZoneReadOnce.h"
#include "common/QuitOnTerminationSignal.h"
#include "core/app/KdsServices.h"
#include "core/app/KdsCrashLog.h"
#include "core/stoplist/StopListService.h"
#include "platform/theme/AppFonts.h"
#include "platform/update/UpdateHandOver.h"
#include "ui/app/KdsApp.h"
#include "ui/app/KdsRouter.h"
#include "ui/board/KdsScreen.h"
#include "ui/settings/KdsSettingsScreen.h"
#include "ui/stoplist/StopListScreen.h"
#include "uikit/GuardedApplication.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/ThemeApplication.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include <csignal>

using namespace velmora::common;
using namespace velmora::platform;
using namespace velmora::uikit;

namespace velmora::kds {
namespace {

// The window at 1366 x 800 (at least 1024 x 600), centred on the display that
// holds the pointer (the primary one when none does), never full screen.
void placeWindow(QWidget &window)
{
    window.setMinimumSize(1024, 600);
    window.resize(AppTheme::kReferenceWidth, AppTheme::kReferenceHeight);
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.setWindowState(window.windowState()
                          & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
}

} // namespace
} // namespace velmora::kds

int main(int argc, char **argv)
{
    useFewMallocArenas();
    readLocalZoneOnce();
    // A peer that goes away mid-write must fail that write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // The self-update starts this program again as its hand-over helper.
    if (UpdateHandOver::isHelperInvocation(argc, argv))
        return UpdateHandOver::helperMain(argc, argv);
    // Errors in screens are written to a crash log named for the display, and
    // the program goes on.
    CrashLog::setProgram(velmora::kds::kdsCrashLogProgram());
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora_kds"));
    quitOnTerminationSignal(app);
    AppFonts::loadInter();
    applyThemeToApplication(velmora::kds::AppTheme::dark());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/branding/app-icon.png")));

    // Every single-instance service, destroyed before the application object.
    velmora::kds::KdsServices services;

    velmora::kds::KdsApp window(velmora::kds::kdsAppDeps(services));
    window.setPage(
            velmora::kds::routes::kBoard,
            [&services](velmora::kds::KdsRouter &router) -> QWidget * {
                return new velmora::kds::KdsScreen(
                        {.controller = services.controller(),
                         .auth = services.auth(),
                         .updates = &services.updates(),
                         .openSettings =
                                 [&router] { router.push(velmora::kds::routes::kSettings); },
                         .openStopList =
                                 [&router] { router.push(velmora::kds::routes::kStopList); }});
            });
    window.setPage(
            velmora::kds::routes::kStopList,
            [&services](velmora::kds::KdsRouter &router) -> QWidget * {
                return new velmora::kds::StopListScreen(
                        {.service = services.stopList(), .back = [&router] { router.pop(); }});
            });
    window.setPage(
            velmora::kds::routes::kSettings, [](velmora::kds::KdsRouter &router) -> QWidget * {
                return new velmora::kds::KdsSettingsScreen({.back = [&router] { router.pop(); }});
            });
    velmora::kds::placeWindow(window);
    window.show();
    window.raise();
    window.activateWindow();
    return app.exec();
}
