#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

// Starts a built program offscreen in a throw-away home, lets it run for
// `aliveMs`, checks it is still running, asks it to stop (SIGTERM) and checks
// that it leaves with exit code 0.
void expectStartsAndStopsCleanly(const QString &binary, int aliveMs = 3000,
                                 const QProcessEnvironment &extraEnv = {});
