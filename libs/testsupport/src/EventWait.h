#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

// Handles the events that are waiting and, when there are none, sleeps until
// one arrives or `ms` pass, for loops that wait on a condition. The toolkit's
// processEvents(flags, ms) never sleeps: with nothing to do it returns at once,
// so a loop around it spins a core for the whole wait, taking it from the
// threads and processes the test is waiting for (on a loaded machine the wait
// then lasts longer still). Like that call it delivers no deferred deletions.
inline void processOrAwaitEvents(int ms)
{
    // Wakes the sleep below when no other event comes.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
