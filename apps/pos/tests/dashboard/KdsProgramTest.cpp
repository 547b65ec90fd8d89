/*
 * Checks which path is chosen for the display program and how a launch that fails is reported. A
 * stored preference wins when it holds more than blanks; otherwise the path is looked up from the
 * terminal's own directory. The launch itself is a callable handed in by the test, so no program
 * is run here. The path tests work on the stored preference and on throwaway directory trees,
 * while the last test tries several starters on one file.
 */
#include "features/dashboard/KdsProgram.h"

#include "TempHome.h"

#include "platform/storage/PreferenceStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace velmora::platform;
using namespace velmora::pos;

using KdsProgramTest = TempHomeTest;

TEST_F(KdsProgramTest, ThePreferenceNamesTheProgramElseItIsFoundWhereTheBuildPutsIt)
{
    // This test program sits where the build puts the terminal, and the
    // build puts the display elsewhere.
    const QString built = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                          + QStringLiteral("/../kds/velmora_kds"));
    // Has to come before the first setValue below, while the default still decides.
    EXPECT_EQ(KdsProgram::configuredPath(), built);
    EXPECT_TRUE(
            KdsProgram::start(KdsProgram::configuredPath(), [](const QString &) { return true; }));

    PreferenceStore::setValue(PreferenceKeys::kKdsProgramPath,
                              QStringLiteral(" /opt/velmora/kds/velmora_kds "));
    // The blanks around the stored text are trimmed, and nothing here creates a file at that path,
    // so a preference is returned as given.
    EXPECT_EQ(KdsProgram::configuredPath(), "/opt/velmora/kds/velmora_kds");

    PreferenceStore::setValue(PreferenceKeys::kKdsProgramPath, QStringLiteral("  "));
    // Two blanks trim to nothing, which counts as no preference, so the default is back.
    EXPECT_EQ(KdsProgram::configuredPath(), built);
}

// The display beside the terminal (an installation) comes first, then the one
// of the build tree; a file that cannot run does not count.
TEST_F(KdsProgramTest, TheDefaultIsTheFirstRunnableOfTheInstalledAndTheBuiltDisplay)
{
    struct Case
    {
        const char *name;
        QStringList executables; // relative to the root, besides the terminal itself
        QStringList plainFiles;
        QString expected;
    };
    const QList<Case> cases{
            {"build tree", {"apps/kds/velmora_kds"}, {}, "apps/kds/velmora_kds"},
            {"installation", {"apps/pos/velmora_kds"}, {}, "apps/pos/velmora_kds"},
            {"both: the installed one",
             {"apps/pos/velmora_kds", "apps/kds/velmora_kds"},
             {},
             "apps/pos/velmora_kds"},
            {"installed file that cannot run",
             {"apps/kds/velmora_kds"},
             {"apps/pos/velmora_kds"},
             "apps/kds/velmora_kds"},
            {"neither runs: the place beside the terminal",
             {},
             {"apps/kds/velmora_kds"},
             "apps/pos/velmora_kds"},
            {"nothing at all", {}, {}, "apps/pos/velmora_kds"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case, removed when the iteration ends, so a file from one case
        // cannot decide the next.
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QDir dir(root.path());
        ASSERT_TRUE(dir.mkpath(QStringLiteral("apps/pos")));
        ASSERT_TRUE(dir.mkpath(QStringLiteral("apps/kds")));
        const auto put = [&](const QString &path, bool executable) {
            QFile file(dir.filePath(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            // The mode is set outright: read and write for the owner, and the execute bit only for
            // a file meant to count as runnable.
            QFile::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
            if (executable)
                mode |= QFileDevice::ExeOwner;
            ASSERT_TRUE(file.setPermissions(mode));
        };
        for (const QString &path : c.executables)
            put(path, true);
        for (const QString &path : c.plainFiles)
            put(path, false);

        // The directory passed in plays the terminal's own. In the fourth case
        // apps/pos/velmora_kds exists without the execute bit, so the runnable one under apps/kds
        // is expected.
        EXPECT_EQ(KdsProgram::defaultPath(dir.filePath(QStringLiteral("apps/pos"))),
                  dir.filePath(c.expected));
    }
}

TEST_F(KdsProgramTest, AStarterThatThrowsCountsAsNotStarted)
{
    const QString self = QCoreApplication::applicationFilePath(); // an executable file that exists
    EXPECT_TRUE(KdsProgram::start(self, [](const QString &) { return true; }));
    // The exception has to be turned into false inside start(); let out, it would fail the test.
    EXPECT_FALSE(KdsProgram::start(
            self, [](const QString &) -> bool { throw std::runtime_error("no"); }));
    // An empty starter is reported as false as well, not as an exception.
    EXPECT_FALSE(KdsProgram::start(self, {}));
}
