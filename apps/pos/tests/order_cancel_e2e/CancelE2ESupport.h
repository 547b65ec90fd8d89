#pragma once

#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "core/sync/SyncService.h"

#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"
#include "fixtures/ProgramServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

// What the terminal runs of this folder share: each is a second run of this
// program (the terminal's services learn the server address once per
// process), signed in to the demo back end as its cashier on a device of its
// own, its kitchen tickets going to a raw printer of the run's own.
namespace cancel_e2e {

constexpr int kWaitMs = 40000;

// A run of this program for the tests of `filter`, pointed at `demo`, with
// `environment` added; its temporary folder goes with it.
struct TerminalRun
{
    explicit TerminalRun(QString runName)
        : name(std::move(runName))
    {
    }
    void start(const DemoBackendProcess &demo, const QString &filter,
               const QList<QPair<QString, QString>> &environment)
    {
        QProcessEnvironment env = temp.environment();
        env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo.baseUrl());
        for (const auto &[key, value] : environment)
            env.insert(key, value);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=") + filter});
    }
    // Checks a finished run passed its one test.
    void expectPassed(bool ended)
    {
        if (!ended) {
            process.kill();
            process.waitForFinished(5000);
        }
        SCOPED_TRACE(name.toStdString());
        const QByteArray output = process.readAll();
        EXPECT_TRUE(ended) << "the run did not finish:\n" << output.toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test") && !output.contains("[  SKIPPED ]"))
                << output.toStdString();
    }

    QString name;
    ChildTempFolder temp;
    QProcess process;
};

// Marker files in a folder the runs share, to take turns.
inline QString markerPath(const char *folderVariable, const QString &name)
{
    return QDir(qEnvironmentVariable(folderVariable)).filePath(name);
}
inline void mark(const char *folderVariable, const QString &name)
{
    QFile file(markerPath(folderVariable, name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}
inline bool waitForMark(const char *folderVariable, const QString &name)
{
    return QTest::qWaitFor([&] { return QFile::exists(markerPath(folderVariable, name)); },
                           kWaitMs);
}

// Signs in as the demo cashier on device `deviceId` and pulls the menu, the
// tables and the open orders.
inline void signInCashierOn(const QString &deviceId)
{
    waitOrThrow(
            programSecureStorage().write(velmora::platform::SecureStoreKeys::kDeviceId, deviceId));
    velmora::pos::AuthService &auth = velmora::pos::TerminalServices::current().authService();
    ASSERT_TRUE(QCoro::waitFor(auth.checkBrand(QStringLiteral("velmora-demo"))));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithEmail(QStringLiteral("owner@velmora-demo.test"),
                                                   QStringLiteral("demo1234"))));
    const velmora::platform::Result<> signedIn =
            QCoro::waitFor(auth.loginWithPin(QStringLiteral("3333")));
    ASSERT_TRUE(signedIn) << signedIn.failure().message.toStdString();
    ASSERT_EQ(auth.state().normalizedRole(), QStringLiteral("CASHIER"));
    waitOrThrow(velmora::pos::TerminalServices::current().sync().syncNow());
}

// Kitchen tickets and chits to `kitchen`, receipts to `receipts`.
inline void useRawPrinters(const FakeRawPrinter &kitchen, const FakeRawPrinter &receipts)
{
    velmora::pos::HardwareConfig hardware;
    hardware.printerMode = velmora::pos::PrinterMode::usb;
    hardware.kitchenPrinterTarget = QStringLiteral("network:127.0.0.1:%1").arg(kitchen.port());
    hardware.printerTarget = QStringLiteral("network:127.0.0.1:%1").arg(receipts.port());
    ASSERT_TRUE(waitOrThrow(
            velmora::pos::TerminalServices::current().hardwareConfig().update(hardware)));
}

// The cancellation chits a printer got (each one connection).
inline int chitsAt(const FakeRawPrinter &printer)
{
    int chits = 0;
    for (const QByteArray &bytes : printer.connections())
        if (bytes.contains("!!! LEGV !!!"))
            ++chits;
    return chits;
}

inline int pendingEntries()
{
    velmora::pos::AppDatabase &db = velmora::pos::TerminalServices::current().database();
    return waitOrThrow(db.syncQueue().count(db.syncQueue().col("status").eq("pending")));
}

// Pushes until nothing is left to send (each push sends one batch).
inline void pushEverything()
{
    for (int round = 0; round < 20 && pendingEntries() > 0; ++round)
        waitOrThrow(velmora::pos::TerminalServices::current().sync().pushPending());
    ASSERT_EQ(pendingEntries(), 0);
}

} // namespace cancel_e2e
