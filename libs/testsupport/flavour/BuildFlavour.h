#pragma once

// Which build the test program belongs to, asked at run time. Test code is
// compiled identically in the normal and the sanitizer build (so the second
// build takes every test object from the compiler cache): it cannot tell the
// two apart at compile time. This answer comes from a library compiled like
// the program's own code, with the sanitizer build's definition.

// True in the AddressSanitizer/UndefinedBehaviorSanitizer build, where the
// program's code runs several times slower.
bool sanitizedBuild();
