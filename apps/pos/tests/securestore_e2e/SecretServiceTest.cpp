#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/DeviceConfigBackup.h"
#include "platform/storage/KeychainSecureStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include "PrivateSecretService.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

using namespace velmora::platform;

// The real secure store against a real Secret Service. The outer test starts
// this same program again inside a private D-Bus session with its own unlocked
// gnome-keyring (so it never touches the user's keyring and runs beside other
// tests); the inner test does the work. The keyring daemon leaves when its
// session bus ends.
namespace {
TEST(SecretServiceE2E, RealStoreRoundTripInAPrivateSession)
{
    runInPrivateSecretService(QStringLiteral("SecretServiceSession.*"));
}

QStringList plainFilesHolding(const QByteArray &needle, const QString &root)
{
    QStringList hits;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            hits.append(file.fileName());
    }
    return hits;
}

TEST(SecretServiceSession, ValuesRoundTripAndDeviceKeysReachTheBackupFile)
{
    if (!insidePrivateSecretService())
        GTEST_SKIP() << "runs only inside the private session started by SecretServiceE2E";

    AppSecureStorage &storage = programSecureStorage();
    storage.setBackend(std::make_unique<KeychainSecureStore>(QStringLiteral("velmora_pos_e2e")));
    const QString secret = QStringLiteral("e2e-access-token-5f2c");

    QCoro::waitFor(storage.write(QStringLiteral("access_token"), secret));
    QCoro::waitFor(storage.write(QStringLiteral("brand_slug"), QStringLiteral("dəniz")));
    QCoro::waitFor(
            storage.write(QStringLiteral("settings_name"), QStringLiteral("Dəniz Restoranı")));

    EXPECT_EQ(QCoro::waitFor(storage.read(QStringLiteral("access_token"))), secret);
    EXPECT_EQ(QCoro::waitFor(storage.read(QStringLiteral("brand_slug"))), QStringLiteral("dəniz"));
    EXPECT_EQ(QCoro::waitFor(storage.read(QStringLiteral("never_written"))), std::nullopt);

    // A fresh backend (as after a restart) still lists every key.
    storage.setBackend(std::make_unique<KeychainSecureStore>(QStringLiteral("velmora_pos_e2e")));
    const QMap<QString, QString> all = QCoro::waitFor(storage.readAll());
    EXPECT_EQ(all.keys(),
              (QStringList{QStringLiteral("access_token"), QStringLiteral("brand_slug"),
                           QStringLiteral("settings_name")}));

    QFile backup(programBackup().filePath());
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly)) << backup.fileName().toStdString();
    const QJsonObject file = QJsonDocument::fromJson(backup.readAll()).object();
    EXPECT_EQ(file.value(QStringLiteral("brand_slug")).toString(), QStringLiteral("dəniz"));
    EXPECT_EQ(file.value(QStringLiteral("settings_name")).toString(),
              QStringLiteral("Dəniz Restoranı"));
    EXPECT_FALSE(file.contains(QStringLiteral("access_token")));
    EXPECT_TRUE(plainFilesHolding(secret.toUtf8(), QDir::homePath()).isEmpty())
            << "the secret reached a plain file: "
            << plainFilesHolding(secret.toUtf8(), QDir::homePath()).join(", ").toStdString();

    QCoro::waitFor(storage.remove(QStringLiteral("brand_slug")));
    EXPECT_EQ(QCoro::waitFor(storage.read(QStringLiteral("brand_slug"))), std::nullopt);
    QCoro::waitFor(storage.deleteAll());
    EXPECT_TRUE(QCoro::waitFor(storage.readAll()).isEmpty());
    EXPECT_EQ(QCoro::waitFor(storage.read(QStringLiteral("access_token"))), std::nullopt);
}
// Batches through the terminal's own store over the Secret Service: the
// journal comes and goes with each, and after them (as after a restart) every
// key of the last batch is listed and read, the journal neither.
TEST(SecretServiceSession, BatchesLeaveTheirKeysListedAndNoJournal)
{
    if (!insidePrivateSecretService())
        GTEST_SKIP() << "runs only inside the private session started by SecretServiceE2E";
    const QString service = QStringLiteral("velmora_pos_e2e_batch");
    const QString a = QStringLiteral("hardware.printer.mode");
    const QString b = QStringLiteral("hardware.printer.target");
    const QString c = QStringLiteral("hardware.drawer.port");
    {
        AppSecureStorage storage(service, nullptr, nullptr);
        ASSERT_TRUE(QCoro::waitFor(storage.writeBatch({{a, QStringLiteral("usb")},
                                                       {b, QStringLiteral("Kassa")},
                                                       {c, QStringLiteral("/dev/ttyS0")}})));
        ASSERT_TRUE(QCoro::waitFor(storage.writeBatch({{a, QStringLiteral("network")},
                                                       {b, QStringLiteral("10.0.0.5")},
                                                       {c, std::nullopt}})));
    }
    const QMap<QString, QString> last{{a, QStringLiteral("network")},
                                      {b, QStringLiteral("10.0.0.5")}};
    AppSecureStorage reopened(service, nullptr, nullptr);
    EXPECT_EQ(QCoro::waitFor(reopened.read(AppSecureStorage::batchJournalKey())), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(reopened.readAll()), last);
    KeychainSecureStore backend(service);
    EXPECT_EQ(QCoro::waitFor(backend.readAll()), last);

    QCoro::waitFor(reopened.deleteAll());
    KeychainSecureStore afterwards(service);
    EXPECT_TRUE(QCoro::waitFor(afterwards.readAll()).isEmpty());
}
} // namespace
