/*
 * Checks how the device's settings are mirrored from the secure store into a JSON file and brought
 * back from it. Writes go through the program's secure storage, which stores the value first and
 * then passes device keys on to the backup; restoring reads the file and fills what the store
 * lacks. The backup keeps the file's content in memory between calls, so a test that plays a new
 * start, or swaps the file after it was read, must reset it first. Most checks look at both sides,
 * the store by key and the file by its parsed object or raw bytes.
 */
#include "fixtures/RecordingSecureStore.h"
#include "TempHome.h"

#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/DeviceConfigBackup.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {
AppSecureStorage &storage()
{
    return programSecureStorage();
}
// The backup that storage() mirrors into, shared by the whole process, so its state outlives a
// single test unless it is reset.
DeviceConfigBackup &backup()
{
    return programBackup();
}

// Gives each test a temporary home, a newly installed recording store and a backup that has
// forgotten the previous test's file. The helpers wait for the coroutines, so the test bodies stay
// plain functions.
class DeviceConfigBackupTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        store = &RecordingSecureStore::install();
        // Without this the backup could still hold the keys of the test before and write them into
        // this test's file.
        backup().resetForTests();
    }

    QString backupPath() const
    {
        return documentsPath() + QStringLiteral("/velmora_device_config.json");
    }

    // A missing file, broken JSON and JSON that is not an object all give an empty object, so a
    // lookup then finds no value.
    QJsonObject fileObject() const
    {
        QFile file(backupPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Replaces the whole file, which is closed when `file` goes out of scope. A failed ASSERT here
    // ends only this helper, not the test that called it.
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(backupPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The raw text, for what parsing would hide: a secret anywhere in the file, or spacing that a
    // rewrite would change.
    QByteArray fileBytes() const
    {
        QFile file(backupPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::optional<QString> read(const QString &key) { return QCoro::waitFor(storage().read(key)); }
    // A failure inside the coroutine is rethrown here by waitFor, so a test that expects one uses
    // waitForFailure instead.
    void write(const QString &key, const QString &value)
    {
        QCoro::waitFor(storage().write(key, value));
    }

    // Restores through the same storage the tests read from and returns how many keys were
    // written. A failing read or write does not throw out of it; the count then covers the keys
    // done before the failure.
    int restoreFromFile()
    {
        return QCoro::waitFor(backup().restore(
                [](QString key) { return storage().read(key); },
                [](QString key, QString value) { return storage().write(key, value); }));
    }

    // Set anew by SetUp. Through it a test makes the store fail on one key or on every read, and
    // sees which keys were written.
    RecordingSecureStore *store = nullptr;
};

TEST(DeviceKeyRule, MirrorsOnlyTheKeysThatDescribeTheDevice)
{
    // `settings_` and `hardware.` count as prefixes, the other device keys only as whole names.
    // The last four rows are near misses: a prefix without its separator, a capital letter, and a
    // known key with something added.
    const std::pair<const char *, bool> cases[] = {
            {"settings_name", true},
            {"settings_print_routing", true},
            {"hardware.printer.mode", true},
            {"hardware.station.printers", true},
            {"printer_host", true},
            {"printer_port", true},
            {"printer_paper_width", true},
            {"drawer_type", true},
            {"device_id", true},
            {"device_name", true},
            {"device_setup_complete", true},
            {"brand_slug", true},
            {"login_background_url", true},
            {"access_token", false},
            {"refresh_token", false},
            {"tenant_id", false},
            {"user_role", false},
            {"last_user_pin", false},
            {"service_mode_password", false},
            {"nfc.pin.04AB", false},
            {"staff_credentials_cache", false},
            {"service_mode_error_log", false},
            {"settings", false},
            {"hardware", false},
            {"Settings_name", false},
            {"printer_host_2", false},
    };
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(DeviceConfigBackup::isDeviceKey(QString::fromLatin1(key)), expected) << key;
}

TEST_F(DeviceConfigBackupTest, DeviceKeyGoesToStoreAndFileSecretOnlyToStore)
{
    write(QStringLiteral("settings_name"), QStringLiteral("Dəniz Restoranı"));
    write(QStringLiteral("access_token"), QStringLiteral("secret-token"));

    EXPECT_EQ(read(QStringLiteral("settings_name")), QStringLiteral("Dəniz Restoranı"));
    EXPECT_EQ(read(QStringLiteral("access_token")), QStringLiteral("secret-token"));
    const QJsonObject file = fileObject();
    EXPECT_EQ(file.value(QStringLiteral("settings_name")).toString(),
              QStringLiteral("Dəniz Restoranı"));
    EXPECT_FALSE(file.contains(QStringLiteral("access_token")));
    // Searches the bytes as well, since the token could have landed under another key.
    EXPECT_FALSE(fileBytes().contains("secret-token"));
}

TEST_F(DeviceConfigBackupTest, DeletingADeviceKeyRemovesItFromTheFile)
{
    write(QStringLiteral("brand_slug"), QStringLiteral("deniz"));
    write(QStringLiteral("device_id"), QStringLiteral("pos-1700000000000"));
    QCoro::waitFor(storage().remove(QStringLiteral("brand_slug")));

    EXPECT_EQ(read(QStringLiteral("brand_slug")), std::nullopt);
    EXPECT_FALSE(fileObject().contains(QStringLiteral("brand_slug")));
    // The other key must survive, so a removal takes out one entry and does not drop the file.
    EXPECT_EQ(fileObject().value(QStringLiteral("device_id")).toString(),
              QStringLiteral("pos-1700000000000"));
}

TEST_F(DeviceConfigBackupTest, FailedStoreWriteLeavesTheFileUntouched)
{
    write(QStringLiteral("settings_name"), QStringLiteral("Old"));
    store->failWriteOfKey = QStringLiteral("settings_name");
    // The store comes first and the file only follows a success. The other way round, the file
    // would hold `New` while the store still had `Old`, and a later restore could bring back a
    // value that was never accepted.
    EXPECT_TRUE(waitForFailure(
            storage().write(QStringLiteral("settings_name"), QStringLiteral("New"))));
    EXPECT_EQ(fileObject().value(QStringLiteral("settings_name")).toString(),
              QStringLiteral("Old"));
}

// A batch reaches the file whole once every key is stored; its journal and
// its secrets never do, and a batch refused at its journal leaves the file.
TEST_F(DeviceConfigBackupTest, ABatchReachesTheFileWholeWithoutItsJournal)
{
    write(QStringLiteral("hardware.printer.mode"), QStringLiteral("usb"));
    write(QStringLiteral("hardware.printer.target"), QStringLiteral("usb:old"));
    // The journal is written before the batch's own keys, so failing on it stops the batch before
    // any of them is stored.
    store->failWriteOfKey = QStringLiteral("secure_store_batch_journal");
    EXPECT_TRUE(waitForFailure(storage().writeBatch(
            {{QStringLiteral("hardware.printer.mode"), QStringLiteral("network")}})));
    EXPECT_EQ(fileObject().value(QStringLiteral("hardware.printer.mode")).toString(),
              QStringLiteral("usb"));

    store->failWriteOfKey.clear();
    // In a batch std::nullopt deletes its key. Of the three entries the mode changes from `usb` to
    // `network`, the target disappears from the file, and the token goes to the store alone.
    EXPECT_TRUE(QCoro::waitFor(storage().writeBatch(
            {{QStringLiteral("hardware.printer.mode"), QStringLiteral("network")},
             {QStringLiteral("hardware.printer.target"), std::nullopt},
             {QStringLiteral("access_token"), QStringLiteral("secret-token")}})));
    const QJsonObject file = fileObject();
    EXPECT_EQ(file.value(QStringLiteral("hardware.printer.mode")).toString(),
              QStringLiteral("network"));
    EXPECT_FALSE(file.contains(QStringLiteral("hardware.printer.target")));
    EXPECT_FALSE(file.contains(QStringLiteral("secure_store_batch_journal")));
    EXPECT_FALSE(fileBytes().contains("secret-token"));
    // A finished batch clears its journal from the store too.
    EXPECT_EQ(read(QStringLiteral("secure_store_batch_journal")), std::nullopt);
}

TEST_F(DeviceConfigBackupTest, DeleteAllKeepsTheFileAndRestoreBringsDeviceKeysBack)
{
    write(QStringLiteral("brand_slug"), QStringLiteral("deniz"));
    write(QStringLiteral("device_setup_complete"), QStringLiteral("1"));
    write(QStringLiteral("device_id"), QStringLiteral("pos-1700000000000"));
    write(QStringLiteral("hardware.printer.mode"), QStringLiteral("network"));
    write(QStringLiteral("settings_locale"), QStringLiteral("ru"));
    write(QStringLiteral("refresh_token"), QStringLiteral("r-token"));
    // Taken before the wipe and compared byte for byte after it: emptying the store must not reach
    // the file, or there would be nothing left to restore from.
    const QByteArray before = fileBytes();

    QCoro::waitFor(storage().deleteAll());
    EXPECT_EQ(fileBytes(), before);
    EXPECT_TRUE(QCoro::waitFor(storage().readAll()).isEmpty());

    backup().resetForTests(); // the next start reads the file afresh
    // Six keys were written, but refresh_token never reached the file, so five come back.
    EXPECT_EQ(restoreFromFile(), 5);
    EXPECT_EQ(read(QStringLiteral("brand_slug")), QStringLiteral("deniz"));
    EXPECT_EQ(read(QStringLiteral("device_setup_complete")), QStringLiteral("1"));
    EXPECT_EQ(read(QStringLiteral("device_id")), QStringLiteral("pos-1700000000000"));
    EXPECT_EQ(read(QStringLiteral("hardware.printer.mode")), QStringLiteral("network"));
    EXPECT_EQ(read(QStringLiteral("settings_locale")), QStringLiteral("ru"));
    EXPECT_EQ(read(QStringLiteral("refresh_token")), std::nullopt);
}

TEST_F(DeviceConfigBackupTest, RestoreFillsAbsentAndEmptyValuesButKeepsPresentOnes)
{
    writeFile(
            R"({"brand_slug": "from-file", "device_id": "pos-file", "settings_name": "File name"})");
    // The qualified call goes straight to the base class, past the recording store's own write and
    // past storage(), so the file keeps the values set above.
    QCoro::waitFor(store->InMemorySecureStore::write(QStringLiteral("brand_slug"),
                                                     QStringLiteral("kept")));
    QCoro::waitFor(store->InMemorySecureStore::write(QStringLiteral("device_id"), QString()));

    // brand_slug has a value and stays as it is. device_id is present but empty and counts as
    // missing, as does settings_name, which makes two.
    EXPECT_EQ(restoreFromFile(), 2);
    EXPECT_EQ(read(QStringLiteral("brand_slug")), QStringLiteral("kept"));
    EXPECT_EQ(read(QStringLiteral("device_id")), QStringLiteral("pos-file"));
    EXPECT_EQ(read(QStringLiteral("settings_name")), QStringLiteral("File name"));
}

TEST_F(DeviceConfigBackupTest, RestoreNeverPlantsKeysThatAreNotDeviceKeys)
{
    // The file is plain JSON in the documents folder; anyone can edit it.
    writeFile(R"({"access_token": "planted", "user_role": "OWNER", "service_mode_password": "x",
                  "last_user_pin": "0000", "brand_slug": "deniz"})");
    // Five keys in the file, but restoring applies the device-key rule again instead of relying on
    // what the file holds, so only brand_slug is written.
    EXPECT_EQ(restoreFromFile(), 1);
    EXPECT_EQ(read(QStringLiteral("brand_slug")), QStringLiteral("deniz"));
    for (const char *key : {"access_token", "user_role", "service_mode_password", "last_user_pin"})
        EXPECT_EQ(read(QString::fromLatin1(key)), std::nullopt) << key;
}

TEST_F(DeviceConfigBackupTest, NonStringValuesRestoreAsTheirText)
{
    writeFile(
            R"({"printer_port": 9100, "hardware.nfc.enabled": true, "hardware.printer.beep": false,
                  "hardware.printer.width": 57.5, "hardware.printer.target": null})");
    // Each value becomes its JSON text: 9100 comes back without a decimal point, and null as the
    // four letters `null`, which counts as a restored key like the others.
    EXPECT_EQ(restoreFromFile(), 5);
    EXPECT_EQ(read(QStringLiteral("printer_port")), QStringLiteral("9100"));
    EXPECT_EQ(read(QStringLiteral("hardware.nfc.enabled")), QStringLiteral("true"));
    EXPECT_EQ(read(QStringLiteral("hardware.printer.beep")), QStringLiteral("false"));
    EXPECT_EQ(read(QStringLiteral("hardware.printer.width")), QStringLiteral("57.5"));
    EXPECT_EQ(read(QStringLiteral("hardware.printer.target")), QStringLiteral("null"));
}

TEST_F(DeviceConfigBackupTest, DamagedFileCountsAsEmptyAndIsRebuiltByBackupAll)
{
    // Text cut off in the middle, an array, blanks only, and a lone string. Even where the JSON is
    // valid, anything but an object at the top counts as an empty file.
    for (const QByteArray &damaged :
         {QByteArray("{\"brand_slug\": \"de"), QByteArray("[\"brand_slug\"]"), QByteArray("   \n"),
          QByteArray("\"text\"")}) {
        // Needed in each round, or the backup would go on using what it read from the file before.
        backup().resetForTests();
        writeFile(damaged);
        EXPECT_EQ(restoreFromFile(), 0) << damaged.constData();
    }

    backup().resetForTests();
    writeFile("not json at all");
    QMap<QString, QString> all{{QStringLiteral("brand_slug"), QStringLiteral("deniz")},
                               {QStringLiteral("settings_name"), QStringLiteral("Dəniz")},
                               {QStringLiteral("access_token"), QStringLiteral("secret")}};
    // Makes the backup read the broken file before backupAll, which then starts from nothing and
    // writes the two device keys; the token is left out, so the size is 2.
    EXPECT_EQ(restoreFromFile(), 0);
    QCoro::waitFor(backup().backupAll(all));
    const QJsonObject file = fileObject();
    EXPECT_EQ(file.size(), 2);
    EXPECT_EQ(file.value(QStringLiteral("brand_slug")).toString(), QStringLiteral("deniz"));
    EXPECT_EQ(file.value(QStringLiteral("settings_name")).toString(), QStringLiteral("Dəniz"));
}

TEST_F(DeviceConfigBackupTest, PutsQueuedBackToBackReachTheFileInOrder)
{
    // All three tasks are made before any is waited for. The first and third write the same key,
    // so `Third` must win, and the phone number between them must not be lost to a put that worked
    // from older content.
    auto first = backup().put(QStringLiteral("settings_name"), QStringLiteral("First"));
    auto second = backup().put(QStringLiteral("settings_phone"), QStringLiteral("+994 12 000"));
    auto third = backup().put(QStringLiteral("settings_name"), QStringLiteral("Third"));
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    QCoro::waitFor(std::move(third));
    const QJsonObject file = fileObject();
    EXPECT_EQ(file.value(QStringLiteral("settings_name")).toString(), QStringLiteral("Third"));
    EXPECT_EQ(file.value(QStringLiteral("settings_phone")).toString(),
              QStringLiteral("+994 12 000"));
}

TEST_F(DeviceConfigBackupTest, PutOfAnOtherKeyTouchesNothing)
{
    QCoro::waitFor(backup().put(QStringLiteral("access_token"), QStringLiteral("secret")));
    // The file is not even created, so a key that is refused causes no write at all.
    EXPECT_FALSE(QFile::exists(backupPath()));
}

TEST_F(DeviceConfigBackupTest, BackupAllWithoutChangeDoesNotWriteTheFile)
{
    // Spaced out by hand: any rewrite would change the bytes.
    const QByteArray handWritten = R"({ "brand_slug" :  "deniz",   "device_id" : "pos-1" })";
    writeFile(handWritten);
    // The token differs from the file, which lacks it, but it must be dropped before the
    // comparison; otherwise it would count as a change and cause a rewrite.
    QCoro::waitFor(backup().backupAll({{QStringLiteral("brand_slug"), QStringLiteral("deniz")},
                                       {QStringLiteral("device_id"), QStringLiteral("pos-1")},
                                       {QStringLiteral("access_token"), QStringLiteral("t")}}));
    EXPECT_EQ(fileBytes(), handWritten);

    // A key gone from the store stays in the file; a changed one is updated.
    QCoro::waitFor(backup().backupAll({{QStringLiteral("brand_slug"), QStringLiteral("other")}}));
    EXPECT_EQ(fileObject().value(QStringLiteral("brand_slug")).toString(), QStringLiteral("other"));
    EXPECT_EQ(fileObject().value(QStringLiteral("device_id")).toString(), QStringLiteral("pos-1"));
}

TEST_F(DeviceConfigBackupTest, RestoreStopsAtTheFirstFailureAndReportsTheCount)
{
    writeFile(R"({"brand_slug": "a", "device_id": "b", "device_name": "c"})");
    store->failWriteOfKey = QStringLiteral("device_id"); // keys come in order: brand, id, name
    // brand_slug is written, device_id fails, and device_name is not tried, although its own write
    // would have worked.
    EXPECT_EQ(restoreFromFile(), 1);
    EXPECT_EQ(read(QStringLiteral("brand_slug")), QStringLiteral("a"));
    EXPECT_EQ(read(QStringLiteral("device_name")), std::nullopt);

    store->failWriteOfKey.clear();
    // The first key cannot even be looked up now, so the count is 0, and the failure still does
    // not reach the caller.
    store->failEveryRead = true;
    EXPECT_EQ(restoreFromFile(), 0);
}

TEST_F(DeviceConfigBackupTest, RestoreFollowsTheFileOrderAndStopsAtTheFirstFailure)
{
    // Far from alphabetical; a non-device key and a nested value in between.
    writeFile(R"({"settings_name": "Dəniz", "hardware.printer": {"mode": "net", "keys": ["a", "}"]},
                  "access_token": "planted", "device_id": "pos-1", "brand_slug": "deniz",
                  "device_name": "Kassa 1"})");
    store->failWriteOfKey = QStringLiteral("brand_slug");
    // settings_name, hardware.printer and device_id make three. access_token is passed over
    // without ending the run, and brand_slug then fails. QJsonObject keeps its keys sorted, so the
    // file's order cannot be taken from the parsed object.
    EXPECT_EQ(restoreFromFile(), 3);
    EXPECT_EQ(store->writtenKeys, QStringList({"settings_name", "hardware.printer", "device_id"}));
    // A nested value is restored as compact JSON with its keys sorted, so `keys` now stands before
    // `mode`. The brace inside the string `}` must not be taken for the end of the object.
    EXPECT_EQ(read(QStringLiteral("hardware.printer")),
              QStringLiteral(R"({"keys":["a","}"],"mode":"net"})"));
    EXPECT_EQ(read(QStringLiteral("device_name")), std::nullopt) << "nothing after the failure";
    EXPECT_EQ(read(QStringLiteral("access_token")), std::nullopt);

    // Without the failure the rest follows, still in the file's order.
    store->failWriteOfKey.clear();
    store->writtenKeys.clear();
    // The three keys restored before now have values and are skipped, which leaves two.
    EXPECT_EQ(restoreFromFile(), 2);
    EXPECT_EQ(store->writtenKeys, QStringList({"brand_slug", "device_name"}));
}

