#include "ScreenFixture.h"

#include "ui/board/CardParts.h"
#include "ui/board/CardRules.h"
#include "ui/board/GroundLabel.h"

using namespace std::chrono_literals;

TEST(BoardTickerBeat, EachBeatIsScheduledForTheClocksNextWholeSecond)
{
    const std::pair<int, qint64> cases[] = {{0, 1000}, {1, 999}, {350, 650}, {999, 1}};
    for (const auto &[ms, delay] : cases) {
        SCOPED_TRACE(ms);
        const QDateTime at(QDate(2026, 3, 4), QTime(12, 0, 0, ms), Qt::UTC);
        EXPECT_EQ(velmora::kds::BoardTicker::untilNextSecond(at).count(), delay);
    }
    // Before 1970 the remainder is negative; the delay is still to the next second.
    EXPECT_EQ(velmora::kds::BoardTicker::untilNextSecond(
                      QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 250), Qt::UTC))
                      .count(),
              750);
}

// Three days of beats on the fixture's clock, each beat moving the clock by
// the delay the ticker asked for: the clock and every time on every card
// match the clock at every beat, and an hour's jump shows at the next beat.
// Each day is a case of its own, so the three run side by side (under the
// sanitizers a day takes about 45 s); every day's board holds the same orders,
// opened before the first day began, so the later days show the longer times.
class ClockBeatsTest : public ScreenTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ClockBeatsTest, ADayOfBeatsKeepsEveryTimeOnTheClock)
{
    const int day = GetParam();
    const QDateTime firstDay(QDate(2026, 3, 4), QTime(11, 58, 30, 350), Qt::LocalTime);
    now = firstDay;
    serverHas(order("a", "OPEN", 1));
    serverHas(order("b", "PREPARING", 8));
    serverHas(order("c", "READY", 14));
    now = firstDay.addDays(day);
    makeScreen();
    signIn();
    const QList<velmora::kds::OrderCard *> cards = screen->grid()->cards();
    ASSERT_EQ(cards.size(), 3);
    velmora::kds::BoardTicker &ticker = screen->ticker();
    ASSERT_TRUE(ticker.running());
    const QDateTime start = now;
    // On the second day the machine's clock is set an hour on between two
    // beats, an hour into the day.
    const bool jumps = day == 1;
    bool jumped = false;
    int beats = 0;
    while (now < start.addDays(1)) {
        now = now.addMSecs(ticker.scheduled().count());
        if (jumps && !jumped && now >= start.addSecs(3600)) {
            now = now.addSecs(3600);
            jumped = true;
        }
        tick();
        ++beats;
        ASSERT_EQ(now.time().msec(), 0) << "beat " << beats;
        const QString clock = velmora::kds::clockText(now);
        ASSERT_EQ(bar().clock()->text(), clock) << now.toString(Qt::ISODateWithMs).toStdString();
        for (velmora::kds::OrderCard *card : cards) {
            const QString elapsed = velmora::kds::elapsedText(card->order().elapsed(now));
            ASSERT_EQ(card->stageBanner()->timer()->text(), elapsed);
            ASSERT_EQ(card->footer()->elapsedChip()->text(), elapsed);
        }
        for (velmora::kds::OrderCard *card : cards)
            ASSERT_EQ(card->pulsing(), card->urgency() == velmora::kds::UrgencyLevel::critical);
    }
    EXPECT_EQ(jumped, jumps);
    EXPECT_GE(beats, 24 * 3600 - (jumps ? 3600 : 0) - 2);
    EXPECT_TRUE(screen->grid()->cardFor("a")->pulsing());
    EXPECT_FALSE(screen->grid()->cardFor("c")->pulsing()) << "a ready order is never critical";
}

std::string clockBeatsDayName(const ::testing::TestParamInfo<int> &info)
{
    static const char *const names[] = {"FirstDay", "SecondDayWithAnHoursJump", "ThirdDay"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Apart, ClockBeatsTest, ::testing::Values(0, 1, 2), clockBeatsDayName);
