/*
 * Returns the folder named at compile time by VELMORA_DEMO_BACKEND_DIR.
 */
#include "DemoBackendDir.h"

QString demoBackendDir()
{
    return QStringLiteral(VELMORA_DEMO_BACKEND_DIR);
}
