#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(PageFrameTest, TheBarsStayInViewWhileTheColumnScrolls)
{
    QWidget page;
    int backs = 0;
    const PageFrame frame =
            buildPageFrame(&page, QStringLiteral("sample"), QStringLiteral("Nümunə"),
                           [&backs] { ++backs; }, {.spacing = 6, .bottomBar = true});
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
    const QPoint saveBefore = save->mapTo(&page, QPoint(0, 0));
    bar->setValue(bar->maximum());
    QTest::qWait(0);
    EXPECT_EQ(frame.top.bar->geometry(), topBefore);
    EXPECT_EQ(save->mapTo(&page, QPoint(0, 0)), saveBefore);
    EXPECT_EQ(topBefore.top(), 0);
    EXPECT_LE(save->mapTo(&page, QPoint(0, save->height())).y(), page.height());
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
    top.line->addWidget(new QPushButton(QStringLiteral("Yenilə"), top.bar));
    QTest::mouseClick(top.back, Qt::LeftButton);
    EXPECT_TRUE(backed);
    EXPECT_EQ(top.bar->objectName(), QStringLiteral("aloneTopBar"));
}
