#include "QuitOnTerminationSignal.h"
#include "core/app/KdsServices.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <csignal>

int main(int argc, char **argv)
{
    // A peer that goes away mid-write must fail that write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora_kds"));
    quitOnTerminationSignal(app);
    kds::KdsServices services;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Velmora KDS"));
    window.setMinimumSize(1024, 600);
    window.resize(1366, 800);
    // Centre on the display holding the mouse pointer, else the primary one.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    window.activateWindow();
    return app.exec();
}
