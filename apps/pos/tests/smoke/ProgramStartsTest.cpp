#include "ProgramSmoke.h"

TEST(PosProgram, StartsStaysAliveAndExitsCleanlyWhenAsked)
{
    expectStartsAndStopsCleanly(QStringLiteral(VELMORA_POS_BINARY));
}
