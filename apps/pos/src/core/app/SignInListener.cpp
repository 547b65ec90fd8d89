/*
 * Compares the previous and the next session state and acts only when signedIn flips, so a change
 * that leaves it as it was starts and stops nothing.
 */
#include "SignInListener.h"

#include "core/async/Detached.h"
#include "core/cart/CartNotifier.h"
#include "core/placeholders/NeighbourServices.h"

void connectSignedInChannels()
{
    startDetached(Neighbours::socket().connect(), "socket connect");
    Neighbours::printJobs().start([] { return Neighbours::notificationHolder(); });
}

void SignInListener::onChange(const std::optional<RouterSession> &previous,
                              const RouterSession &next)
{
    // No previous state reads as signed out, so a first state that is already signed in takes the
    // start branch.
    const bool wasSignedIn = previous && previous->signedIn;
    if (next.signedIn && !wasSignedIn) {
        connectSignedInChannels();
        startDetached(Neighbours::sync().syncNow(), "sync");
        startDetached(Neighbours::lowStock().refreshFromServer(), "low-stock refresh");
    } else if (!next.signedIn && wasSignedIn) {
        Neighbours::socket().disconnect();
        Neighbours::printJobs().stop();
        // The cart was the one who left: the next staff member starts empty.
        CartNotifier::instance().clear();
    }
}
