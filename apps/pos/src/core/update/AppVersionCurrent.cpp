/*
 * Returns the version set by the build; VELMORA_POS_VERSION must expand to a string literal.
 */
#include "AppVersion.h"

QString AppVersion::current()
{
    return QStringLiteral(VELMORA_POS_VERSION);
}
