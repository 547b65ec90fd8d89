#pragma once

#include <QString>

// Where a test program finds its files. The absolute folders of the clone are
// defined in one small source file per test program (TestPaths.cpp beside the
// app's tests) instead of on every compile line, so that the compiler cache can
// reuse every other object of a test program in another clone of the project.

// The app's tests/ source folder (golden files, fixtures).
QString testsDir();
// The build folder's test-output/ (renders kept for people to look at).
QString testOutputDir();
// The program the app's smoke tests start.
QString testProgramBinary();

inline QString testsPath(const QString &relative)
{
    return testsDir() + QLatin1Char('/') + relative;
}

inline QString testOutputPath(const QString &relative)
{
    return testOutputDir() + QLatin1Char('/') + relative;
}
