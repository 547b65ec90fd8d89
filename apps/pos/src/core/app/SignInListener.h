#pragma once

#include "core/router/RouterSession.h"

#include <optional>

// Starts the services that need a signed-in session when a staff member signs
// in (socket, print-job poll, one sync, low-stock refresh; none awaited) and
// stops socket and poll when the last one signs out. The sync service keeps
// running while signed out. A sign-out, however it came, empties the cart:
// no staff member finds another's lines (the sign-out screens ask first).
class SignInListener
{
public:
    static void onChange(const std::optional<RouterSession> &previous, const RouterSession &next);
};

// Runs the two calls made once a session is signed in from the splash or the
// listener: socket connect and print-job poll start.
void connectSignedInChannels();
