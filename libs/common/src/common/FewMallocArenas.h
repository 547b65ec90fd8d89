#pragma once

namespace velmora::common {

// Caps the C library's heaps at a few, called first thing in a program's main
// before any thread starts. By default every thread that allocates may get a
// heap of its own (up to eight per core), and what a pool thread frees after a
// large read (an answer of hundreds of orders parsed off the event loop) stays
// in its heap, held for good: the programs' memory grew by tens of MB of such
// idle heaps. Their threads allocate little and seldom at once, so sharing a
// few heaps costs nothing measurable. Does nothing where the C library is
// not glibc.
void useFewMallocArenas();

} // namespace velmora::common
