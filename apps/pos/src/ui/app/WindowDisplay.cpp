#include "WindowDisplay.h"

#include <QScreen>
#include <QWidget>

namespace velmora::pos {

void applyDisplayMode(QWidget *window, DisplayMode mode, QSize minimum)
{
    if (!window)
        return;
    QScreen *screen = window->screen();
    switch (mode) {
    case DisplayMode::fullscreen:
    case DisplayMode::maximized:
        // The screen gives the size. A least size of the window's own could
        // only stand in the way: some window managers refuse to maximise a
        // window whose least size does not fit beside their panels and under
        // a title bar (1280 x 720 on a 1366 x 768 screen), and it then stays
        // at that least size. What the pages need is still kept by their
        // layouts.
        window->setMinimumSize(0, 0);
        // Without a window manager (a kiosk X session, a virtual screen) no one
        // acts on the maximised or full-screen state, so the window takes the
        // screen's size itself; a window manager then applies the state as usual.
        if (screen)
            window->setGeometry(mode == DisplayMode::fullscreen ? screen->geometry()
                                                                : screen->availableGeometry());
        if (mode == DisplayMode::fullscreen)
            window->showFullScreen();
        else
            window->showMaximized();
        break;
    case DisplayMode::window: {
        if (screen)
            minimum = minimum.boundedTo(screen->availableGeometry().size());
        // Full screen and maximised gave the window the screen's geometry, so
        // leaving them alone would keep a window as large as the screen: it
        // goes back to the least size, as a start in this mode opens it.
        const bool filling = window->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized);
        window->setMinimumSize(minimum);
        window->showNormal();
        if (filling)
            window->resize(minimum);
        if (screen) {
            // The frame is known once the window is shown: frame included,
            // the window fits the free area.
            const QRect free = screen->availableGeometry();
            const QSize room =
                    free.size() - (window->frameGeometry().size() - window->geometry().size());
            window->setMinimumSize(window->minimumSize().boundedTo(room));
            window->resize(window->size().boundedTo(room));
            QRect frame = window->frameGeometry();
            frame.moveCenter(free.center());
            window->move(frame.topLeft());
        }
        break;
    }
    }
}

} // namespace velmora::pos