TEST_F(DeviceConfigBackupTest, FileIsOwnerOnlyAndAnOpenFileIsTightenedOnTheNextWrite)
{
#ifdef Q_OS_UNIX
    const auto mode = [this] {
        // Declares `info` as a zeroed stat structure; the word `struct` is needed because stat is
        // also the name of the function called below.
        struct stat info
        {
        };
        // The mask drops the file type and keeps the permission bits: 0100600 for a regular file
        // becomes 0600. A file that cannot be examined gives -1, which equals no mode.
        return ::stat(QFile::encodeName(backupPath()).constData(), &info) == 0
                ? int(info.st_mode & 07777)
                : -1;
    };
    write(QStringLiteral("brand_slug"), QStringLiteral("deniz"));
    EXPECT_EQ(mode(), 0600);

    // A file left readable by everyone (an older version, a copy by hand).
    ASSERT_EQ(::chmod(QFile::encodeName(backupPath()).constData(), 0644), 0);
    // A different key, so the content changes and the file really is written again; its mode must
    // return to 0600 with the new value in it.
    write(QStringLiteral("device_id"), QStringLiteral("pos-1"));
    EXPECT_EQ(mode(), 0600);
    EXPECT_EQ(fileObject().value(QStringLiteral("device_id")).toString(), QStringLiteral("pos-1"));
#else
    GTEST_SKIP() << "file modes are a Unix matter";
#endif
}

