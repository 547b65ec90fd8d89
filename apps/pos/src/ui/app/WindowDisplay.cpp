#include "WindowDisplay.h"

#include <QScreen>
#include <QWidget>

void applyDisplayMode(QWidget *window, DisplayMode mode)
{
    if (!window)
        return;
    switch (mode) {
    case DisplayMode::fullscreen: window->showFullScreen(); break;
    case DisplayMode::window: {
        window->showNormal();
        if (QScreen *screen = window->screen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        break;
    }
    case DisplayMode::maximized: window->showMaximized(); break;
    }
}
