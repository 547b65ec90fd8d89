/*
 * Checks the common page frame: a top bar with a back arrow and title, a scrolling column, and an
 * optional bottom bar, as well as the top bar used alone. The builders return plain structs of
 * pointers to the parts they made and name the widgets from the prefix they are given, so the
 * tests compare the pointers with lookups by name. Positions are compared only after the page has
 * been shown and laid out, while fonts, sizes and colours are read directly from the widgets.
 */
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora::uikit;

TEST(PageFrameTest, TheBarsStayInViewWhileTheColumnScrolls)
{
    QWidget page;
    int backs = 0;
    const PageFrame frame =
            buildPageFrame(&page, QStringLiteral("sample"), QStringLiteral("Nümunə"),
                           [&backs] { ++backs; }, {.spacing = 6, .bottomBar = true});
    // Thirty rows of 60 take 1800 pixels before spacing, far more than the page's height of 500,
    // so there must be something to scroll.
    for (int i = 0; i < 30; ++i) {
        auto *row = new QWidget(frame.content);
        row->setFixedHeight(60);
        frame.column->addWidget(row);
    }
    auto *save = new QPushButton(QStringLiteral("Saxla"), &page);
    frame.bottom->addWidget(save);
    page.resize(800, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    // Found by the names the screens' tests use.
    EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("sampleTopBar")), frame.top.bar);
    EXPECT_EQ(page.findChild<QToolButton *>(QStringLiteral("sampleBack")), frame.top.back);
    auto *title = page.findChild<DataLabel *>(QStringLiteral("sampleTitle"));
    ASSERT_EQ(title, frame.top.title);
    EXPECT_EQ(title->text(), QStringLiteral("Nümunə"));
    EXPECT_EQ(page.findChild<QScrollArea *>(QStringLiteral("sampleBody")), frame.scroll);

    // Thirty rows do not fit: the column scrolls between the two bars, which
    // keep their places.
    QScrollBar *bar = frame.scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const QRect topBefore = frame.top.bar->geometry();
    // Taken in page coordinates, so the button's place can be compared with the page and the
    // scroll area whatever widget holds it.
    const QPoint saveBefore = save->mapTo(&page, QPoint(0, 0));
    bar->setValue(bar->maximum());
    // Lets pending events run, so a bar that did move with the column would show it before the
    // comparison.
    QTest::qWait(0);
    EXPECT_EQ(frame.top.bar->geometry(), topBefore);
    EXPECT_EQ(save->mapTo(&page, QPoint(0, 0)), saveBefore);
    EXPECT_EQ(topBefore.top(), 0);
    // The mapped point lies one row below the button's last one, so it may equal the page height
    // when the button touches the edge.
    EXPECT_LE(save->mapTo(&page, QPoint(0, save->height())).y(), page.height());
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. These two checks
    // keep the scroll area from reaching into either bar.
    EXPECT_GE(frame.scroll->geometry().top(), topBefore.bottom());
    EXPECT_LE(frame.scroll->geometry().bottom(), saveBefore.y());

    QTest::mouseClick(frame.top.back, Qt::LeftButton);
    EXPECT_EQ(backs, 1);
}

