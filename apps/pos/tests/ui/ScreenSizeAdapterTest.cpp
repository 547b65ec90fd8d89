#include "core/app/DesignScale.h"
#include "ui/app/ScreenSizeAdapter.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora::pos;

// The font the frame hands its pages: the application's font grown by the
// window's width against the design width and by the text scale, whether the
// theme sized it in pixels (as it does) or in points; never below a floor.
TEST(ScreenSizeAdapterTest, TheFontHandedDownFollowsTheWidthAndTheTextScale)
{
    const QFont appFont = QApplication::font();
    DesignScale scale;
    const struct
    {
        const char *name;
        bool pixels;
        double size;
        int windowWidth;
        double textScale;
        double expected;
    } cases[] = {
            {"pixels, design width, 120 %", true, 14, 1366, 1.2, 17},
            {"pixels, wider window", true, 14, 2049, 1.0, 21},
            {"pixels, 80 %", true, 15, 1366, 0.8, 12},
            {"pixels, tiny window keeps the floor", true, 14, 300, 1.0, 8},
            {"points, design width, 120 %", false, 10, 1366, 1.2, 12},
            {"points, narrower window, 140 %", false, 10, 683, 1.4, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFont base = appFont;
        if (c.pixels)
            base.setPixelSize(int(c.size));
        else
            base.setPointSizeF(c.size);
        QApplication::setFont(base);
        scale.setWindowSize(DesignScale::kDesignSize);
        ScreenSizeAdapter adapter(scale, new QWidget);
        scale.setWindowSize({c.windowWidth, 768});
        adapter.setTextScale(c.textScale);
        if (c.pixels)
            EXPECT_EQ(adapter.font().pixelSize(), int(c.expected));
        else
            EXPECT_NEAR(adapter.font().pointSizeF(), c.expected, 0.01);
        // What the pages inside see.
        EXPECT_EQ(adapter.findChild<QWidget *>()->font(), adapter.font());
    }
    scale.setWindowSize(DesignScale::kDesignSize);
    QApplication::setFont(appFont);
}
