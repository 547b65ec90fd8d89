#include "TestPaths.h"

// The library's tests read their files below their own folder and keep what
// they draw in the build's test-output folder; they start no program, so
// testProgramBinary() has no definition here.
QString testsDir()
{
    return QStringLiteral(VELMORA_TESTS_DIR);
}

QString testOutputDir()
{
    return QStringLiteral(VELMORA_TEST_OUTPUT_DIR);
}
