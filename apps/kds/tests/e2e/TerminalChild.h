#pragma once

#include "ChildTempFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

// The terminal's own test program run as the till beside the display: one of
// its "KdsChildSession" tests, with a home of its own, pointed at the demo
// back end. It reports each step as a line of a file this side reads while it
// runs. Killed when this goes, if it still runs.
class TerminalChild
{
public:
    ~TerminalChild()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts the session `test` (its name in "KdsChildSession") against
    // `serverUrl`; call through ASSERT_NO_FATAL_FAILURE.
    void start(const QString &serverUrl, const QString &test)
    {
        ASSERT_TRUE(m_temp.isValid());
        m_progressPath = m_temp.path() + QStringLiteral("/progress");
        QProcessEnvironment env = m_temp.environment();
        const QString home = m_temp.path() + QStringLiteral("/home");
        ASSERT_TRUE(QDir().mkpath(home));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("VELMORA_SERVER_URL"), serverUrl);
        env.insert(QStringLiteral("VELMORA_KDS_CHILD_SESSION"), QStringLiteral("1"));
        env.insert(QStringLiteral("VELMORA_KDS_CHILD_PROGRESS"), m_progressPath);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(VELMORA_TERMINAL_TEST_PROGRAM),
                        {QStringLiteral("--gtest_filter=KdsChildSession.") + test});
        ASSERT_TRUE(m_process.waitForStarted(10000)) << m_process.errorString().toStdString();
    }

    QProcess &process() { return m_process; }
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    // The lines reported so far.
    QStringList steps() const
    {
        QFile progress(m_progressPath);
        if (!progress.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(progress.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    bool waitForStep(const QString &step, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return steps().contains(step) || !running(); }, timeoutMs)
                && steps().contains(step);
    }

    // What follows `prefix` in the first step that starts with it, waiting for
    // it; empty when the run ended or the time ran out first.
    QString waitForStepStartingWith(const QString &prefix, int timeoutMs)
    {
        QString rest;
        (void)QTest::qWaitFor(
                [&] {
                    for (const QString &step : steps())
                        if (step.startsWith(prefix)) {
                            rest = step.mid(prefix.size());
                            return true;
                        }
                    return !running();
                },
                timeoutMs);
        return rest;
    }

    std::string output() { return m_process.readAll().toStdString(); }

    // Waits for the run to end and checks that its one test passed.
    void expectPassed(int timeoutMs)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !running(); }, timeoutMs)) << output();
        const std::string text = output();
        ASSERT_EQ(m_process.exitStatus(), QProcess::NormalExit) << text;
        EXPECT_EQ(m_process.exitCode(), 0) << text;
        EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
    }

private:
    ChildTempFolder m_temp;
    QString m_progressPath;
    QProcess m_process;
};
