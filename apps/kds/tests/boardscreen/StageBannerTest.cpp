// The stage strip on a real card: however long the timer runs and however
// narrow the card, the strip stays one line with the timer whole at the right.
#include "CardFixture.h"
#include "TestPaths.h"

#include "ui/board/CardParts.h"
#include "ui/board/GroundLabel.h"
#include "ui/board/OrderCard.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace velmora::kds;
using namespace cardfixture;

TEST(StageBannerWidget, ALongTimerOnANarrowCardStaysOnOneLineAndTheStageGivesWay)
{
    struct Case
    {
        const char *name;
        qint64 secondsAgo;
        int width;
    };
    const Case cases[] = {
            {"late for two hours", 125 * 60 + 7, 240},
            {"late for a day", 1440 * 60 + 59, 240},
            {"late, wide card", 125 * 60 + 7, 340},
            {"a fresh order", 20, 240},
    };
    const QString out = testOutputPath(QStringLiteral("kds_board"));
    QDir().mkpath(out);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OrderCard card(order(QStringLiteral("p1"), QStringLiteral("PREPARING"), c.secondsAgo), kNow,
                       1.0);
        card.resize(c.width, 520);
        card.show();
        QApplication::processEvents();
        StageBanner *banner = card.stageBanner();
        const QRect title = banner->title()->geometry();
        const QRect timer = banner->timer()->geometry();
        // Side by side on one line, the timer as wide as its whole text.
        EXPECT_LT(timer.top(), title.bottom());
        EXPECT_LT(title.top(), timer.bottom());
        EXPECT_LE(title.right(), timer.left());
        EXPECT_GE(timer.width(), banner->timer()->sizeHint().width());
        EXPECT_LE(timer.right(), banner->width());
        EXPECT_LE(
                banner->height(),
                std::max(banner->title()->sizeHint().height(), banner->timer()->sizeHint().height())
                        + 12);
        if (c.secondsAgo > 3600 && c.width == 240)
            EXPECT_TRUE(card.grab().save(
                    out + QStringLiteral("/stage-long-timer-%1.png").arg(c.secondsAgo)));
    }
}
