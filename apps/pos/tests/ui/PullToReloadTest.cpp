#include "uikit/PullToReload.h"

#include "fixtures/PullDrag.h"
#include "RenderFile.h"
#include "TestPaths.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::uikit;

namespace {

QWidget *ringOf(QAbstractScrollArea *area)
{
    return area->findChild<QWidget *>(QStringLiteral("pullToReloadRing"));
}

std::unique_ptr<QListWidget> listOf(int rows)
{
    auto list = std::make_unique<QListWidget>();
    for (int row = 0; row < rows; ++row)
        list->addItem(QStringLiteral("Row %1").arg(row));
    list->resize(420, 360);
    list->show();
    return list;
}

std::unique_ptr<QScrollArea> pageOf(int lines)
{
    auto area = std::make_unique<QScrollArea>();
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    for (int line = 0; line < lines; ++line)
        layout->addWidget(new QLabel(QStringLiteral("Line %1").arg(line)));
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->resize(420, 360);
    area->show();
    return area;
}

} // namespace

// A long list, a list too short to scroll and a plain scrolling page: a pull
// past the threshold reloads once, a short one or a second pull while the
// reload runs does nothing, and once the screen says it finished the next
// pull reloads again.
TEST(PullToReloadTest, APullPastTheThresholdReloadsOnceUntilTheScreenHasFinished)
{
    std::unique_ptr<QAbstractScrollArea> areas[] = {listOf(60), listOf(2), pageOf(40)};
    const int enough = 3 * PullToReload::kThreshold;
    for (auto &area : areas) {
        SCOPED_TRACE(area->metaObject()->className()
                     + std::to_string(area->verticalScrollBar()->maximum()));
        auto *pull = new PullToReload(area.get());
        QSignalSpy reloads(pull, &PullToReload::reloadRequested);

        int pulledWhileHeld = 0;
        ASSERT_TRUE(pullDown(area.get(), 60, [&] { pulledWhileHeld = pull->pulledBy(); }));
        EXPECT_GT(pulledWhileHeld, 0) << "the content follows the pointer past the top";
        EXPECT_LT(pulledWhileHeld, PullToReload::kThreshold);
        EXPECT_EQ(reloads.size(), 0) << "a short pull";
        EXPECT_FALSE(ringOf(area.get())->isVisible());

        ASSERT_TRUE(pullDown(area.get(), enough, [&] {
            pulledWhileHeld = pull->pulledBy();
            EXPECT_TRUE(ringOf(area.get())->isVisible()) << "the ring shows in the gap";
        }));
        EXPECT_GE(pulledWhileHeld, PullToReload::kThreshold);
        EXPECT_EQ(reloads.size(), 1);
        EXPECT_TRUE(pull->isRunning());
        EXPECT_TRUE(ringOf(area.get())->isVisible()) << "the ring turns while it reloads";
        EXPECT_EQ(pull->pulledBy(), 0) << "the content sprang back";

        ASSERT_TRUE(pullDown(area.get(), enough));
        EXPECT_EQ(reloads.size(), 1) << "a pull while the reload runs";

        pull->finished();
        EXPECT_FALSE(pull->isRunning());
        EXPECT_FALSE(ringOf(area.get())->isVisible());
        ASSERT_TRUE(pullDown(area.get(), enough));
        EXPECT_EQ(reloads.size(), 2) << "the next pull after the reload";
        pull->finished();
    }
}

// A drag down a list scrolled far from its top scrolls it back up (and may
// fling it on to the top), which is no pull; a tap on a row still reaches the
// row.
TEST(PullToReloadTest, ScrollingBackUpIsNoPullAndATapStillReachesTheRow)
{
    auto list = listOf(200);
    auto *pull = new PullToReload(list.get());
    QSignalSpy reloads(pull, &PullToReload::reloadRequested);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    const int before = list->verticalScrollBar()->value();
    ASSERT_TRUE(pullDown(list.get(), 3 * PullToReload::kThreshold));
    EXPECT_LT(list->verticalScrollBar()->value(), before);
    EXPECT_EQ(reloads.size(), 0);

    list->verticalScrollBar()->setValue(0);
    QSignalSpy clicked(list.get(), &QListWidget::itemClicked);
    const QRect third = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<QListWidgetItem *>(), list->item(2));
    EXPECT_EQ(reloads.size(), 0);
}

// A render of a list held mid-pull, kept for people to look at: the content
// moved down, the ring in the gap above it.
TEST(PullToReloadTest, AListHeldMidPullShowsTheRingInTheGap)
{
    auto list = listOf(30);
    auto *pull = new PullToReload(list.get());
    QImage held;
    ASSERT_TRUE(pullDown(list.get(), 2 * PullToReload::kThreshold + 40, [&] {
        held = list->grab().toImage();
        EXPECT_GE(pull->pulledBy(), PullToReload::kThreshold);
        QWidget *ring = ringOf(list.get());
        ASSERT_TRUE(ring->isVisible());
        EXPECT_LT(ring->geometry().bottom(), list->viewport()->geometry().top())
                << "the ring sits above the content";
    }));
    QDir().mkpath(testOutputPath(QStringLiteral("kit")));
    EXPECT_TRUE(saveRender(held, testOutputPath(QStringLiteral("kit/pull_to_reload_held.png"))));
    pull->finished();
}
