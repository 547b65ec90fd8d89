#pragma once

#include <functional>

class QUrl;

namespace velmora::common {

// What must be in place before the process's first encrypted connection (the
// program's own trusted roots beside the system's) is prepared then, not at
// start: reading the system's whole certificate store takes a noticeable part
// of a start whose first screen connects to nothing. A program names its
// preparation once, before any connection is opened; every client that opens
// https or wss connections calls prepareTlsFor(url) first. The preparation
// runs exactly once, on the first such call, whichever thread makes it; a
// call while another thread runs it waits until it is done.
void setTlsPreparation(std::function<void()> preparation);

// Runs the preparation if it has not run yet.
void prepareTls();

// prepareTls() when `url` opens an encrypted connection (https, wss).
void prepareTlsFor(const QUrl &url);

} // namespace velmora::common
