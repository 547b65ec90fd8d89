// A save of the hardware configuration, and of routing and hardware together,
// cut short after each of its writes (the child process ends itself right
// after its N-th write to a store kept in a file): the reopened store holds the
// old set-up or the new one, whole, never a mixture.
#include "ChildTempFolder.h"
#include "TaskWait.h"
#include "fixtures/FileSecureStore.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/orderprinting/waiter/PrintSetupSaver.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/ThermalPrinterService.h"
#include "fixtures/ProgramServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

const char *const kCrashStoreVariable = "VELMORA_SETUP_CRASH_STORE";
const char *const kCrashExitVariable = "VELMORA_SETUP_CRASH_EXIT_AFTER";
const char *const kCrashKindVariable = "VELMORA_SETUP_CRASH_KIND";

// Every field differs between the two, so a mixture cannot pass for either.
HardwareConfig oldHardware()
{
    return HardwareConfig{.printerMode = PrinterMode::network,
                          .printerTarget = "10.0.0.5",
                          .printerPort = 9100,
                          .paperWidth = 80,
                          .cashDrawerMode = CashDrawerMode::serial,
                          .cashDrawerSerialPort = "/dev/ttyS0",
                          .nfcEnabled = false,
                          .printerBeep = false,
                          .controlPrinterTarget = "system:Nəzarət",
                          .printerTrailingLines = 0,
                          .reportsPrinterTarget = "system:Hesabat",
                          .useRasterPrinting = false,
                          .terminalName = "Kassa 1",
                          .kitchenPrinterTarget = "network:10.0.0.6",
                          .stationPrinters = {{"bar", "network:10.0.0.7"}}};
}

HardwareConfig newHardware()
{
    return HardwareConfig{
            .printerMode = PrinterMode::network,
            .printerTarget = "10.0.0.50",
            .printerPort = 9101,
            .paperWidth = 58,
            .cashDrawerMode = CashDrawerMode::serial,
            .cashDrawerSerialPort = "/dev/ttyUSB0",
            .nfcEnabled = true,
            .printerBeep = true,
            .controlPrinterTarget = "system:Nəzarət2",
            .printerTrailingLines = 3,
            .reportsPrinterTarget = "system:Hesabat2",
            .useRasterPrinting = true,
            .terminalName = "Kassa 2",
            .kitchenPrinterTarget = "network:10.0.0.60",
            .stationPrinters = {{"bar", "network:10.0.0.70"}, {"grill", "network:10.0.0.71"}}};
}

PrintRoutingConfig oldRouting()
{
    PrintRoutingConfig config;
    config.stations = {{"bar", "Bar"}};
    config.categoryStation = {{"drinks", "bar"}};
    return config;
}

PrintRoutingConfig newRouting()
{
    PrintRoutingConfig config;
    config.stations = {{"bar", "Bar"}, {"grill", "Grill"}};
    config.categoryStation = {{"drinks", "bar"}, {"kebab", "MAIN|grill"}};
    config.waiterOrderPrint = QStringLiteral("kitchen");
    config.waiterStations = {QStringLiteral("*")};
    return config;
}

// The store's keys holding `routing` and `hardware`, as an earlier save left them.
QMap<QString, QString> storedSetup(const PrintRoutingConfig &routing,
                                   const HardwareConfig &hardware)
{
    QMap<QString, QString> values;
    for (const SecureWrite &write : PrintRoutingService::batchOf(routing))
        values.insert(write.key, *write.value);
    for (const SecureWrite &write : HardwareConfigService::batchOf(hardware))
        values.insert(write.key, *write.value);
    return values;
}

struct Reopened
{
    PrintRoutingConfig routing;
    HardwareConfig hardware;
};

Reopened reopen(const QString &path)
{
    AppSecureStorage storage = terminalStoreOver(std::make_unique<FileSecureStore>(path));
    PrintLayoutHolder printLayout;
    ThermalPrinterService printer{printLayout};
    CashDrawerService drawer;
    PrintRoutingService routing(storage);
    HardwareConfigService hardware(storage, printer, printLayout, drawer);
    QCoro::waitFor(routing.ready());
    QCoro::waitFor(hardware.ready());
    return {routing.state(), hardware.state()};
}

