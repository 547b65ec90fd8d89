#include "common/LocalZoneReadOnce.h"

#include <cstdlib>
#include <ctime>

namespace velmora::common {

void readLocalZoneOnce()
{
#if defined(__GLIBC__)
    if (std::getenv("TZ") != nullptr)
        return;
    // The file glibc reads when TZ is unset; the leading colon names a file.
    ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
#endif
}

} // namespace velmora::common
