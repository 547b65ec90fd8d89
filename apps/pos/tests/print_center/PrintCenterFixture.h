/*
 * Wires the services of the print centre onto the kitchen-send fixture and opens the screen on a
 * chosen tab. Services that need the base fixture's database or orders are built in SetUp and
 * released in TearDown before the base goes; the rest are plain members created in declaration
 * order. `deps` ties them together for a screen, which must therefore be closed before TearDown.
 * The static helpers find and press widgets by object name and read the toast, which is how the
 * tests see the outcome of most actions.
 */
#pragma once

#include "fixtures/KitchenSendFixture.h"

#include "RenderFile.h"
#include "TestPaths.h"

#include "features/printcenter/PrintCenterScreen.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "core/orderprinting/JournalReprint.h"
#include "core/hardware/printer/PrintLedger.h"
#include "printing/ThermalPrinterService.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/InMemorySecureStore.h"
#include "uikit/DataLabel.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"
#include "fixtures/ProgramServices.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The print centre over the order service's store, a fake back end, its own
// hardware configuration and routing, with stand-ins for the three embedded
// settings screens.
class PrintCenterFixture : public KitchenSendFixture
{
protected:
    // The base runs first because the ledger and the reprint service are built from `*db` and
    // `*orders`, which it provides.
    void SetUp() override
    {
        KitchenSendFixture::SetUp();
        settings = std::make_unique<velmora::pos::SettingsService>(programSecureStorage(),
                                                                   printLayout);
        // Settings load through the event loop, and a test that compares values before and after a
        // change needs the loaded ones. On a timeout SetUp ends here with the later pointers still
        // null; the test body is then skipped, and TearDown copes because resetting a null pointer
        // does nothing.
        ASSERT_TRUE(QTest::qWaitFor([this] { return settings->isLoaded(); }, 5000));
        ledger = std::make_unique<velmora::pos::PrintLedger>(*db);
        // Sending goes through a function, so a test can replace this object with one whose
        // transport fails before it opens a screen.
        reprint = std::make_unique<velmora::pos::JournalReprint>(
                programPrintJournal(), *ledger, *orders, [](QString target, QByteArray bytes) {
                    return velmora::pos::PrintDispatch::sendRaw(std::move(target), std::move(bytes),
                                                                quickNetwork());
                });
        // Both services prepare themselves asynchronously; waiting keeps a test from configuring
        // them halfway.
        QCoro::waitFor(hardware.ready());
        QCoro::waitFor(routingService.ready());
        // Toasts stay for a minute, far longer than the eight seconds `toastSays` waits, so a
        // message can't vanish before it is read. It also means that an old toast is still there
        // when the next action starts.
        velmora::uikit::TopToast::setDisplayDuration(std::chrono::milliseconds(60000));
    }
    // Runs against the order of SetUp: `reprint` works on the ledger and the ledger on the
    // database, so each goes before what it uses.
    void TearDown() override
    {
        reprint.reset();
        ledger.reset();
        settings.reset();
        KitchenSendFixture::TearDown();
    }

    // Gathers the services for one screen. It is called anew for each `open`, so a service
    // replaced by a test beforehand is the one the screen gets.
    velmora::pos::PrintCenterDeps deps()
    {
        const auto standIn = [](const char *name) {
            return [name]() -> QWidget * {
                auto *page = new QLabel(QString::fromLatin1(name));
                page->setObjectName(QString::fromLatin1(name));
                return page;
            };
        };
        // The layout and the time are passed as functions that read this fixture when called, so a
        // changed `clock` is seen by later calls. Navigation is swallowed.
        return velmora::pos::PrintCenterDeps{
                .printerTab = standIn("standInHardware"),
                .routingTab = standIn("standInRouting"),
                .receiptTab = standIn("standInReceipt"),
                .settings = *settings,
                .hardware = hardware,
                .printLayout = [this] { return printLayout.current(); },
                .routing = routingService,
                .journal = programPrintJournal(),
                .reprint = *reprint,
                .dispatch = programPrintDispatch(),
                .api = *api,
                .now = [this] { return clock; },
                .network = quickNetwork(),
                .go = [](const QString &) {}};
    }

