#include "features/dashboard/KdsProgram.h"

#include "TempHome.h"

#include "core/storage/PreferenceStore.h"

#include <QCoreApplication>
#include <QDir>

using KdsProgramTest = TempHomeTest;

TEST_F(KdsProgramTest, ThePreferenceNamesTheProgramElseItSitsBesideTheTerminal)
{
    EXPECT_EQ(KdsProgram::configuredPath(),
              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velmora_kds")));

    PreferenceStore::setValue(PreferenceKeys::kKdsProgramPath,
                              QStringLiteral(" /opt/velmora/kds/velmora_kds "));
    EXPECT_EQ(KdsProgram::configuredPath(), "/opt/velmora/kds/velmora_kds");

    PreferenceStore::setValue(PreferenceKeys::kKdsProgramPath, QStringLiteral("  "));
    EXPECT_EQ(KdsProgram::configuredPath(),
              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velmora_kds")));
}

TEST_F(KdsProgramTest, AStarterThatThrowsCountsAsNotStarted)
{
    const QString self = QCoreApplication::applicationFilePath(); // an executable file that exists
    EXPECT_TRUE(KdsProgram::start(self, [](const QString &) { return true; }));
    EXPECT_FALSE(KdsProgram::start(
            self, [](const QString &) -> bool { throw std::runtime_error("no"); }));
    EXPECT_FALSE(KdsProgram::start(self, {}));
}
