#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QThread>

// What a child run said before it was killed; `started` is false when it
// never said it was writing (the caller fails with `output`).
struct KilledChildRun
{
    bool started = false;
    QByteArray output;
};

// Runs this test program again for the tests of `filter` with `environment`
// added, waits until the child prints "writing", lets it go on for a random
// time in [minMs, maxMs) and kills it.
inline KilledChildRun runChildUntilKilled(const QString &filter,
                                          const QList<QPair<QString, QString>> &environment,
                                          int minMs, int maxMs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : environment)
        env.insert(name, value);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + filter});
    KilledChildRun run;
    while (!run.output.contains("writing") && child.waitForReadyRead(20000))
        run.output += child.readAll();
    run.started = run.output.contains("writing");
    if (run.started)
        QThread::msleep(QRandomGenerator::global()->bounded(minMs, maxMs));
    child.kill();
    child.waitForFinished(10000);
    return run;
}
