#include "common/LocalZoneReadOnce.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// CTest passes this (with SKIP_RETURN_CODE) so that a run whose every case
// skipped is reported as skipped, not passed. Only CTest passes it: a test that
// runs this program again as a child reads the usual exit codes.
constexpr char kSkipExitCodeFlag[] = "--exit-code-when-all-skipped=";

int takeSkipExitCode(int &argc, char **argv)
{
    int code = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kSkipExitCodeFlag, sizeof(kSkipExitCodeFlag) - 1) == 0)
            code = std::stoi(argv[i] + sizeof(kSkipExitCodeFlag) - 1);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return code;
}

} // namespace

// Every test process runs with an offscreen platform and a throw-away home, so
// no test ever reads or writes the real user's documents, settings or keyring.
// A child that a test kills and starts again as the same machine is given its
// home (VELMORA_TEST_HOME, a folder of the test's own) and finds its store there.
// The time zone is read once, as the programs have it read: with TZ unset the C
// library checks /etc/localtime again at each local time it converts, which
// made a test that turns the clock over for days several times slower. A test
// of a zone of its own sets TZ itself.
int main(int argc, char **argv)
{
    velmora::common::readLocalZoneOnce();
    const int skipExitCode = takeSkipExitCode(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The built-in update address names a host on the internet: a screen or
    // service that checks for updates in a test asks this machine instead (a
    // port nothing listens on), so no test looks up or reaches another machine.
    if (qEnvironmentVariableIsEmpty("VELMORA_UPDATE_MANIFEST_URL"))
        qputenv("VELMORA_UPDATE_MANIFEST_URL", "http://127.0.0.1:1/velmora-pos-version.json");

    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX"));
    if (!root.isValid())
        return 2;
    const QString given = qEnvironmentVariable("VELMORA_TEST_HOME");
    const QString home = given.isEmpty() ? root.path() + QStringLiteral("/home") : given;
    QDir().mkpath(home + QStringLiteral("/Documents"));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    const QString runtime = root.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora-tests"));

    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const ::testing::UnitTest &run = *::testing::UnitTest::GetInstance();
    if (status == 0 && skipExitCode != 0 && run.skipped_test_count() > 0
        && run.successful_test_count() == 0)
        return skipExitCode;
    return status;
}
