#pragma once

#include <QString>

// The demo back end's source folder (tools/demo-backend). Defined in its own
// source file so the clone's absolute path is on one compile line only.
QString demoBackendDir();