    // Waits until the window is exposed, so visibility checks and grabbed pictures are meaningful.
    // It uses EXPECT because a fatal assertion can't be used in a function that returns a value.
    std::unique_ptr<velmora::pos::PrintCenterScreen> open(int tab)
    {
        auto screen = std::make_unique<velmora::pos::PrintCenterScreen>(deps(), tab);
        screen->resize(1366, 768);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return screen;
    }

    // Stores the configuration and waits for the result. Tests call it before `open`, so the
    // screen starts with these printers.
    void configure(velmora::pos::HardwareConfig config)
    {
        ASSERT_TRUE(waitOrThrow(hardware.update(std::move(config))));
    }

    // Searches all descendants. A missing widget is reported and returned as null, so a caller
    // that dereferences the result directly relies on the widget being there.
    template<typename T = QWidget>
    static T *child(QWidget *in, const char *name)
    {
        T *found = in->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // The click handler runs before this returns, though work it starts may still be going on. A
    // disabled button ignores the click.
    static void press(QWidget *in, const char *name)
    {
        if (auto *button = child<QAbstractButton>(in, name))
            button->click();
    }
    // The text of the toast on screen; empty without one.
    static QString toastText()
    {
        QWidget *toast = velmora::uikit::TopToast::current();
        if (!toast)
            return {};
        const auto *content =
                toast->findChild<velmora::uikit::DataLabel *>(QStringLiteral("TopToastContent"));
        return content ? content->text() : QString();
    }
    // Waits for the exact text. A toast with the same text left by an earlier action satisfies it
    // at once, so a test that repeats a message has to replace the toast in between.
    static bool toastSays(const QString &text)
    {
        return QTest::qWaitFor([&] { return toastText() == text; }, 8000);
    }
    // The colour of the toast on screen (red for an error); invalid without one.
    static QColor toastFill()
    {
        QWidget *toast = velmora::uikit::TopToast::current();
        const auto *card = toast
                ? toast->findChild<velmora::uikit::RoundedPanel *>(QStringLiteral("TopToastCard"))
                : nullptr;
        return card ? card->fill() : QColor();
    }

    // Saves a picture of the widget for looking at; nothing compares it. The short wait lets
    // pending layout and painting finish first.
    void render(QWidget *screen, const QString &name)
    {
        const QString folder = testOutputPath(QStringLiteral("print_center"));
        ASSERT_TRUE(QDir().mkpath(folder));
        QTest::qWait(50);
        EXPECT_TRUE(saveRender(screen->grab(), folder + QLatin1Char('/') + name + ".png"));
    }

    // Kept in memory, so the printers a test configures are gone with the fixture. Configuration
    // and routing share this store, and it stands before both because their constructors take it.
    velmora::platform::AppSecureStorage hardwareStore{
            terminalStoreOver(std::make_unique<velmora::platform::InMemorySecureStore>())};
    // One holder shared by the settings, the thermal printer service and the hardware
    // configuration, so they work with the same layout.
    velmora::printing::PrintLayoutHolder printLayout;
    velmora::printing::ThermalPrinterService thermal{printLayout};
    velmora::pos::CashDrawerService drawer;
    velmora::pos::HardwareConfigService hardware{hardwareStore, thermal, printLayout, drawer};
    velmora::pos::PrintRoutingService routingService{hardwareStore};
    // These three are pointers because they can only be built once the base fixture's SetUp has
    // run.
    std::unique_ptr<velmora::pos::PrintLedger> ledger;
    std::unique_ptr<velmora::pos::SettingsService> settings;
    std::unique_ptr<velmora::pos::JournalReprint> reprint;
    // Taken once when the fixture is created and standing still from then on; a test that needs a
    // certain day sets it before opening the screen.
    QDateTime clock = QDateTime::currentDateTime();
};
