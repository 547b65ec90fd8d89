/*
 * Checks where crash logs go, how they are named and laid out, and what writing them does on a
 * real disk. The folder is worked out from environment variables, so a test that changes
 * USERPROFILE or HOME itself first takes an EnvGuard, which puts the old value back at the end.
 * Names and layout are checked with fixed input, while the write tests run in a temporary home and
 * look at the files left there.
 */
#include "TempHome.h"
#include "platform/startup/CrashLog.h"
#include "uikit/GuardedApplication.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora::platform;
using namespace velmora::uikit;

namespace {
// Restores in the destructor, so a test that an ASSERT ends early still leaves the environment as
// it was. Whether the variable was set is kept apart from its value, since an empty value alone
// would not tell "unset" from "set to nothing".
class EnvGuard
{
public:
    explicit EnvGuard(const char *name)
        : m_name(name)
        , m_set(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name))
    {
    }
    ~EnvGuard()
    {
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    // Held as a pointer, not copied: the name must outlive the guard, as the string literals
    // passed here do.
    const char *m_name;
    bool m_set;
    QByteArray m_value;
};
} // namespace

TEST(CrashLogFolder, ProfileThenHomeThenWorkingFolder)
{
    EnvGuard profile("USERPROFILE"), home("HOME");
    qputenv("USERPROFILE", "/profiles/anar");
    qputenv("HOME", "/home/anar");
    EXPECT_EQ(CrashLog::crashFolder(),
              QDir::toNativeSeparators("/profiles/anar/Documents/Velmora-Crashes"));
    qunsetenv("USERPROFILE");
    EXPECT_EQ(CrashLog::crashFolder(),
              QDir::toNativeSeparators("/home/anar/Documents/Velmora-Crashes"));
    qunsetenv("HOME");
    // With neither variable set, the path is relative to the working folder.
    EXPECT_EQ(CrashLog::crashFolder(), QDir::toNativeSeparators("./Documents/Velmora-Crashes"));
}

TEST(CrashLogFile, NameAndLayout)
{
    // Single digits show the padding: 9:05:07 becomes 09-05-07 in the file name and 09:05:07 in
    // the text. Windows allows no colons in file names.
    const QDateTime time(QDate(2025, 3, 1), QTime(9, 5, 7, 123));
    EXPECT_EQ(CrashLog::fileNameFor(time), "crash-2025-03-01T09-05-07.123.log");
    EXPECT_EQ(
            CrashLog::content("Startup", "database locked", "#0 main", time, "Debian 12"),
            "Velmora POS — Crash Log\nSource: Startup\nTime:   2025-03-01 09:05:07.123\n"
            "OS:     Debian 12\n\n== Message ==\ndatabase locked\n\n== Stack Trace ==\n#0 main\n");
}

class CrashLogWrite : public TempHomeTest
{
};

TEST_F(CrashLogWrite, MakesTheFolderUnderHomeAndWritesUtf8)
{
    EnvGuard profile("USERPROFILE");
    qunsetenv("USERPROFILE");
    QDir(documentsPath()).removeRecursively(); // missing parents are made
    const QString path = CrashLog::write("UI", "Ödəniş alınmadı", "");
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(homePath() + "/Documents/Velmora-Crashes/crash-"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("Source: UI\n"));
    EXPECT_TRUE(text.contains("== Message ==\nÖdəniş alınmadı\n"));
    // An empty stack trace still gets its heading, followed by one blank line.
    EXPECT_TRUE(text.endsWith("== Stack Trace ==\n\n"));
}

TEST_F(CrashLogWrite, OnlyItsUserMayReadTheLogWhateverTheUmask)
{
    EnvGuard profile("USERPROFILE");
    qunsetenv("USERPROFILE");
    // Under 022 a plainly created file would be readable by everyone (0644), so the tight
    // permissions must come from write() itself. The old mask returns before an ASSERT can leave
    // the test.
    const mode_t previous = ::umask(022);
    const QString path = CrashLog::write("UI", "Müştəri: Anar, +994 50 000 00 00", "");
    ::umask(previous);
    ASSERT_FALSE(path.isEmpty());
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // Qt also reports the current user's own rights as the User flags. They are masked out, so a
    // group or other bit left over fails the comparison.
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
    EXPECT_EQ(QFile::permissions(CrashLog::crashFolder())
                      & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              ownerOnly | QFile::ExeOwner);
}

TEST_F(CrashLogWrite, AnUnwritableFolderIsIgnored)
{
    EnvGuard profile("USERPROFILE");
    // A file where the folder should be: the write fails quietly.
    qputenv("USERPROFILE", homePath().toUtf8());
    // The folder has to go first: a file cannot be opened for writing where a directory stands.
    QDir(documentsPath()).removeRecursively();
    QFile blocker(documentsPath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(CrashLog::write("Startup", "x", "y").isEmpty());
}

TEST_F(CrashLogWrite, InterfaceErrorsAreLoggedAndTheProgramGoesOn)
{
    EnvGuard profile("USERPROFILE");
    qunsetenv("USERPROFILE");
    GuardedApplication::reportInterfaceError("paint failed", "#0 paintEvent");
    const QStringList logs = QDir(documentsPath() + "/Velmora-Crashes").entryList({"crash-*.log"});
    ASSERT_EQ(logs.size(), 1);
    QFile file(documentsPath() + "/Velmora-Crashes/" + logs.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Source: UI\n"));
}
