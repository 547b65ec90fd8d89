#include "ManualAnimationClock.h"
#include "uikit/AnimatedAmount.h"
#include "uikit/PressScale.h"
#include "uikit/SlideFadeIn.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Waits for an animation to reach its end instead of a fixed time that only
// suffices on an idle machine; the limit still fails one that never ends there.
constexpr int kAnimationEndLimitMs = 2000;

bool settlesAt(const PressScale &press, qreal scale)
{
    return QTest::qWaitFor([&] { return qAbs(press.currentScale() - scale) < 1e-6; },
                           kAnimationEndLimitMs);
}

} // namespace

TEST(AnimatedAmountTest, FormatsWithFixedDecimalsRoundingHalfAwayFromZero)
{
    // 1.005 lies a hair below the half as a double: amounts still round it up.
    const std::tuple<double, int, const char *> cases[] = {
            {10, 2, "10.00"},     {25.5, 2, "25.50"},   {0.125, 2, "0.13"},
            {-0.125, 2, "-0.13"}, {-0.001, 2, "0.00"},  {1234567.891, 2, "1234567.89"},
            {2.5, 0, "3"},        {-2.5, 0, "-3"},      {0.0, 2, "0.00"},
            {1.005, 2, "1.01"},   {-1.005, 2, "-1.01"},
    };
    for (const auto &[value, decimals, expected] : cases)
        EXPECT_EQ(AnimatedAmount::format(value, decimals), QString::fromUtf8(expected))
                << value << " with " << decimals;
}

TEST(AnimatedAmountTest, ShowsTheFirstValueAtOnceThenRunsOnFromWhereItStands)
{
    ManualAnimationClock clock;
    AnimatedAmount amount(10, QStringLiteral(" ₼"), AppTextStyle{}, 2);
    amount.setValue(12); // before the first display: at once
    EXPECT_EQ(amount.text(), QStringLiteral("12.00 ₼"));
    amount.setValue(10);
    amount.show();
    EXPECT_EQ(amount.text(), QStringLiteral("10.00 ₼"));

    amount.setValue(25.5);
    clock.advanceBy(100);
    const double midway = amount.shownValue();
    EXPECT_GT(midway, 10.0);
    EXPECT_LT(midway, 25.5);

    amount.setValue(30);
    EXPECT_NEAR(amount.shownValue(), midway, 1.0); // no jump
    clock.advanceBy(250);
    // A fresh 300 ms run: not there yet, although the first run would have ended.
    EXPECT_GT(amount.shownValue(), midway);
    EXPECT_LT(amount.shownValue(), 29.99);
    clock.advanceBy(100);
    EXPECT_EQ(amount.text(), QStringLiteral("30.00 ₼"));
}

TEST(PressScaleTest, ShrinksWhilePressedAndReleasesWherever)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *card = new QPushButton(QStringLiteral("Plov"));
    auto *press = new PressScale(card, 0.97);
    auto *elsewhere = new QLabel(QStringLiteral("başqa yer"));
    layout->addWidget(press);
    layout->addWidget(elsewhere);
    window.show();
    QSignalSpy clicked(card, &QPushButton::clicked);

    QTest::mousePress(card, Qt::LeftButton);
    EXPECT_TRUE(press->isPressed());
    EXPECT_TRUE(settlesAt(*press, 0.97)) << press->currentScale();
    QTest::mouseRelease(card, Qt::LeftButton);
    EXPECT_TRUE(settlesAt(*press, 1.0)) << press->currentScale();
    EXPECT_EQ(clicked.count(), 1); // the card's own click still works

    // Pressed on the card, let go somewhere else.
    QTest::mousePress(card, Qt::LeftButton);
    QTest::mouseRelease(elsewhere, Qt::LeftButton);
    EXPECT_FALSE(press->isPressed());
    EXPECT_TRUE(settlesAt(*press, 1.0)) << press->currentScale();
}

TEST(PressScaleTest, DisabledNeverScales)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *card = new QPushButton(QStringLiteral("Dolma"));
    auto *press = new PressScale(card, 0.97, /*enabled=*/false);
    layout->addWidget(press);
    window.show();

    QTest::mousePress(card, Qt::LeftButton);
    QTest::qWait(150);
    EXPECT_FALSE(press->isPressed());
    EXPECT_EQ(press->currentScale(), 1.0);
    EXPECT_EQ(card->graphicsEffect(), nullptr);
    QTest::mouseRelease(card, Qt::LeftButton);
}

TEST(SlideFadeInTest, PlaysOnceOnFirstDisplay)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *row = new SlideFadeIn(new QLabel(QStringLiteral("Ayran ×1")));
    layout->addWidget(row);
    EXPECT_EQ(row->progress(), 0.0);

    window.show();
    QTest::qWait(100);
    EXPECT_GT(row->progress(), 0.0);
    EXPECT_LT(row->progress(), 1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return row->progress() == 1.0; }, kAnimationEndLimitMs))
            << row->progress();

    row->hide();
    row->show(); // shown again: the entrance is not replayed
    QTest::qWait(20);
    EXPECT_EQ(row->progress(), 1.0);
    EXPECT_EQ(row->child()->graphicsEffect(), nullptr);
}
