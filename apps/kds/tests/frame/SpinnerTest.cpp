// The display's one busy mark in both of its shapes: the small fixed mark of
// the sign-in and the stop list, and the board's arc in the middle of the room
// it is given, which follows the theme's colour at each paint.
#include "ui/widgets/Spinner.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using velmora::kds::Spinner;

namespace {

// Whether any pixel of the image is near `colour`.
bool shows(const QImage &image, QColor colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 8 && std::abs(c.green() - colour.green()) < 8
                && std::abs(c.blue() - colour.blue()) < 8 && c.alpha() > 200)
                return true;
        }
    return false;
}

} // namespace

TEST(SpinnerTest, EachShapeTurnsOnlyWhileShownAndKeepsItsSize)
{
    const QColor blue(40, 110, 230);
    const struct
    {
        const char *shape;
        std::function<Spinner *(QWidget *)> make;
        bool fixed;
    } cases[] = {
            {"small mark", [&](QWidget *p) { return new Spinner(36, blue, p); }, true},
            {"board",
             [&](QWidget *p) {
                 return new Spinner(
                         Spinner::Arc{.diameter = 48, .pen = 4, .turnMs = 1000},
                         [&] { return blue; }, p);
             },
             false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        QWidget window;
        window.resize(200, 200);
        Spinner *spinner = c.make(&window);
        spinner->hide();
        window.show();
        EXPECT_FALSE(spinner->turning());
        spinner->show();
        EXPECT_TRUE(spinner->turning());
        spinner->hide();
        EXPECT_FALSE(spinner->turning());
        // Taps reach what lies under the small mark; the board's fills its page.
        EXPECT_EQ(spinner->testAttribute(Qt::WA_TransparentForMouseEvents), c.fixed);
        EXPECT_EQ(spinner->minimumSize() == spinner->maximumSize(), c.fixed);
        if (c.fixed)
            EXPECT_EQ(spinner->size(), QSize(36, 36));
    }
}

TEST(SpinnerTest, TheBoardsArcIsDrawnInTheMiddleInTheColourOfTheMoment)
{
    QColor colour(40, 110, 230);
    QWidget window;
    window.resize(300, 200);
    auto *spinner = new Spinner(
            Spinner::Arc{.diameter = 48, .pen = 4, .turnMs = 1000}, [&] { return colour; },
            &window);
    spinner->setGeometry(window.rect());
    window.show();

    const QImage first = spinner->grab().toImage();
    // Nothing outside the arc's box, which stands in the middle of the widget.
    EXPECT_TRUE(shows(first.copy(QRect(150 - 28, 100 - 28, 56, 56)), colour));
    EXPECT_FALSE(shows(first.copy(QRect(0, 0, 100, 200)), colour));
    EXPECT_FALSE(shows(first.copy(QRect(200, 0, 100, 200)), colour));

    // A theme changed while it turns: the next paint takes the new colour.
    colour = QColor(230, 120, 30);
    const QImage second = spinner->grab().toImage();
    EXPECT_TRUE(shows(second, colour));
    EXPECT_FALSE(shows(second, QColor(40, 110, 230)));
}
