#include "TempHome.h"
#include "core/startup/FatalErrorPage.h"
#include "core/startup/ProgramStartupSteps.h"
#include "core/storage/AppSecureStorage.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QMainWindow>

#include <gtest/gtest.h>

class ProgramStartup : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        qunsetenv("USERPROFILE");
        AppSecureStorage::useInMemoryBackendForTests();
    }
};

TEST_F(ProgramStartup, AnUnreadableDatabaseEndsOnTheFatalPageWithOneStartupLog)
{
    // A folder where the database file should be cannot be opened as one.
    ASSERT_TRUE(QDir().mkpath(documentsPath() + "/velmora.sqlite/x"));
    ProgramStartupSteps steps;
    EXPECT_FALSE(QCoro::waitFor(runStartup(steps)));
    ASSERT_NE(steps.window(), nullptr);
    EXPECT_NE(qobject_cast<FatalErrorPage *>(steps.window()->centralWidget()), nullptr);
    EXPECT_EQ(steps.window()->windowTitle(), "Velmora — Xəta");

    const QStringList logs = QDir(documentsPath() + "/Velmora-Crashes").entryList({"crash-*.log"});
    ASSERT_EQ(logs.size(), 1);
    QFile file(documentsPath() + "/Velmora-Crashes/" + logs.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\nSource: Startup\n"));
}
