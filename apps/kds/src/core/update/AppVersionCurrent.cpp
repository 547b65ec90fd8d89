/*
 * Gives the program's version as the string literal compiled in through VELMORA_KDS_VERSION.
 */
#include "AppVersion.h"

QString AppVersion::current()
{
    return QStringLiteral(VELMORA_KDS_VERSION);
}
