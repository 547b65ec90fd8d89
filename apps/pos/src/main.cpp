#include "QuitOnTerminationSignal.h"
#include "core/database/AppDatabase.h"
#include "core/theme/AppFonts.h"
#include "core/update/UpdateHandOver.h"

#include <QApplication>
#include <QFont>
#include <QMainWindow>

int main(int argc, char **argv)
{
    // The self-update starts this program again as its hand-over helper.
    if (UpdateHandOver::isHelperInvocation(argc, argv))
        return UpdateHandOver::helperMain(argc, argv);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora_pos"));
    quitOnTerminationSignal(app);

    const QString family = AppFonts::loadInter();
    if (!family.isEmpty())
        QApplication::setFont(QFont(family, 10));

    // Opens (creates or upgrades) the local store in the background; a failure is logged.
    auto openStore = []() -> QCoro::Task<> { try { co_await AppDatabase::initialize(); } catch (const std::exception &e) { qCritical("Local store: %s", e.what()); } };
    QCoro::Task<> storeOpening = openStore();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velmora Terminal"));
    window.setMinimumSize(1280, 720);
    window.show();
    return app.exec();
}
