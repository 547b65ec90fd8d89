// The service mode as the program builds it on its route: with a network
// printer and a print-service queue configured for every role, the manager
// chooses the password, and the printer tab shows every destination ready,
// on its card and in the drawing; a test print from a card reaches the printer.
#include "FakeRawPrinter.h"
#include "core/app/TerminalServices.h"
#include "ProgramCupsd.h"
#include "TaskWait.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "platform/storage/AppSecureStorage.h"
#include "features/module/FeatureRegistry.h"
#include "features/servicemode/ServiceModeModule.h"
#include "features/servicemode/ServiceModeScreen.h"
#include "features/servicemode/ServicePanel.h"
#include "features/servicemode/ServicePrinterTab.h"
#include "ui/router/AppPages.h"
#include "fixtures/ProgramServices.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::pos;

namespace {

const bool kServiceModeCupsForProgram = ProgramCupsd::install();

TEST(ServiceModeEndToEnd, EveryConfiguredDestinationShowsReady)
{
    DisposableCupsd *cupsd = ProgramCupsd::running();
    if (!cupsd)
        GTEST_SKIP() << ProgramCupsd::whyNot().toStdString();
    FakeRawPrinter receipts;
    FakeRawPrinter kitchen;
    ASSERT_TRUE(cupsd->addRawQueue(QStringLiteral("Kitchen"), kitchen.port()))
            << cupsd->lastToolOutput().toStdString();

    HardwareConfigService &hardware = TerminalServices::current().hardwareConfig();
    PrintRoutingService &routing = TerminalServices::current().printRouting();
    const HardwareConfig hardwareBefore = hardware.state();
    const PrintRoutingConfig routingBefore = routing.state();
    HardwareConfig config = hardwareBefore;
    config.printerMode = PrinterMode::network;
    config.printerTarget = QStringLiteral("127.0.0.1");
    config.printerPort = receipts.port();
    config.kitchenPrinterTarget = QStringLiteral("Kitchen");
    config.controlPrinterTarget =
            QStringLiteral("printer:Kitchen|network:127.0.0.1:%1").arg(receipts.port());
    ASSERT_TRUE(waitOrThrow(hardware.update(config)).ok());
    PrintRoutingConfig stations = routingBefore;
    stations.stations = {{QStringLiteral("bar"), QStringLiteral("Bar")}};
    stations.historyReceiptPrinter = QStringLiteral("network:127.0.0.1:%1").arg(receipts.port());
    stations.historyKotPrinter = QStringLiteral("system:Kitchen");
    ASSERT_TRUE(waitOrThrow(routing.update(stations)).ok());
    waitOrThrow(programSecureStorage().remove(QStringLiteral("service_mode_password")));

    {
        FeatureRegistry registry;
        std::vector<std::unique_ptr<FeatureModule>> modules;
        const FeatureServices program = TerminalServices::current().featureServices();
        modules.push_back(std::make_unique<ServiceModeModule>(
                ServiceModeModule::Services{.lan = program.lan,
                                            .storage = programSecureStorage(),
                                            .log = program.diagnostics,
                                            .hardware = program.hardware,
                                            .routing = program.printRouting,
                                            .dispatch = program.printDispatch,
                                            .router = program.router}));
        registry.install(std::move(modules));
        std::unique_ptr<QWidget> page(AppPages::build(QStringLiteral("/settings/service-mode")));
        auto *screen = qobject_cast<ServiceModeScreen *>(page.get());
        ASSERT_NE(screen, nullptr);
        screen->resize(1366, 768);
        screen->show();
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return screen->stage() == ServiceModeScreen::Stage::setPassword; }, 10000));
        screen->findChild<QLineEdit *>(QStringLiteral("svcPassword"))
                ->setText(QStringLiteral("4321"));
        screen->findChild<QLineEdit *>(QStringLiteral("svcPasswordRepeat"))
                ->setText(QStringLiteral("4321"));
        screen->findChild<QPushButton *>(QStringLiteral("svcGateSubmit"))->click();
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return screen->stage() == ServiceModeScreen::Stage::unlocked; }, 10000));

        ServicePrinterTab *tab = screen->panel()->printerTab();
        ASSERT_TRUE(
                QTest::qWaitFor([&] { return !tab->isBusy() && !tab->rows().isEmpty(); }, 30000));
        // Main, kitchen, control, the bar station (the kitchen's printer) and both history buttons.
        ASSERT_EQ(tab->rows().size(), 6);
        const TopologyScene scene = tab->topology()->scene();
        ASSERT_EQ(scene.nodes.size(), 6);
        for (qsizetype i = 0; i < tab->rows().size(); ++i) {
            const PrintDestination &row = tab->rows()[i];
            SCOPED_TRACE(row.role.toStdString() + " " + row.rawTarget.toStdString());
            ASSERT_TRUE(row.probe.has_value());
            EXPECT_TRUE(row.probe->ok) << row.probe->summary.toStdString();
            for (const DestinationPart &part : row.parts)
                EXPECT_TRUE(part.probe && part.probe->ok) << part.target.toStdString();
            EXPECT_EQ(scene.nodes[i].ok, std::optional<bool>(true));
        }

        // The first card's test print reaches the receipt printer.
        const QList<QPushButton *> tests =
                tab->findChildren<QPushButton *>(QStringLiteral("svcTestPrint"));
        ASSERT_EQ(tests.size(), 6);
        // (The probes' connections carried no bytes.)
        tests.first()->click();
        const QByteArray testPage = PrintDispatch::testBytes(config.paperWidth);
        EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    for (const QByteArray &bytes : receipts.connections())
                        if (bytes.endsWith(testPage))
                            return true;
                    return false;
                },
                20000));
    }
    ASSERT_TRUE(waitOrThrow(hardware.update(hardwareBefore)).ok());
    ASSERT_TRUE(waitOrThrow(routing.update(routingBefore)).ok());
}

} // namespace
