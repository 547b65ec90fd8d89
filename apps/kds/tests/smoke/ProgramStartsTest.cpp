#include "ProgramSmoke.h"
#include "TestPaths.h"

TEST(KdsProgram, StartsStaysAliveAndExitsCleanlyThreeTimesOnOneHome)
{
    expectStartsAndStopsCleanly(testProgramBinary());
}
