#include "ProgramSmoke.h"

TEST(KdsProgram, StartsStaysAliveAndExitsCleanlyWhenAsked)
{
    expectStartsAndStopsCleanly(QStringLiteral(VELMORA_KDS_BINARY));
}
