#pragma once

class QCoreApplication;

namespace velmora::common {

// Turns SIGTERM and SIGINT into QCoreApplication::quit(), so a program asked to
// stop (by a service manager, a terminal or a test) leaves its event loop and
// runs its normal shutdown instead of dying mid-write.
void quitOnTerminationSignal(QCoreApplication &app);

} // namespace velmora::common
