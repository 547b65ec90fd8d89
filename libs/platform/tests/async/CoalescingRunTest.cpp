#include "platform/async/AsyncGate.h"
#include "EventWait.h"
#include "platform/async/CoalescingRun.h"

#include "TaskWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace velmora::platform;

// Runs that never overlap, and a caller never served by a run that began
// before it asked.
namespace {

template<typename Predicate>
bool settle(Predicate done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        processOrAwaitEvents(10);
    return done();
}

// Work that counts its rounds and waits at a fresh gate in each, until the
// test lets it end; it fails while `fail` is set.
struct HeldWork
{
    int started = 0;
    int running = 0;
    int mostAtOnce = 0;
    bool fail = false;
    std::shared_ptr<AsyncGate> gate = std::make_shared<AsyncGate>();

    QCoro::Task<> round()
    {
        const int number = ++started;
        ++running;
        mostAtOnce = std::max(mostAtOnce, running);
        const std::shared_ptr<AsyncGate> mine = gate;
        co_await mine->wait();
        --running;
        if (fail)
            throw std::runtime_error("round " + std::to_string(number) + " failed");
    }
    void release() { std::exchange(gate, std::make_shared<AsyncGate>())->open(); }
};

struct Caller
{
    bool done = false;
    QString failure;
};

QCoro::Task<> call(CoalescingRun &run, Caller &caller)
{
    try {
        co_await run.run();
    } catch (const std::exception &error) {
        caller.failure = QString::fromUtf8(error.what());
    }
    caller.done = true;
}

TEST(CoalescingRun, CallersDuringARunShareOneMoreRun)
{
    HeldWork work;
    CoalescingRun run([&work] { return work.round(); });
    Caller first, second, third;
    QCoro::Task<> a = call(run, first);
    ASSERT_EQ(work.started, 1);
    EXPECT_TRUE(run.isRunning());
    QCoro::Task<> b = call(run, second);
    QCoro::Task<> c = call(run, third);
    EXPECT_EQ(work.started, 1); // the others wait for the running round

    work.release();
    ASSERT_TRUE(settle([&] { return first.done && work.started == 2; }));
    EXPECT_FALSE(second.done); // served by the round after theirs began, not before
    EXPECT_FALSE(third.done);

    Caller late;
    QCoro::Task<> d = call(run, late); // asked during round 2: gets round 3
    work.release();
    ASSERT_TRUE(settle([&] { return second.done && third.done && work.started == 3; }));
    EXPECT_FALSE(late.done);
    work.release();
    ASSERT_TRUE(settle([&] { return late.done && !run.isRunning(); }));

    EXPECT_EQ(work.started, 3);
    EXPECT_EQ(work.mostAtOnce, 1);
    for (const Caller *caller : {&first, &second, &third, &late})
        EXPECT_TRUE(caller->failure.isEmpty());
}

TEST(CoalescingRun, EachCallerGetsTheFailureOfItsOwnRound)
{
    HeldWork work;
    CoalescingRun run([&work] { return work.round(); });
    Caller first, second, third;
    work.fail = true;
    QCoro::Task<> a = call(run, first);
    QCoro::Task<> b = call(run, second);
    QCoro::Task<> c = call(run, third);
    work.release();
    ASSERT_TRUE(settle([&] { return first.done && work.started == 2; }));
    work.fail = false;
    work.release();
    ASSERT_TRUE(settle([&] { return second.done && third.done && !run.isRunning(); }));

    EXPECT_EQ(first.failure, QStringLiteral("round 1 failed"));
    EXPECT_TRUE(second.failure.isEmpty());
    EXPECT_TRUE(third.failure.isEmpty());

    // Idle again: the next call starts at once and a failure reaches it.
    work.fail = true;
    Caller again;
    QCoro::Task<> d = call(run, again);
    EXPECT_EQ(work.started, 3);
    work.release();
    ASSERT_TRUE(settle([&] { return again.done; }));
    EXPECT_EQ(again.failure, QStringLiteral("round 3 failed"));
}

} // namespace
