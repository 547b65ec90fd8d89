#pragma once

#include "core/sync/SyncTicker.h"

// A timer that ticks only when the test says so.
class ManualTicker : public SyncTicker
{
public:
    using SyncTicker::SyncTicker;

    bool started = false;
    int starts = 0;
    void start() override
    {
        started = true;
        ++starts;
    }
    void stop() override { started = false; }
    void fire() { emit tick(); }
};
