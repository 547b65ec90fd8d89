/*
 * Drives UpdateNotifier with checkers that need no network and watches its state and its changed
 * signal. The first test lets the notifier's own schedule make the calls; the others use a
 * schedule too long to fire and await check() themselves. A result that arrives replaces the
 * state, an empty or failed check leaves it as it was, and dismiss() clears it.
 */
#include "platform/update/UpdateNotifier.h"
#include "core/update/TerminalVersion.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

using namespace std::chrono_literals;

namespace {

UpdateInfo infoOf(const char *latest)
{
    UpdateInfo info;
    info.latest = QString::fromUtf8(latest);
    info.current = terminalVersion();
    return info;
}

// A checker that answers from a queue of results and counts its calls.
struct ScriptedChecker
{
    // Held by shared pointer so that the checker given to the notifier and the test work on the
    // same queue and counter.
    std::shared_ptr<QList<std::optional<UpdateInfo>>> answers =
            std::make_shared<QList<std::optional<UpdateInfo>>>();
    std::shared_ptr<int> calls = std::make_shared<int>(0);

    UpdateNotifier::Checker checker() const
    {
        auto answers = this->answers;
        auto calls = this->calls;
        // A coroutine lambda's captures live in the closure, not in the coroutine, so the notifier
        // must keep the checker while a task is running.
        return [answers, calls]() -> QCoro::Task<std::optional<UpdateInfo>> {
            ++*calls;
            // Each call uses up one result; an empty queue answers like a check that found
            // nothing.
            co_return answers->isEmpty() ? std::nullopt : answers->takeFirst();
        };
    }
};

// Both delays are far longer than a test run, so only explicit check() calls reach the checker.
UpdateNotifier::Schedule never()
{
    return {24h, 24h};
}

} // namespace

TEST(UpdateNotifier, FirstCheckAfterDelayThenAtEveryInterval)
{
    ScriptedChecker script;
    *script.answers = {infoOf("2.9.0"), std::nullopt, infoOf("3.0.0")};
    UpdateNotifier notifier(script.checker(), UpdateNotifier::Schedule{50ms, 200ms});
    QSignalSpy changes(&notifier, &UpdateNotifier::changed);

    EXPECT_FALSE(notifier.state().has_value());
    EXPECT_EQ(*script.calls, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *script.calls >= 1; }, 1000));
    ASSERT_TRUE(notifier.state().has_value());
    EXPECT_EQ(notifier.state()->latest, QStringLiteral("2.9.0"));

    // The interval's first tick fails: the known update stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *script.calls >= 2; }, 1000));
    EXPECT_EQ(notifier.state()->latest, QStringLiteral("2.9.0"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return *script.calls >= 3; }, 1000));
    EXPECT_EQ(notifier.state()->latest, QStringLiteral("3.0.0"));
    // Three checks but two signals, because the empty result in the middle changed nothing.
    EXPECT_EQ(changes.count(), 2);

    notifier.dispose();
    const int calls = *script.calls;
    // Longer than two intervals of 200 ms, so a timer still running after dispose() would show up
    // as another call.
    QTest::qWait(450);
    EXPECT_EQ(*script.calls, calls);
}

TEST(UpdateNotifier, ResultNotNewerStillBecomesStateAndDismissClearsIt)
{
    ScriptedChecker script;
    *script.answers = {infoOf("2.8.0"), infoOf("2.9.0")};
    UpdateNotifier notifier(script.checker(), never());
    QSignalSpy changes(&notifier, &UpdateNotifier::changed);

    QCoro::waitFor(notifier.check());
    ASSERT_TRUE(notifier.state().has_value());
    EXPECT_FALSE(notifier.state()->isUpdateAvailable());

    QCoro::waitFor(notifier.check());
    EXPECT_TRUE(notifier.state()->isUpdateAvailable());

    notifier.dismiss();
    EXPECT_FALSE(notifier.state().has_value());
    // One signal each for 2.8.0, 2.9.0 and the dismissal.
    EXPECT_EQ(changes.count(), 3);

    QCoro::waitFor(notifier.check()); // the next check finds nothing: stays dismissed
    EXPECT_FALSE(notifier.state().has_value());
}

TEST(UpdateNotifier, FailingCheckerLeavesStateAlone)
{
    int calls = 0;
    UpdateNotifier notifier(
            [&calls]() -> QCoro::Task<std::optional<UpdateInfo>> {
                // The first call succeeds and sets the state; later ones throw inside the
                // coroutine, so the exception surfaces where the notifier awaits the task and has
                // to come back as false.
                if (++calls > 1)
                    throw std::runtime_error("network");
                co_return infoOf("2.9.0");
            },
            never());
    EXPECT_TRUE(QCoro::waitFor(notifier.check()));
    EXPECT_FALSE(QCoro::waitFor(notifier.check())) << "the failed check says so";
    ASSERT_TRUE(notifier.state().has_value());
    EXPECT_EQ(notifier.state()->latest, QStringLiteral("2.9.0"));
}
