#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/DeviceConfigBackup.h"
#include "platform/storage/InMemorySecureStore.h"

#include "TempHome.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

using namespace velmora::platform;

// The start-up's device id: read an absent device key, write it, read it back
// and list the store, then drop the store. Run under valgrind this showed the
// shared string data freed twice when the write's backup step built its
// argument inside the co_await expression.
class DeviceKeyLifetimeTest : public TempHomeTest
{
};

TEST_F(DeviceKeyLifetimeTest, WrittenDeviceKeySurvivesReadsAndStoreReplacement)
{
    AppSecureStorage &storage = programSecureStorage();
    storage.setBackend(std::make_unique<InMemorySecureStore>());
    programBackup().resetForTests();

    EXPECT_EQ(QCoro::waitFor(storage.read(QStringLiteral("device_id"))), std::nullopt);
    const QString made = QStringLiteral("pos-") + QString::number(1700000000000);
    QCoro::waitFor(storage.write(QStringLiteral("device_id"), made));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QCoro::waitFor(storage.read(QStringLiteral("device_id"))), made);
    EXPECT_EQ(QCoro::waitFor(storage.readAll()).value(QStringLiteral("device_id")), made);
    QCoro::waitFor(storage.remove(QStringLiteral("device_id")));
    EXPECT_EQ(QCoro::waitFor(storage.read(QStringLiteral("device_id"))), std::nullopt);
    storage.setBackend(std::make_unique<InMemorySecureStore>());
    programBackup().resetForTests();
}
