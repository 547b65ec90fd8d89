#include "AppRestartHook.h"

// Weak, so the theme module's own definition of the same slot takes its place
// when both are linked.
__attribute__((weak)) std::function<void()> appRestartHook;