TEST_F(DeviceConfigBackupTest, UnwritableFileIsIgnoredAndTheNextWriteCarriesTheValue)
{
    // A folder in place of the file makes every write fail.
    ASSERT_TRUE(QDir().mkpath(backupPath()));
    // The store has accepted the value by the time the file fails, so the caller sees a success.
    EXPECT_NO_THROW(write(QStringLiteral("brand_slug"), QStringLiteral("deniz")));
    EXPECT_EQ(read(QStringLiteral("brand_slug")), QStringLiteral("deniz"));

    ASSERT_TRUE(QDir(backupPath()).removeRecursively());
    // Only device_id is written here, yet brand_slug must appear in the file as well: the backup
    // kept it in memory when its own write failed. A reset in between would lose it.
    write(QStringLiteral("device_id"), QStringLiteral("pos-2"));
    EXPECT_EQ(fileObject().value(QStringLiteral("brand_slug")).toString(), QStringLiteral("deniz"));
    EXPECT_EQ(fileObject().value(QStringLiteral("device_id")).toString(), QStringLiteral("pos-2"));
}
} // namespace

namespace {
TEST(InMemorySecureStoreTest, ReadAllLeavesTheStoreAsItIs)
{
    InMemorySecureStore store;
    QCoro::waitFor(store.write(QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_EQ(QCoro::waitFor(store.readAll()).size(), 1);
    // Asked twice on purpose: if the first call moved the entries out instead of copying them,
    // this one would find none.
    EXPECT_EQ(QCoro::waitFor(store.readAll()).size(), 1);
    EXPECT_EQ(QCoro::waitFor(store.read(QStringLiteral("a"))), QStringLiteral("1"));
}
} // namespace

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/ThermalPrinterService.h"
#include "platform/storage/InMemorySecureStore.h"
#include "fixtures/ProgramServices.h"

namespace {
// The first start on a device whose secure store came back empty (a new
// keyring) but whose backup file holds its set-up: the services made before
// the start-up steps run read the restored keys, not blanks.
TEST_F(DeviceConfigBackupTest, ServicesReadingTheStoreFirstSeeTheRestoredKeys)
{
    // The two raw strings join into one JSON object; the first ends with the comma that separates
    // its last key from the next.
    writeFile(R"({"hardware.printer.mode":"network","hardware.printer.target":"192.0.2.10",)"
              R"("hardware.printer.port":"9100","device_id":"dev-7"})");
    // A separate storage that owns its own empty store but shares the backup under test, to which
    // it is given only a pointer.
    AppSecureStorage emptied(QStringLiteral("velmora_pos_test"),
                             std::make_unique<InMemorySecureStore>(), &backup());
    // Must come before HardwareConfigService is made, since that service reads its settings from
    // this storage and would otherwise find them blank.
    emptied.refillFromBackupBeforeFirstUse();
    PrintLayoutHolder printLayout;
    ThermalPrinterService thermal{printLayout};
    CashDrawerService drawer;
    // Holds references to the objects declared above it, so it stands last and is destroyed first.
    HardwareConfigService hardware{emptied, thermal, printLayout, drawer};
    // The settings are loaded asynchronously; before this wait, state() may not show them yet.
    QCoro::waitFor(hardware.ready());
    EXPECT_EQ(hardware.state().printerMode, PrinterMode::network);
    EXPECT_EQ(hardware.state().printerTarget, QStringLiteral("192.0.2.10"));
    EXPECT_EQ(QCoro::waitFor(emptied.read(QStringLiteral("device_id"))), QStringLiteral("dev-7"));
}
} // namespace
