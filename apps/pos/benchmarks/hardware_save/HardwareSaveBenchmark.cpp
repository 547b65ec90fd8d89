// A hardware save (HardwareConfigService::update: the batch's journal, its
// keys, the journal removed) in a private Secret Service beside writing the
// same keys one by one without a journal. The benchmark starts itself again
// inside a private session bus with its own keyring, so it never reaches the
// keyring of the person running it.
#include "../BenchPair.h"

#include "PrivateKeyringSession.h"

#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/ThermalPrinterService.h"
#include "platform/storage/AppSecureStorage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoroTask>

#include <cstdio>
#include <cstring>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// Tells the two runs of this one program apart: main() passes it to the copy it starts, and
// without it that copy would open yet another private session instead of measuring.
constexpr char kInsideArgument[] = "--inside-private-keyring";
constexpr int kRounds = 15;
// Keep this even. Each turn then starts on an odd n and ends on an even one (1 to 10, 11 to 20),
// so a turn's first save differs both from what is stored and from the last set-up the service
// itself saved.
constexpr int kSavesPerRound = 10;

// Two set-ups that differ in every value, saved in turn so each save changes them.
HardwareConfig setUp(int n)
{
    HardwareConfig config;
    config.printerMode = n % 2 ? PrinterMode::network : PrinterMode::usb;
    config.printerTarget = QStringLiteral("10.0.0.%1").arg(10 + n % 2);
    config.printerPort = quint16(9100 + n % 2);
    config.kitchenPrinterTarget = QStringLiteral("network:10.0.0.%1:9100").arg(20 + n % 2);
    config.terminalName = QStringLiteral("Kassa %1").arg(n % 2 + 1);
    config.printerTrailingLines = n % 2 ? 3 : 0;
    config.cashDrawerMode = n % 2 ? CashDrawerMode::serial : CashDrawerMode::viaPrinter;
    config.cashDrawerSerialPort = QStringLiteral("/dev/ttyUSB%1").arg(n % 2);
    return config;
}

int runInsidePrivateKeyring(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AppSecureStorage storage(QStringLiteral("velmora_pos_bench"), nullptr, nullptr);
    PrintLayoutHolder printLayout;
    ThermalPrinterService thermal{printLayout};
    CashDrawerService drawer;
    HardwareConfigService config(storage, thermal, printLayout, drawer);
    // Awaited before the first update, so the service's own start-up falls outside the timings.
    QCoro::waitFor(config.ready());
    // Once each untimed: the keyring's collection is open and every key exists.
    if (!BenchPair::waitForValue(config.update(setUp(0))))
        qFatal("the hardware save failed in the private keyring");

    // Starts at 1 because set-up 0 was just saved. Both lambdas advance this one counter, so
    // whichever runs next continues the alternation where the other stopped.
    int n = 1;
    const auto throughTheService = [&] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kSavesPerRound; ++i) {
            if (!BenchPair::waitForValue(config.update(setUp(n++))))
                qFatal("a hardware save failed");
        }
        // A sample is the mean of ten saves, so the p90 reported below ranks round means, not
        // single saves.
        return BenchPair::millisecondsOf(timer) / kSavesPerRound;
    };
    const auto keysOneByOne = [&] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kSavesPerRound; ++i) {
            // n moves once per save, not once per key: the loop's range is evaluated a single
            // time.
            for (const auto &[key, value] : setUp(n++).storedKeys())
                QCoro::waitFor(storage.write(key, value));
        }
        return BenchPair::millisecondsOf(timer) / kSavesPerRound;
    };
    const BenchPair::Samples samples =
            BenchPair::alternate(kRounds, throughTheService, keysOneByOne);
    BenchPair::reportMedians(QStringLiteral("hardware save (Secret Service)"), QStringLiteral("ms"),
                             samples,
                             QStringLiteral("%1 keys, p90 %2 ms")
                                     .arg(setUp(0).storedKeys().size())
                                     .arg(BenchPair::percentile(samples.project, 0.9), 0, 'f', 1));
    QCoro::waitFor(storage.deleteAll());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Checked before any application object exists, since a process may hold only one
    // QCoreApplication and the inner run creates its own.
    if (argc > 1 && std::strcmp(argv[1], kInsideArgument) == 0)
        return runInsidePrivateKeyring(argc, argv);

    QCoreApplication app(argc, argv);
    const QString missing = missingPrivateKeyringTool();
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "hardware save benchmark: %s is not installed\n", qPrintable(missing));
        return 1;
    }
    // Declared before the session, so the folder is removed only after the process object using it
    // is destroyed.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    // Set explicitly, because XDG values inherited from the caller would take precedence over the
    // new HOME.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    QProcess session;
    session.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!startInPrivateKeyring(
                session,
                {QCoreApplication::applicationFilePath(), QString::fromLatin1(kInsideArgument)},
                env)) {
        std::fprintf(stderr, "hardware save benchmark: the private keyring did not start\n");
        return 1;
    }
    // -1 lifts QProcess's default limit of 30 seconds, which a full run could exceed.
    session.waitForFinished(-1);
    // The exit code means something only after a normal exit; a crashed session counts as 1.
    return session.exitStatus() == QProcess::NormalExit ? session.exitCode() : 1;
}
