#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace velmora::pos {

// What starts the sync service's periodic cycle. The program ticks every
// 15 s; tests drive their own ticks.
class SyncTicker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts ticking; called once, by SyncService::start.
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    void tick();
};

// A tick every `interval`, on the event loop.
class IntervalTicker : public SyncTicker
{
    Q_OBJECT
public:
    explicit IntervalTicker(std::chrono::milliseconds interval, QObject *parent = nullptr);
    void start() override;
    void stop() override;

private:
    QTimer m_timer;
};

} // namespace velmora::pos
