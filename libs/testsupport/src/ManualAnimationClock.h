#pragma once

#include <QAbstractAnimation>
#include <QAnimationDriver>
#include <QCoreApplication>

// Drives every Qt animation of the process from the test instead of the wall
// clock while it exists: a loaded machine can then neither run an animation
// ahead of what the test checks nor hold it back.
class ManualAnimationClock : public QAnimationDriver
{
public:
    ManualAnimationClock() { install(); }
    ~ManualAnimationClock() override { uninstall(); }
    ManualAnimationClock(const ManualAnimationClock &) = delete;
    ManualAnimationClock &operator=(const ManualAnimationClock &) = delete;

    qint64 elapsed() const override { return m_now; }

    // An animation started since the last step joins the clock through two
    // rounds of posted calls and takes its start time at the next tick, so all
    // of that happens before time moves on.
    void advanceBy(qint64 ms)
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        advance();
        m_now += ms;
        advance();
        QCoreApplication::processEvents();
    }

private:
    qint64 m_now = 0;
};
