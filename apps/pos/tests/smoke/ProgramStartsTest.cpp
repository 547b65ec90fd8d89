#include "ProgramSmoke.h"

TEST(PosProgram, StartsStaysAliveAndExitsCleanlyThreeTimesOnOneHome)
{
    expectStartsAndStopsCleanly(QStringLiteral(VELMORA_POS_BINARY));
}
