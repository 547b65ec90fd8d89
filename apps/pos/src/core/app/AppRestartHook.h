#pragma once

#include <functional>

// The restart operation of the root application's restart scope: rebuilds
// every screen below the scope while the router and the state holders keep
// their state. Empty until the scope exists; the theme calls it after a
// variant change.
extern std::function<void()> appRestartHook;
