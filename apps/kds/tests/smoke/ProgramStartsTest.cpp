#include "ProgramSmoke.h"

TEST(KdsProgram, StartsStaysAliveAndExitsCleanlyThreeTimesOnOneHome)
{
    expectStartsAndStopsCleanly(QStringLiteral(VELMORA_KDS_BINARY));
}
