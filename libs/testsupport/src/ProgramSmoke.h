#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

struct ProgramSmokeOptions
{
    int aliveMs = 3000;
    // Starts on one home, one after the other: the first start makes the
    // device's first writes, the later ones start on what it left.
    int runs = 3;
    QProcessEnvironment extraEnv = {};
    // Run once before the first start, in the same home and keyring (it stores
    // what the starts find there, a sign-in); it must end with code 0.
    QStringList prepare = {};
    // Each start must print this line (in its output) before it is stopped.
    QByteArray awaitLine = {};
};

// Starts a built program offscreen in a throw-away home inside a private D-Bus
// session with its own unlocked gnome-keyring (the real secure store, as on a
// terminal), lets it run for `aliveMs`, checks it is still running, stops it
// with SIGTERM and checks that it leaves with exit code 0 and wrote no crash
// log (a program stuck on its fatal page counts as a failure). Repeated
// `runs` times on the same home and keyring. With `prepare`, that command runs
// first on the home; with `awaitLine`, each start must have printed it before
// `aliveMs` begin.
void expectStartsAndStopsCleanly(const QString &binary, const ProgramSmokeOptions &options = {});
