/*
 * Turns three path macros set at build time into QStrings for tests.
 */
#include "TestPaths.h"

QString testsDir()
{
    return QStringLiteral(VELMORA_TESTS_DIR);
}

QString testOutputDir()
{
    return QStringLiteral(VELMORA_TEST_OUTPUT_DIR);
}

QString testProgramBinary()
{
    return QStringLiteral(VELMORA_PROGRAM_BINARY);
}
