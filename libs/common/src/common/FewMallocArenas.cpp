/*
 * Limits glibc to two malloc arenas for the whole process.
 */
#include "common/FewMallocArenas.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora::common {

void useFewMallocArenas()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace velmora::common
