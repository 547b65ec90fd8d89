#include "platform/async/AsyncGate.h"
#include "platform/async/Detached.h"
#include "platform/async/SerialGate.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <QCoroTask>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace velmora::platform;

using namespace std::chrono_literals;

namespace {

void pump()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QCoro::Task<> recordAfter(AsyncGate &gate, QStringList &order, QString name)
{
    co_await gate.wait();
    order << name;
}

// A bare coroutine whose frame the test owns: it can be destroyed while it is
// still suspended at a gate, which a QCoro task never is.
struct Probe
{
    struct promise_type
    {
        Probe get_return_object()
        {
            return Probe{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { std::terminate(); }
    };
    explicit Probe(std::coroutine_handle<promise_type> h)
        : handle(h)
    {
    }
    Probe(Probe &&other) noexcept
        : handle(std::exchange(other.handle, {}))
    {
    }
    Probe(const Probe &) = delete;
    ~Probe()
    {
        if (handle)
            handle.destroy();
    }
    std::coroutine_handle<promise_type> handle;
};

Probe passAt(AsyncGate &gate, bool &passed)
{
    co_await gate.wait();
    passed = true;
}

} // namespace

TEST(AsyncGateTest, OpeningResumesTheWaitersInTheirOrderFromTheEventLoop)
{
    AsyncGate gate;
    QStringList order;
    std::vector<QCoro::Task<>> waiters;
    for (const char *name : {"first", "second", "third"})
        waiters.push_back(recordAfter(gate, order, QString::fromLatin1(name)));
    pump();
    EXPECT_TRUE(order.isEmpty());
    EXPECT_FALSE(gate.isOpen());

    gate.open();
    EXPECT_TRUE(order.isEmpty()); // never inside open() itself
    pump();
    EXPECT_EQ(order, (QStringList{"first", "second", "third"}));

    // Open stays open: a later wait passes at once, a second open changes nothing.
    waiters.push_back(recordAfter(gate, order, QStringLiteral("late")));
    EXPECT_EQ(order.last(), QStringLiteral("late"));
    gate.open();
    pump();
    EXPECT_EQ(order.size(), 4);
    for (const QCoro::Task<> &waiter : waiters)
        EXPECT_TRUE(waiter.isReady());
}

TEST(AsyncGateTest, OpeningWithNobodyWaitingLetsEveryLaterWaitPass)
{
    AsyncGate gate;
    gate.open();
    EXPECT_TRUE(gate.isOpen());
    bool passed = false;
    Probe probe = passAt(gate, passed);
    EXPECT_TRUE(passed);
    EXPECT_TRUE(probe.handle.done());
}

TEST(AsyncGateTest, AGateThatEndsWithWaitersLeavesThemAloneAndOpenedOnesStillGoOn)
{
    // Ended while closed: its waiters are never resumed, and their frames can
    // still be destroyed by their owner afterwards.
    bool passed = false;
    {
        auto gate = std::make_unique<AsyncGate>();
        Probe probe = passAt(*gate, passed);
        Probe second = passAt(*gate, passed);
        gate.reset();
        pump();
        EXPECT_FALSE(passed);
        EXPECT_FALSE(probe.handle.done());
    }

    // Opened, then ended before the event loop came round: the waiters go on,
    // and nothing touches the gate that is gone.
    auto gate = std::make_unique<AsyncGate>();
    QStringList order;
    auto a = recordAfter(*gate, order, QStringLiteral("a"));
    auto b = recordAfter(*gate, order, QStringLiteral("b"));
    gate->open();
    gate.reset();
    pump();
    EXPECT_EQ(order, (QStringList{"a", "b"}));
}

namespace {
// Takes a turn, records when it starts and ends, and gives the turn up after
// the event loop came round once (so that the others could barge in).
QCoro::Task<> section(SerialGate &gate, QStringList &log, QString name)
{
    auto turn = co_await gate.enter();
    log << name + QStringLiteral(" in");
    co_await QCoro::sleepFor(5ms);
    log << name + QStringLiteral(" out");
}

QCoro::Task<> failingSection(SerialGate &gate)
{
    auto turn = co_await gate.enter();
    co_await QCoro::sleepFor(1ms);
    throw std::runtime_error("failed inside");
}
} // namespace

TEST(SerialGateTest, SectionsRunOneAtATimeInTheOrderTheyArrivedAndAFailureFreesTheGate)
{
    SerialGate gate;
    EXPECT_FALSE(gate.isBusy());
    QStringList log;
    auto failing = failingSection(gate);
    auto a = section(gate, log, QStringLiteral("a"));
    auto b = section(gate, log, QStringLiteral("b"));
    {
        // A place taken and never used passes its turn on in line.
        const SerialGate::Awaiter abandoned = gate.enter();
    }
    auto c = section(gate, log, QStringLiteral("c"));
    EXPECT_TRUE(gate.isBusy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 6; }, 2000));
    EXPECT_EQ(log, (QStringList{"a in", "a out", "b in", "b out", "c in", "c out"}));
    EXPECT_TRUE(failing.isReady());
    EXPECT_FALSE(gate.isBusy());
}

namespace {
QCoro::Task<int> afterGate(AsyncGate &gate, bool fail, bool &ended)
{
    co_await gate.wait();
    ended = true;
    if (fail)
        throw std::runtime_error("boom");
    co_return 7;
}

QStringList g_warnings;
void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}
} // namespace

TEST(StartDetachedTest, TheTaskRunsToItsEndAndAFailureIsLoggedNotThrown)
{
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    AsyncGate gate;
    bool succeeded = false;
    bool failed = false;
    startDetached(afterGate(gate, false, succeeded), "quiet work");
    startDetached(afterGate(gate, true, failed), "probe work");
    gate.open();
    pump();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(failed);
    ASSERT_EQ(g_warnings.size(), 1) << g_warnings.join(u'\n').toStdString();
    EXPECT_TRUE(g_warnings.first().contains(QStringLiteral("probe work")));
    EXPECT_TRUE(g_warnings.first().contains(QStringLiteral("boom")));
}
