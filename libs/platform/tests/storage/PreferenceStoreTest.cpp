#include "TempHome.h"

#include "platform/storage/PreferenceStore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QSysInfo>
#include <QDir>
#include <QFile>
#include <QSettings>

using namespace velmora::platform;

namespace {
class PreferenceStoreTest : public TempHomeTest
{
};

TEST_F(PreferenceStoreTest, KeepsTextsAndNumbersAndForgetsRemovedKeys)
{
    EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kThemeVariant), std::nullopt);
    PreferenceStore::setValue(PreferenceKeys::kThemeVariant, QStringLiteral("obsidian"));
    PreferenceStore::setValue(PreferenceKeys::kUiFontScale, 1.15);
    PreferenceStore::setValue(PreferenceKeys::kNfcStaffMap, QStringLiteral("{\"04AB\":\"u1\"}"));

    EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kThemeVariant), QStringLiteral("obsidian"));
    EXPECT_DOUBLE_EQ(PreferenceStore::value(PreferenceKeys::kUiFontScale).toDouble(), 1.15);
    EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kNfcStaffMap),
              QStringLiteral("{\"04AB\":\"u1\"}"));

    PreferenceStore::remove(PreferenceKeys::kThemeVariant);
    EXPECT_FALSE(PreferenceStore::contains(PreferenceKeys::kThemeVariant));
}
// A process killed while it wrote the settings leaves their lock behind: the
// next write takes it over at once instead of waiting on the screen's thread
// for Qt's 30 s.
TEST_F(PreferenceStoreTest, ALockLeftByAKilledWriterIsTakenOverAtOnce)
{
    ASSERT_TRUE(PreferenceStore::write(PreferenceKeys::kThemeVariant, QStringLiteral("light")));
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForFinished());
    const QByteArray deadOwner = QByteArray::number(gone.processId()) + "\nvelmora_pos\n"
            + QSysInfo::machineHostName().toUtf8() + "\n";
    const QString lockPath = QSettings().fileName() + QStringLiteral(".lock");
    for (const QByteArray &left : {QByteArray(), deadOwner}) {
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(left);
        lock.close();
        QElapsedTimer took;
        took.start();
        EXPECT_TRUE(
                PreferenceStore::write(PreferenceKeys::kThemeVariant, QStringLiteral("obsidian")));
        PreferenceStore::setValue(PreferenceKeys::kUiFontScale, 1.2);
        EXPECT_LT(took.elapsed(), 5000) << left.constData();
        EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kThemeVariant), QStringLiteral("obsidian"));
        PreferenceStore::setValue(PreferenceKeys::kThemeVariant, QStringLiteral("light"));
    }
}

// A write the store refused must not come true later: the process keeps
// unsaved changes and would save them with the next write that succeeds.
TEST_F(PreferenceStoreTest, AWriteThatFailedIsNotSavedByALaterOne)
{
    ASSERT_TRUE(PreferenceStore::write(PreferenceKeys::kNfcCustomerMap,
                                       QStringLiteral("{\"04AB\":\"c1\"}")));
    const QString path = QSettings().fileName();
    const QString aside = path + QStringLiteral(".aside");
    // A folder where the file was: nothing can be written there, not even by root.
    ASSERT_TRUE(QFile::rename(path, aside));
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(PreferenceStore::write(PreferenceKeys::kNfcCustomerMap, QStringLiteral("{}")));
    EXPECT_FALSE(PreferenceStore::write(PreferenceKeys::kThemeVariant, QStringLiteral("obsidian")));

    ASSERT_TRUE(QDir(path).removeRecursively());
    ASSERT_TRUE(QFile::rename(aside, path));
    {
        // Newer than what the process read before, as a file changed meanwhile.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(2),
                         QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(PreferenceStore::write(PreferenceKeys::kUiFontScale, 1.15));

    EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kNfcCustomerMap),
              QStringLiteral("{\"04AB\":\"c1\"}"));
    EXPECT_FALSE(PreferenceStore::contains(PreferenceKeys::kThemeVariant));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("04AB")) << text.toStdString();
    EXPECT_FALSE(text.contains("obsidian")) << text.toStdString();
}
} // namespace
