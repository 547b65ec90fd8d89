/*
 * Fixes the answer when this source is compiled, by VELMORA_SANITIZED_BUILD.
 */
#include "BuildFlavour.h"

bool sanitizedBuild()
{
#ifdef VELMORA_SANITIZED_BUILD
    return true;
#else
    return false;
#endif
}