TEST(PageFrameTest, WithoutABackOrABottomBarThePageStillWorks)
{
    QWidget page;
    const PageFrame frame =
            buildPageFrame(&page, QStringLiteral("plain"), QStringLiteral("Sadə"), {});
    // The bottom layout exists only when it is asked for, so code that adds to it must have set
    // bottomBar.
    EXPECT_EQ(frame.bottom, nullptr);
    page.resize(600, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Nothing to go back to: the press does nothing.
    QTest::mouseClick(frame.top.back, Qt::LeftButton);
    // The scrolled part reaches the page's bottom edge when there is no bar.
    EXPECT_EQ(frame.scroll->geometry().bottom(), page.rect().bottom());

    // The bar alone, for pages that lay out their own body.
    QWidget other;
    bool backed = false;
    const PageTopBar top = makePageTopBar(
            QStringLiteral("alone"), QStringLiteral("Tək"), [&backed] { backed = true; }, &other);
    // The bar's layout is handed out so a page can add its own buttons after the usual parts; the
    // back arrow must still work then.
    top.line->addWidget(new QPushButton(QStringLiteral("Yenilə"), top.bar));
    QTest::mouseClick(top.back, Qt::LeftButton);
    EXPECT_TRUE(backed);
    EXPECT_EQ(top.bar->objectName(), QStringLiteral("aloneTopBar"));
}

TEST(PageFrameTest, TheUsualBarAndTheLooksAPlaceAsksFor)
{
    // A light arrow and title, for a dark board.
    const QColor light(0xF1, 0xF5, 0xF9);
    const QColor band(0x12, 0x34, 0x56);
    // `look` is what the caller asks for; the other members are what the bar must then have.
    struct Case
    {
        const char *what;
        PageTopBarLook look;
        QMargins margins;
        int titlePx;
        int arrowPx;
        int buttonPx;
    };
    // A field left out of the look keeps its usual value: "on tabs" changes only the margins,
    // "banded" only the ground.
    const Case cases[] = {
            {"usual", {}, QMargins(12, 10, 16, 10), PageTopBar::kTitlePx, 24, 44},
            {"on tabs",
             {.margins = QMargins(12, 10, 16, 0)},
             QMargins(12, 10, 16, 0),
             PageTopBar::kTitlePx,
             24,
             44},
            {"read from afar",
             {.margins = QMargins(12, 8, 16, 8),
              .titlePx = 22,
              .arrowPx = 26,
              .buttonPx = 48,
              .ink = light},
             QMargins(12, 8, 16, 8),
             22,
             26,
             48},
            {"banded", {.ground = band}, QMargins(12, 10, 16, 10), PageTopBar::kTitlePx, 24, 44},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget page;
        const PageTopBar top =
                makePageTopBar(QStringLiteral("look"), QStringLiteral("Başlıq"), {}, &page, c.look);
        EXPECT_EQ(top.line->contentsMargins(), c.margins);
        EXPECT_EQ(top.title->font().pixelSize(), c.titlePx);
        EXPECT_TRUE(top.title->font().bold());
        EXPECT_EQ(top.back->iconSize(), QSize(c.arrowPx, c.arrowPx));
        // Equal minimum and maximum sizes fix the button, so the layout can neither stretch nor
        // squeeze it.
        EXPECT_EQ(top.back->minimumSize(), QSize(c.buttonPx, c.buttonPx));
        EXPECT_EQ(top.back->maximumSize(), QSize(c.buttonPx, c.buttonPx));
        EXPECT_EQ(top.subtitle, nullptr);
        // A default QColor is invalid and here means "not asked for", so the ink is checked only
        // in the case that sets one. The same holds for the ground below.
        if (c.look.ink.isValid()) {
            EXPECT_EQ(top.title->palette().color(QPalette::WindowText), c.look.ink);
            // The arrow is drawn in the ink too.
            const QImage arrow = top.back->icon().pixmap(QSize(c.arrowPx, c.arrowPx)).toImage();
            bool inked = false;
            for (int y = 0; y < arrow.height() && !inked; ++y)
                for (int x = 0; x < arrow.width() && !inked; ++x) {
                    // One fully opaque pixel of exactly the ink is enough to end the search. The
                    // arrow's smoothed edges are partly transparent and would not match.
                    const QColor pixel = arrow.pixelColor(x, y);
                    inked = pixel.alpha() == 255 && pixel.rgb() == c.look.ink.rgb();
                }
            EXPECT_TRUE(inked);
        }
        // Only a bar with a ground of its own paints one.
        EXPECT_EQ(top.bar->autoFillBackground(), c.look.ground.isValid());
        if (c.look.ground.isValid()) {
            EXPECT_EQ(top.bar->palette().color(QPalette::Window), c.look.ground);
        }
    }
}

TEST(PageFrameTest, ASubtitleStandsUnderTheTitle)
{
    QWidget page;
    const PageTopBar top = makePageTopBar(QStringLiteral("centre"), QStringLiteral("Çap mərkəzi"),
                                          {}, &page, {.subtitle = true});
    // The subtitle is null unless the look asks for it, as the cases above expect, so it must be
    // checked before use.
    ASSERT_NE(top.subtitle, nullptr);
    top.subtitle->setText(QStringLiteral("Printerlər və jurnal"));
    EXPECT_EQ(page.findChild<DataLabel *>(QStringLiteral("centreSubtitle")), top.subtitle);
    EXPECT_LT(top.subtitle->font().pixelSize(), top.title->font().pixelSize());
    // Geometry means little until the page has been shown and its layout has run, so the size is
    // set and the window awaited first.
    page.resize(600, 120);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // geometry() is relative to the parent widget, so these comparisons count on the title, the
    // subtitle and the arrow sharing one parent.
    const QRect title = top.title->geometry();
    const QRect subtitle = top.subtitle->geometry();
    EXPECT_GE(subtitle.top(), title.bottom());
    EXPECT_EQ(subtitle.left(), title.left());
    // Both come after the arrow.
    EXPECT_GT(title.left(), top.back->geometry().right());
}
