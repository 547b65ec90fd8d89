#include "uikit/MenuPlacement.h"

#include <QMenu>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora::uikit;

// A popup menu opened near an edge of its window is moved back inside it,
// whatever room the screen would still give it.
TEST(MenuPlacementTest, APopupMenuStaysInsideItsWindow)
{
    struct Case
    {
        const char *name;
        QPoint at; // where the menu is asked to open, in window coordinates
    };
    const Case cases[] = {
            {"right edge", {395, 40}},
            {"bottom right corner", {395, 295}},
            {"bottom edge", {20, 295}},
            {"inside, left alone", {20, 20}},
    };
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *menu = new QMenu(&window);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const char *item : {"Change restaurant", "About this terminal", "Language"})
            menu->addAction(QString::fromLatin1(item));
        keepMenuInsideWindow(menu);
        const QPoint asked = window.mapToGlobal(c.at);
        menu->popup(asked);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
        const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
        EXPECT_TRUE(inside.contains(menu->geometry()))
                << menu->geometry().x() << "," << menu->geometry().y() << " " << menu->width()
                << "x" << menu->height();
        if (QRect(asked, menu->size()).intersected(inside) == QRect(asked, menu->size()))
            EXPECT_EQ(menu->pos(), asked); // a menu that fits stays where it was asked to open
        menu->close();
    }
}
