/*
 * Walks one HeldValue through a series of set calls and counts its changed signals: an equal value
 * stays silent, a different one signals once. Each step depends on the value the step before left
 * behind.
 */
#include "platform/async/Observable.h"

#include <QSignalSpy>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

using namespace velmora::platform;

TEST(HeldValueTest, NotifiesOnlyWhenTheValueReallyChanges)
{
    HeldValue<std::optional<QString>> selected;
    QSignalSpy changed(&selected, &Observable::changed);
    struct Step
    {
        std::optional<QString> value;
        // The running total since the start, not the signals of this step alone.
        int signalsSoFar;
    };
    const Step steps[] = {
            {std::nullopt, 0}, // the value it started with
            {QStringLiteral("a"), 1}, {QStringLiteral("a"), 1}, {QStringLiteral(""), 2},
            {std::nullopt, 3},        {std::nullopt, 3},
    };
    for (const Step &step : steps) {
        selected.set(step.value);
        EXPECT_EQ(selected.state(), step.value);
        EXPECT_EQ(changed.count(), step.signalsSoFar);
    }
}
