#include "ui/app/WindowDisplay.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::pos;

// The program's window as start-up makes it (a least size for a normal
// window), in each mode: full screen and maximised fill the screen whatever
// that least size, and a normal window never starts larger than its screen.
TEST(WindowDisplayTest, FullScreenAndMaximisedFillTheScreenAndANormalWindowFitsIt)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect free = screen->availableGeometry();
    const struct
    {
        const char *name;
        DisplayMode mode;
        QSize minimum;
    } cases[] = {
            {"full screen", DisplayMode::fullscreen, {1280, 720}},
            {"full screen, least size above the screen", DisplayMode::fullscreen,
             free.size() + QSize(200, 200)},
            {"maximised", DisplayMode::maximized, {1280, 720}},
            {"maximised, least size above the screen", DisplayMode::maximized,
             free.size() + QSize(200, 200)},
            {"window", DisplayMode::window, {640, 400}},
            {"window, least size above the screen", DisplayMode::window,
             free.size() + QSize(200, 200)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMainWindow window;
        window.setMinimumSize(c.minimum);
        window.setCentralWidget(new QWidget);
        applyDisplayMode(&window, c.mode, c.minimum);
        QTest::qWait(20);
        switch (c.mode) {
        case DisplayMode::fullscreen: EXPECT_EQ(window.frameGeometry(), screen->geometry()); break;
        case DisplayMode::maximized: EXPECT_EQ(window.frameGeometry(), free); break;
        case DisplayMode::window:
            EXPECT_TRUE(free.contains(window.frameGeometry()))
                    << window.frameGeometry().x() << "," << window.frameGeometry().width();
            EXPECT_EQ(window.minimumSize(), c.minimum.boundedTo(window.size()));
            break;
        }
        // What a window manager is told: no least size that could keep the
        // window from filling the screen beside panels and under a title bar.
        if (c.mode != DisplayMode::window)
            EXPECT_EQ(window.minimumSize(), QSize(0, 0));
    }
}

// Picked while the window fills the screen, a normal window comes back at its
// least size and centred, as a start in that mode opens it, not as large as
// the screen it filled.
TEST(WindowDisplayTest, ANormalWindowAfterFillingTheScreenIsBackAtItsLeastSizeAndCentred)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect free = screen->availableGeometry();
    const QSize least(640, 400);
    for (DisplayMode filling : {DisplayMode::fullscreen, DisplayMode::maximized}) {
        SCOPED_TRACE(filling == DisplayMode::fullscreen ? "after full screen" : "after maximised");
        QMainWindow window;
        window.setCentralWidget(new QWidget);
        applyDisplayMode(&window, filling, least);
        ASSERT_TRUE(
                QTest::qWaitFor([&] { return window.frameGeometry().width() == free.width(); }));
        applyDisplayMode(&window, DisplayMode::window, least);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == least; }))
                << window.width() << "x" << window.height();
        EXPECT_EQ(window.frameGeometry().center(), free.center());
        EXPECT_FALSE(window.windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized));
    }
}
