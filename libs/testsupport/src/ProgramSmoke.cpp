#include "ProgramSmoke.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

void expectStartsAndStopsCleanly(const QString &binary, int aliveMs,
                                 const QProcessEnvironment &extraEnv)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    for (const QString &key : extraEnv.keys())
        env.insert(key, extraEnv.value(key));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(binary, {});
    ASSERT_TRUE(process.waitForStarted(10000)) << qPrintable(process.errorString());

    // Wait in small steps so an early crash is reported at once.
    for (int waited = 0; waited < aliveMs; waited += 100) {
        if (process.waitForFinished(100))
            break;
    }
    ASSERT_EQ(process.state(), QProcess::Running)
        << "exited early with code " << process.exitCode() << ":\n"
        << process.readAll().toStdString();

    process.terminate();
    const bool finished = process.waitForFinished(15000);
    if (!finished)
        process.kill();
    ASSERT_TRUE(finished) << "did not stop within 15 s of SIGTERM";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAll().toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
}
