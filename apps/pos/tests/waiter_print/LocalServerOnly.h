#pragma once

#include <QtGlobal>

// The audit's server post of every print must not leave this machine: for
// this test program the terminal's own server is a loopback port nobody
// listens on (read when the terminal's services are made, after this).
[[maybe_unused]] inline const bool g_waiterPrintLocalServer = [] {
    qputenv("VELMORA_SERVER_URL", "http://127.0.0.1:1");
    return true;
}();
