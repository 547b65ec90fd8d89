/*
 * Starts the running test program again as a child in a private keyring session and turns the
 * child's exit and output into results of the calling test. A marker variable in the child's
 * environment tells the inner cases where they run.
 */
#include "PrivateSecretService.h"

#include "ChildTempFolder.h"
#include "PrivateKeyringSession.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace {
const char *const kChildVariable = "VELMORA_SECRET_SERVICE_SESSION";
}

bool insidePrivateSecretService()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

void runInPrivateSecretService(const QString &gtestFilter, const QProcessEnvironment &extraEnv)
{
    const QString missing = missingPrivateKeyringTool();
    // A failed ASSERT returns from this function only, so the calling test runs on after it.
    ASSERT_TRUE(missing.isEmpty()) << qPrintable(missing) << " is not installed";

    const ChildTempFolder temp;
    QProcess session;
    QProcessEnvironment environment = temp.environment();
    for (const QString &key : extraEnv.keys())
        environment.insert(key, extraEnv.value(key));
    // Set after `extraEnv`, so a caller's entry of the same name cannot replace the marker.
    environment.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
    session.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(startInPrivateKeyring(session,
                                      {QCoreApplication::applicationFilePath(),
                                       QStringLiteral("--gtest_filter=") + gtestFilter},
                                      environment))
            << session.errorString().toStdString();
    if (!session.waitForFinished(90000)) {
        session.kill(); // ends the bus, and with it the keyring daemon
        session.waitForFinished(5000);
        FAIL() << "the private session did not finish:\n" << session.readAll().toStdString();
    }
    const QByteArray output = session.readAll();
    EXPECT_EQ(session.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(session.exitCode(), 0) << output.toStdString();
    // GoogleTest also exits with 0 when cases were skipped, so the exit code alone would pass a
    // run that tested nothing.
    EXPECT_TRUE(output.contains("[  PASSED  ]") && !output.contains("[  SKIPPED ]")
                && !output.contains("[  FAILED  ]"))
            << output.toStdString();
}
