#pragma once

namespace velmora::common {

// Has the C library read the machine's time zone once, called first thing in
// a program's main before any thread starts. With TZ unset, glibc checks
// /etc/localtime again (a stat, and a re-read when it changed) on every
// conversion of a local time to seconds, and Qt makes one for each local
// QDateTime it builds from or turns into seconds: every date read from or
// written to the store. Setting TZ to that same file (":/etc/localtime") has it
// read once, so local times are the same and cost no system call. A zone
// change of the machine is then seen at the program's next start. A TZ already
// set is left as it is. Does nothing where the C library is not glibc.
void readLocalZoneOnce();

} // namespace velmora::common
