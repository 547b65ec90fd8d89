/*
 * Runs the built program through the shared start-and-stop check.
 */
#include "ProgramSmoke.h"
#include "TestPaths.h"

TEST(PosProgram, StartsStaysAliveAndExitsCleanlyThreeTimesOnOneHome)
{
    expectStartsAndStopsCleanly(testProgramBinary());
}