// One cut point: a store holding the old set-up and the child that saves
// `kind` into it and ends itself after `exitAfter` writes.
struct CutRun
{
    CutRun(const QString &kind, int exitAfter)
        : exitAfter(exitAfter)
        , store(QDir(folder.path()).filePath(QStringLiteral("store.json")))
    {
        FileSecureStore::writeFile(store, storedSetup(oldRouting(), oldHardware()));
        QProcessEnvironment env = childTemp.environment();
        env.insert(kCrashStoreVariable, store);
        env.insert(kCrashExitVariable, QString::number(exitAfter));
        env.insert(kCrashKindVariable, kind);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SetupCrashChild.*")});
    }
    // True when the child saved everything before reaching its cut.
    bool finish()
    {
        EXPECT_TRUE(child.waitForFinished(60000)) << "cut after " << exitAfter;
        const QByteArray output = child.readAll();
        EXPECT_FALSE(output.contains("[  FAILED  ]")) << output.toStdString();
        return output.contains("setup saved");
    }

    const int exitAfter;
    const ChildTempFolder folder;
    const ChildTempFolder childTemp;
    const QString store;
    QProcess child;
};

void cutAfterEveryWrite(const QString &kind)
{
    // The cut points are independent, so a few children run at once: each
    // starts the whole test program, which dominates the test's time.
    constexpr int kAtOnce = 4;
    int cuts = 0;
    bool saved = false;
    for (int first = 1; first < 100 && !saved; first += kAtOnce) {
        std::vector<std::unique_ptr<CutRun>> runs;
        for (int exitAfter = first; exitAfter < first + kAtOnce; ++exitAfter)
            runs.push_back(std::make_unique<CutRun>(kind, exitAfter));
        for (const std::unique_ptr<CutRun> &run : runs) {
            SCOPED_TRACE(run->exitAfter);
            const bool savedAll = run->finish();
            if (saved)
                continue; // a cut past the last write: only waited for
            const Reopened found = reopen(run->store);
            const bool isOld = found.routing == oldRouting() && found.hardware == oldHardware();
            const bool isNew = found.hardware == newHardware()
                    && found.routing
                            == (kind == QLatin1String("hardware") ? oldRouting() : newRouting());
            EXPECT_TRUE(isOld || isNew) << "a mixture of the old and the new set-up";
            // The first write is the commit (the journal): any later end is new.
            EXPECT_TRUE(isNew);
            // Whatever was finished at the reopening, no journal is left over.
            EXPECT_FALSE(FileSecureStore::readFile(run->store)
                                 .contains(AppSecureStorage::batchJournalKey()));
            if (savedAll)
                saved = true;
            else
                ++cuts;
        }
    }
    EXPECT_TRUE(saved) << "the save never finished";
    // The journal, every key, and the journal's removal.
    EXPECT_GE(cuts, kind == QLatin1String("hardware") ? 20 : 21);
}

TEST(SetupCrash, HardwareSaveCutAfterAnyWriteLeavesOldOrNewWhole)
{
    cutAfterEveryWrite(QStringLiteral("hardware"));
}

TEST(SetupCrash, RoutingSaveCutAfterAnyWriteLeavesOldOrNewWhole)
{
    cutAfterEveryWrite(QStringLiteral("routing"));
}

TEST(SetupCrashChild, SavesUntilItEndsItself)
{
    const QString store = qEnvironmentVariable(kCrashStoreVariable);
    if (store.isEmpty())
        GTEST_SKIP() << "runs only as the child of SetupCrash";
    const int exitAfter = qEnvironmentVariableIntValue(kCrashExitVariable);
    AppSecureStorage storage =
            terminalStoreOver(std::make_unique<FileSecureStore>(store, exitAfter));
    PrintLayoutHolder printLayout;
    ThermalPrinterService printer{printLayout};
    CashDrawerService drawer;
    PrintRoutingService routing(storage);
    HardwareConfigService hardware(storage, printer, printLayout, drawer);
    QCoro::waitFor(routing.ready());
    QCoro::waitFor(hardware.ready());
    ASSERT_EQ(hardware.state(), oldHardware());
    Result<> saved;
    if (qEnvironmentVariable(kCrashKindVariable) == QLatin1String("hardware")) {
        saved = waitOrThrow(hardware.update(newHardware()));
    } else {
        PrintSetupSaver saver(storage, routing, hardware);
        saved = waitOrThrow(saver.save(newRouting(), newHardware()));
    }
    ASSERT_TRUE(saved.ok());
    printf("setup saved\n");
    fflush(stdout);
}

} // namespace
