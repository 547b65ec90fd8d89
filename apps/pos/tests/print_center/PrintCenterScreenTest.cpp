// The print centre on real widgets: the tab it opens, the failure badge, the
// automatic-printing switches and the raster test page on a raw printer, the
// printer services against raw printers (a kitchen ticket sent again becomes
// "SENT"), the day's print events and the day report from a fake back end.
#include "PrintCenterFixture.h"

#include "features/printcenter/BehaviorTab.h"
#include "features/printcenter/PrintEventsTab.h"
#include "features/printcenter/PrintCenterTile.h"
#include "features/printcenter/PrinterServicesTab.h"
#include "features/printcenter/ReportsTab.h"

#include "uikit/Buttons.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/WidgetStyle.h"
#include "theme/AppTheme.h"
#include "fixtures/ProgramServices.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::pos;
using namespace velmora::printing;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

class PrintCenterScreenTest : public PrintCenterFixture
{
};

// Width in dots of the GS v 0 picture in the bytes.
int rasterWidth(const QByteArray &bytes)
{
    // The length is given explicitly so that exactly these three command bytes are searched for.
    // One mode byte follows them, then the width as a low and a high byte, counted in bytes of
    // eight dots.
    const qsizetype at = bytes.indexOf(QByteArray("\x1d\x76\x30", 3));
    // No picture, or a header cut off before its width, gives -1, which matches no expected width.
    if (at < 0 || at + 5 >= bytes.size())
        return -1;
    // For 80 mm paper the width bytes are 72 and 0, so 8 * (72 + 0) = 576 dots; 48 and 0 give 384.
    // The casts matter where `char` is signed, because a byte of 128 or more would otherwise count
    // as negative.
    return 8 * (quint8(bytes.at(at + 4)) + 256 * quint8(bytes.at(at + 5)));
}

// Tab 5 is left out of the table and reached through the tab bar at the end, so both ways of
// showing a tab are covered.
TEST_F(PrintCenterScreenTest, OpensTheTabItIsGivenAndBuildsEachTabWhenShown)
{
    const QList<QPair<int, QString>> cases{{0, "standInHardware"},     {1, "standInRouting"},
                                           {2, "standInReceipt"},      {3, "printCenterBehavior"},
                                           {4, "printCenterServices"}, {6, "printCenterReports"}};
    for (const auto &[tab, content] : cases) {
        SCOPED_TRACE(tab);
        const auto screen = open(tab);
        EXPECT_EQ(screen->currentTab(), tab);
        ASSERT_TRUE(screen->tabContent(tab));
        EXPECT_EQ(screen->tabContent(tab)->objectName(), content);
        // A null content pointer means the tab was not built, so opening one tab must not start
        // the work of the other six.
        for (int other = 0; other < 7; ++other)
            if (other != tab)
                EXPECT_FALSE(screen->tabContent(other)) << "tab " << other << " not built yet";
    }
    const auto screen = open(0);
    // The content is read right after the index changes, so the switch itself has to build it.
    child<QTabBar>(screen.get(), "printCenterTabs")->setCurrentIndex(5);
    EXPECT_EQ(screen->tabContent(5)->objectName(), QStringLiteral("printCenterEvents"));
}

// Changes the journal while the screen stays open. The badge counts only entries that failed: of
// the three recorded here "a" and "c" did, which makes 2. No waiting stands between a change and
// its check, so the badge has to follow at once.
TEST_F(PrintCenterScreenTest, TheBadgeFollowsTheFailedPrintsWhileTheScreenIsOpen)
{
    PrintJournal &journal = programPrintJournal();
    journal.record("a", "A", false, "usb:x");
    journal.record("b", "B", true, "usb:x");
    journal.record("c", "C", false, "usb:x");
    const auto screen = open(0);
    auto *badge = child<DataLabel>(screen.get(), "printCenterBadge");
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QStringLiteral("2"));
    // Resolving one of the two failures lowers the count without removing the entry that printed.
    journal.resolve(journal.failed().first().id);
    EXPECT_EQ(badge->text(), QStringLiteral("1"));
    journal.clear();
    // At zero the badge disappears instead of showing "0", and the next failure brings it back.
    EXPECT_FALSE(badge->isVisible());
    journal.record("d", "D", false, "usb:x");
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QStringLiteral("1"));
}

// Guards against a lost update. If the second toggle wrote a copy of the settings taken before the
// first, automatic receipts would be switched on again.
TEST_F(PrintCenterScreenTest, EachSwitchChangesOnlyItsOwnSettingEvenWhenTogglesFollowQuickly)
{
    const auto screen = open(3);
    const RestaurantSettings before = settings->state();
    press(screen.get(), "pcAutoReceipt");
    // Pressed without running the event loop after the first press, so the first save may still be
    // under way.
    press(screen.get(), "pcAutoKot");
    ASSERT_TRUE(toastSays(QStringLiteral("✓ Yadda saxlanıldı")));
    // The toast may already come from the first save, so the second setting is waited for
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings->state().autoPrintKot; }, 5000));
    const RestaurantSettings after = settings->state();
    EXPECT_FALSE(after.autoPrintReceipt) << "the second toggle carried the first";
    EXPECT_FALSE(after.autoPrintKot);
    EXPECT_EQ(after.cashDrawerAutoOpen, before.cashDrawerAutoOpen);
    // Turning both switches back on in the copy must give the old stored values exactly, which
    // proves that no other setting was touched.
    EXPECT_EQ(after.copyWith({.autoPrintReceipt = true, .autoPrintKot = true}).toStoredValues(),
              before.toStoredValues());
    EXPECT_FALSE(child<ToggleSwitch>(screen.get(), "pcAutoReceipt")->isChecked());
    // A second service over the same storage reads the values afresh, so this checks what was
    // written and not what the first service holds in memory. It gets a layout holder of its own
    // and leaves the shared one alone.
    PrintLayoutHolder reloadedLayout;
    SettingsService reloaded(programSecureStorage(), reloadedLayout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded.isLoaded(); }, 5000));
    EXPECT_FALSE(reloaded.state().autoPrintReceipt);
    EXPECT_FALSE(reloaded.state().autoPrintKot);
}

// Sends the test page once for each kind of target. The paper width decides the picture: 576 dots
// for 80 mm and 384 for 58 mm. The target decides whether bytes leave at all, so USB mode with a
// network target still reaches the fake printer, while a bridge target or an empty one opens no
// connection.
TEST_F(PrintCenterScreenTest, TheRasterTestPageFitsThePaperOnEachRoad)
{
    FakeRawPrinter printer;
    struct Case
    {
        const char *name;
        PrinterMode mode;
        QString target;
        int paper;
        int dots; // 0: nothing printed
        QString toast;
    };
    const QString sent = QStringLiteral("Raster test çeki göndərildi ✓");
    const QString failed = QStringLiteral("Test çap alınmadı — jurnalı yoxla.");
    const QList<Case> cases{
            {"network, 80 mm", PrinterMode::network, "127.0.0.1", 80, 576, sent},
            {"network, 58 mm", PrinterMode::network, "127.0.0.1", 58, 384, sent},
            {"usb mode, the printer's own target", PrinterMode::usb, networkTarget(printer), 58,
             384, sent},
            {"a print-bridge target takes no bytes", PrinterMode::bridge, "usb:XP-80C", 80, 0,
             failed},
            {"no main printer", PrinterMode::bridge, "", 80, 0,
             QStringLiteral("Əsas printer marşrutu təyin edilməyib.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HardwareConfig config;
        config.printerMode = c.mode;
        config.printerTarget = c.target;
        config.printerPort = printer.port();
        config.paperWidth = c.paper;
        configure(config);
        // One fake printer serves all the cases and its counts keep growing, so each case is
        // measured from here.
        const int before = printer.connectionCount();
        const auto screen = open(3);
        auto *section = child<RasterSection>(screen.get(), "printCenterRaster");
        press(screen.get(), "pcRasterTest");
        press(screen.get(), "pcRasterTest"); // a second press while sending does nothing
        ASSERT_TRUE(toastSays(c.toast)) << toastText().toStdString();
        // Checked after the toast: by the time the result is announced the section must be free
        // again and its button usable.
        EXPECT_FALSE(section->sending());
        EXPECT_TRUE(child<QPushButton>(screen.get(), "pcRasterTest")->isEnabled());
        if (c.dots == 0) {
            EXPECT_EQ(printer.connectionCount(), before);
            continue;
        }
        // `before` counted connections, and each earlier case waited for its own to finish, so the
        // two counts can be compared. Exactly one more means the second press sent nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return printer.finishedCount() == before + 1; }, 5000));
        EXPECT_EQ(rasterWidth(printer.connections().last()), c.dots);
        EXPECT_EQ(programPrintJournal().jobs().first().label, QStringLiteral("Raster test çap"));
    }
}

// Choosing the method that is already active must not write the configuration; choosing the other
// one must.
TEST_F(PrintCenterScreenTest, ChoosingTheMethodSavesOnlyWhenItChanges)
{
    const auto screen = open(3);
    QSignalSpy stored(&hardware, &HardwareConfigService::changed);
    press(screen.get(), "pcMethodText"); // already the text method
    // A save would happen asynchronously, so a missing signal means something only after the event
    // loop has had time to deliver it.
    QTest::qWait(100);
    EXPECT_EQ(stored.count(), 0);
    press(screen.get(), "pcMethodRaster");
    ASSERT_TRUE(QTest::qWaitFor([&] { return hardware.state().useRasterPrinting; }, 5000));
    // Both tiles are checked, since the new choice also has to clear the old one.
    EXPECT_TRUE(child<PrintCenterTile>(screen.get(), "pcMethodRaster")->isChosen());
    EXPECT_FALSE(child<PrintCenterTile>(screen.get(), "pcMethodText")->isChosen());
}

// Whether `tile` draws something in the control colour in its right end,
// where the chosen card's check mark stands.
bool drawsCheckMark(PrintCenterTile *tile)
{
    // Looks only at a strip from 40 to 10 pixels before the right edge and six pixels either side
    // of the middle. For a tile of 300 by 60 at ratio 1 that is x from 260 to 289 and y from 24 to
    // 35.
    const QImage shown = tile->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor mark = AppTheme::controlText();
    // The grabbed picture is measured in device pixels and the tile in logical ones, so each
    // distance is multiplied by the ratio.
    const qreal dpr = shown.devicePixelRatio();
    const int right = int(tile->width() * dpr);
    for (int x = right - int(40 * dpr); x < right - int(10 * dpr); ++x)
        for (int y = int(tile->height() * dpr / 2 - 6 * dpr);
             y < int(tile->height() * dpr / 2 + 6 * dpr); ++y) {
            const QColor c = shown.pixelColor(x, y);
            // The differences of the three channels are added and may reach 29, which accepts
            // slightly blended edge pixels of a thin mark.
            if (qAbs(c.red() - mark.red()) + qAbs(c.green() - mark.green())
                        + qAbs(c.blue() - mark.blue())
                < 30)
                return true;
        }
    return false;
}

// The text method is the initial choice, so its card must draw the mark and the raster card must
// not. `isChosen` alone would not show that the mark is really painted.
TEST_F(PrintCenterScreenTest, MethodCardsAndToolTilesShowTheirIconsAndTheChoiceItsCheckMark)
{
    const auto behaviour = open(3);
    auto *text = child<PrintCenterTile>(behaviour.get(), "pcMethodText");
    auto *raster = child<PrintCenterTile>(behaviour.get(), "pcMethodRaster");
    EXPECT_EQ(text->title(), QStringLiteral("Köhnə üsul"));
    EXPECT_EQ(raster->subtitle(), QStringLiteral("Ə, ş, İ olduğu kimi"));
    for (PrintCenterTile *card : {text, raster})
        EXPECT_NE(card->glyph().codepoint, 0u) << card->objectName().toStdString();
    EXPECT_TRUE(text->isChosen());
    EXPECT_TRUE(drawsCheckMark(text));
    EXPECT_FALSE(drawsCheckMark(raster));
    render(behaviour.get(), QStringLiteral("method-cards"));

    const auto services = open(4);
    const QList<std::pair<const char *, QString>> tools{
            {"pcToolReset", QStringLiteral("Printeri sıfırla")},
            {"pcToolCheck", QStringLiteral("Hamısını yoxla")},
            {"pcToolFeed", QStringLiteral("Kağız ver")},
            {"pcToolCut", QStringLiteral("Kağızı kəs")}};
    for (const auto &[name, title] : tools) {
        SCOPED_TRACE(name);
        auto *tile = child<PrintCenterTile>(services.get(), name);
        EXPECT_EQ(tile->title(), title);
        EXPECT_NE(tile->glyph().codepoint, 0u);
        // Tools are actions and not alternatives, so none of them may look chosen.
        EXPECT_FALSE(tile->isChosen());
    }
    render(services.get(), QStringLiteral("tool-tiles"));
}

// A printer that comes back on the port a refused one had.
class ListenerOnPort : public QObject
{
public:
    // Listens on the given port and not on a free one, because the failed job in the journal
    // carries the address of the printer that refused it.
    explicit ListenerOnPort(quint16 port)
    {
        m_server.listen(QHostAddress::LocalHost, port);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One `newConnection` signal can stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                const qsizetype index = m_received.size();
                m_received.append(QByteArray());
                // Keeps the position and not a reference, because a later connection appends to
                // the list and may move its contents. Bytes can arrive in several pieces and are
                // joined here.
                connect(socket, &QTcpSocket::readyRead, this,
                        [this, socket, index] { m_received[index] += socket->readAll(); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    // A connection counts as finished when the sender closes it; the test waits
                    // for this before it compares the bytes.
                    ++m_finished;
                    // The socket is still emitting its signal here, so it may not be deleted
                    // directly.
                    socket->deleteLater();
                });
            }
        });
    }
    QList<QByteArray> connections() const { return m_received; }
    int finished() const { return m_finished; }

private:
    QTcpServer m_server;
    QList<QByteArray> m_received;
    int m_finished = 0;
};

// Two failures are in the journal, a kitchen ticket with its bytes and a receipt without any. Once
// a printer answers on the same port, the retry must send the first, mark its products as sent and
// leave the second as failed.
TEST_F(PrintCenterScreenTest, RetryingFailedPrintsSendsTheTicketAgainAndLeavesTheRest)
{
    auto kitchen = std::make_unique<FakeRawPrinter>(
            FakeRawPrinter::Options{.mode = FakeRawPrinterMode::refuse});
    // Read now, because the refusing printer is destroyed before the new listener needs the
    // number.
    const quint16 port = kitchen->port();
    HardwareConfig config;
    config.printerMode = PrinterMode::bridge;
    config.printerTarget = QStringLiteral("usb:XP-80C");
    config.kitchenPrinterTarget = networkTarget(*kitchen);
    configure(config);
    const OrderEntity placed = orderOf({"hot", "salad"});
    // The refused send returns false and leaves the failed entry whose bytes are kept below, to be
    // compared with what the retry delivers.
    EXPECT_FALSE(send(config, placed, PrintRoutingConfig{}).value());
    const QByteArray ticket = programPrintJournal().failed().first().bytes;
    // Without bytes there is nothing to send again, so this entry counts as a failure but gets no
    // print button.
    programPrintJournal().record(QByteArray(), QStringLiteral("Böyük çek"), false,
                                 networkTarget(*kitchen));

    const auto screen = open(4);
    EXPECT_EQ(child<DataLabel>(screen.get(), "pcFailedCount")->text(),
              QStringLiteral("2 çap ÇIXMADI"));
    EXPECT_EQ(screen->findChildren<QAbstractButton *>(QStringLiteral("pcReprint")).size(), 1)
            << "the entry without bytes shows no print button";

    // The old printer has to give up the port before the listener can take it.
    kitchen.reset();
    ListenerOnPort back(port);
    press(screen.get(), "pcRetryAll");
    ASSERT_TRUE(toastSays(QStringLiteral("1 çap təkrar göndərildi."))) << toastText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return back.finished() == 1; }, 5000));
    // The same bytes as in the failed attempt: the retry repeats the stored ticket and does not
    // build a new one.
    EXPECT_EQ(back.connections().first(), ticket);
    // Both products of the order become sent only now, through the retry.
    EXPECT_EQ(sentProducts(placed.id()).size(), 2);
    ASSERT_EQ(programPrintJournal().failed().size(), 1);
    EXPECT_EQ(programPrintJournal().failed().first().label, QStringLiteral("Böyük çek"));
    EXPECT_EQ(child<DataLabel>(screen.get(), "pcFailedCount")->text(),
              QStringLiteral("1 çap ÇIXMADI"));
    EXPECT_EQ(child<DataLabel>(screen.get(), "printCenterBadge")->text(), QStringLiteral("1"));

    // The print bridge's printer takes no bytes from the terminal.
    press(screen.get(), "pcToolCheck");
    // The check contacts the printers asynchronously, so the first row is waited for.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !screen->findChildren<QWidget *>("pcCheckRow").isEmpty(); }, 8000));
    QStringList rows;
    for (QWidget *row : screen->findChildren<QWidget *>("pcCheckRow"))
        rows << static_cast<DataLabel *>(row)->text();
    // The main printer is a bridge target and counts as unreachable, while the kitchen target is
    // answered by the listener, which is still open.
    EXPECT_EQ(rows, (QStringList{"✗ Kassa  ƏLAQƏ YOXDUR", "✓ Mətbəx (əsas)  əlaqə var"}));

    press(screen.get(), "pcJournalClear");
    EXPECT_TRUE(programPrintJournal().jobs().isEmpty());
    EXPECT_FALSE(child<DataLabel>(screen.get(), "printCenterBadge")->isVisible());
}

// An action that fails on its way (the store, the journal, the transport
// throwing) is said, never ended silently with the busy state cleared.
TEST_F(PrintCenterScreenTest, AReprintOrRetryThatFailsOnItsWaySaysSo)
{
    // Has to be replaced before `open`, because that is when the screen is given the reprint
    // service.
    reprint = std::make_unique<JournalReprint>(programPrintJournal(), *ledger, *orders,
                                               [](QString, QByteArray) -> QCoro::Task<bool> {
                                                   throw std::runtime_error("transport gone");
                                                   // Never reached, but it makes the lambda a
                                                   // coroutine. The exception then travels inside the
                                                   // returned task and appears where that is awaited;
                                                   // without this line it would be thrown by the call
                                                   // itself.
                                                   co_return false;
                                               });
    // The entry has bytes, so it gets a print button and the transport is actually called.
    programPrintJournal().record(QByteArrayLiteral("\x1b@ticket"), QStringLiteral("Mətbəx"), false,
                                 QStringLiteral("tcp:127.0.0.1:9"));
    const auto screen = open(4);
    press(screen.get(), "pcReprint");
    EXPECT_TRUE(toastSays(QStringLiteral("Çap alınmadı."))) << toastText().toStdString();
    press(screen.get(), "pcRetryAll");
    EXPECT_TRUE(toastSays(QStringLiteral("Təkrar cəhd alınmadı — printeri yoxlayın.")))
            << toastText().toStdString();
    // Neither of the two attempts may mark the entry as printed.
    EXPECT_EQ(programPrintJournal().failed().size(), 1);
}

// What the printers answered decides the toast: a retry after which nothing
// printed, or a check that broke off on its way, is an error in red, and the
// broken check shows no rows as if it had an answer.
TEST_F(PrintCenterScreenTest, ARetryThatPrintsNothingOrABrokenCheckIsAnError)
{
    // This printer stays refusing for the whole test, so the retry runs through to its end and
    // still prints nothing.
    FakeRawPrinter kitchen(FakeRawPrinter::Options{.mode = FakeRawPrinterMode::refuse});
    HardwareConfig config;
    config.printerMode = PrinterMode::bridge;
    config.printerTarget = QStringLiteral("usb:XP-80C");
    config.kitchenPrinterTarget = networkTarget(kitchen);
    configure(config);
    programPrintJournal().record(QByteArrayLiteral("\x1b@ticket"), QStringLiteral("Mətbəx"), false,
                                 networkTarget(kitchen));
    // The tools' pause between two attempts on the refusing printer breaks
    // off; the journal's retries go their own way and simply find it down.
    PrintCenterDeps broken = deps();
    // Throws in the pause between attempts, which makes the tools' check break off instead of
    // reporting the printer as down.
    broken.network.sleep = [](std::chrono::milliseconds) -> QCoro::Task<> {
        throw std::runtime_error("network gone");
        co_return;
    };
    // Built by hand because `open` would use the unchanged dependencies.
    PrintCenterScreen screen(broken, 4);
    screen.resize(1366, 768);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    const QColor red = AppTheme::color(Semantic::danger);

    press(&screen, "pcRetryAll");
    ASSERT_TRUE(toastSays(QStringLiteral("Təkrar cəhd alınmadı — printeri yoxlayın.")))
            << toastText().toStdString();
    EXPECT_EQ(toastFill(), red);
    // The entry stays failed, so it can be tried again later.
    EXPECT_EQ(programPrintJournal().failed().size(), 1);

    press(&screen, "pcToolCheck");
    ASSERT_TRUE(toastSays(QStringLiteral("Printerləri yoxlamaq alınmadı.")))
            << toastText().toStdString();
    EXPECT_EQ(toastFill(), red);
    EXPECT_TRUE(screen.findChildren<QWidget *>("pcCheckRow").isEmpty());
    EXPECT_TRUE(child<QAbstractButton>(&screen, "pcToolCheck")->isEnabled())
            << "the busy state ends with the failure";
}

// With bridge mode and no target set, each of the four tools has to stop with the same message
// before it sends anything.
TEST_F(PrintCenterScreenTest, ToolsWithoutAnyPrinterSendNothing)
{
    HardwareConfig none;
    none.printerMode = PrinterMode::bridge;
    configure(none);
    const auto screen = open(4);
    for (const char *tool : {"pcToolReset", "pcToolCheck", "pcToolFeed", "pcToolCut"}) {
        SCOPED_TRACE(tool);
        // Replaces the toast of the previous tool. Its text is the same and it stays for a minute,
        // so without this the wait would succeed even if the tool said nothing.
        TopToast::showSnack(screen.get(), {.content = QString()});
        press(screen.get(), tool);
        EXPECT_TRUE(toastSays(QStringLiteral("Heç bir printer təyin olunmayıb.")));
    }
    // Not even the check may leave an empty result card behind.
    EXPECT_TRUE(screen->findChildren<QWidget *>("pcCheckCard").isEmpty());
}

// Each trigger's chip is tinted in its own colour, the unknown ones muted.
TEST_F(PrintCenterScreenTest, EachTriggerChipHasItsOwnColour)
{
    const QList<std::pair<QString, QColor>> cases{
            {QStringLiteral("LOCAL_SEND"), QColor(0x0F, 0x76, 0x6E)},
            {QStringLiteral("REALTIME_EVENT"), QColor(0xB4, 0x53, 0x09)},
            {QStringLiteral("MASTER_WAITER"), QColor(0x7C, 0x3A, 0xED)},
            {QStringLiteral("REPRINT"), AppTheme::textMuted()},
            {QStringLiteral("CANCEL_CHIT"), QColor(0xE9, 0x4D, 0x6A)},
            {QStringLiteral("RECEIPT"), QColor(0x33, 0x41, 0x55)},
            {QStringLiteral("TEST"), AppTheme::textMuted()},
            {QStringLiteral("SOMETHING_NEW"), AppTheme::textMuted()},
    };
    // Each event has its own order id, so the shared station does not make them repeats of each
    // other. They are built in the order of the cases, and the chips are matched to them by
    // position below.
    QJsonArray events;
    for (int i = 0; i < cases.size(); ++i)
        events.append(QJsonObject{{"orderId", QStringLiteral("o%1").arg(i)},
                                  {"station", "Bar"},
                                  {"trigger", cases.at(i).first}});
    backend.onJson("GET", "/api/v1/print-events", 200, QJsonObject{{"data", events}});
    const auto screen = open(5);
    auto *tab = static_cast<PrintEventsTab *>(screen->tabContent(5));
    // The request starts when the tab is built, so the rows exist only once loading is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->loading(); }, 5000));
    const QList<DataLabel *> chips = screen->findChildren<DataLabel *>("pcEventTrigger");
    ASSERT_EQ(chips.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases.at(i).first.toStdString());
        // The label carries only the text; the tint belongs to the panel around it.
        auto *chip = qobject_cast<RoundedPanel *>(chips.at(i)->parentWidget());
        ASSERT_NE(chip, nullptr);
        // The expected fill is worked out from the current surface colour with a weight of 0.12,
        // so the check follows the theme and not a fixed tint.
        EXPECT_EQ(chip->fill().rgb(),
                  AppTheme::mix(AppTheme::surface(), cases.at(i).second, 0.12).rgb());
    }
    render(screen.get(), "trigger-chips");
}

// Two events share an order and a station and so count as a repeat, though trigger and device
// differ. One of them has no order number and an unreadable time, and must still be listed.
TEST_F(PrintCenterScreenTest, TheEventsTabAsksForTodayAndMarksDuplicates)
{
    const QJsonArray events{QJsonObject{{"orderId", "o1"},
                                        {"orderNumber", "12"},
                                        {"station", "Bar"},
                                        {"docType", "KOT"},
                                        {"trigger", "LOCAL_SEND"},
                                        {"deviceName", "Kassa 1"},
                                        {"printerTarget", "network:10.0.0.7"},
                                        {"createdAt", "2026-03-13T08:00:00.000Z"}},
                            QJsonObject{{"orderId", "o1"},
                                        {"station", "Bar"},
                                        {"docType", "KOT"},
                                        {"trigger", "REALTIME_EVENT"},
                                        {"deviceName", "Kassa 2"},
                                        {"printerTarget", "network:10.0.0.7"},
                                        {"createdAt", "not a time"}},
                            QJsonObject{{"orderId", "o2"},
                                        {"station", "Qril"},
                                        {"docType", "KOT"},
                                        {"trigger", "SOMETHING_NEW"}}};
    backend.onJson("GET", "/api/v1/print-events", 200, QJsonObject{{"data", events}});
    // Set before the screen is opened, because the tab asks for its day as soon as it is built.
    clock = QDateTime(QDate(2026, 3, 13), QTime(10, 0));
    const auto screen = open(5);
    auto *tab = static_cast<PrintEventsTab *>(screen->tabContent(5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->loading(); }, 5000));
    const RecordedRequest request = backend.requestsTo("/api/v1/print-events").last();
    // The expected start of day comes from the same function the tab's work offers, so the check
    // holds in any time zone.
    EXPECT_EQ(request.query.queryItemValue("from"), PrintCenterWork::dayStartUtc(clock));
    EXPECT_EQ(request.query.queryItemValue("limit"), QStringLiteral("500"));
    // The summary counts orders, while the marks below count prints: one order here, but two
    // marked rows.
    EXPECT_EQ(child<DataLabel>(screen.get(), "pcEventsSummary")->text(),
              QStringLiteral("⚠ 1 sifarişdə eyni stansiyaya TƏKRAR çap var"));
    EXPECT_EQ(screen->findChildren<QWidget *>("pcEventDuplicate").size(), 2);
    QStringList titles, triggers;
    for (DataLabel *title : screen->findChildren<DataLabel *>("pcEventTitle"))
        titles << title->text();
    for (DataLabel *trigger : screen->findChildren<DataLabel *>("pcEventTrigger"))
        triggers << trigger->text();
    // The number is added only where the event has one, and "Qril" stays unmarked because it was
    // printed once.
    EXPECT_EQ(titles, (QStringList{"Bar · №12  ⚠ DUBLİKAT", "Bar  ⚠ DUBLİKAT", "Qril"}));
    // A trigger without a known name is shown as it came, not dropped.
    EXPECT_EQ(triggers, (QStringList{"Lokal göndərmə", "Şəbəkə hadisəsi", "SOMETHING_NEW"}));
    render(screen.get(), "events");

    // Takes the place of the earlier reply, so the refresh fails on a tab that had already loaded.
    // The error has to begin with its own sentence, with the details on the next line.
    backend.onJson("GET", "/api/v1/print-events", 403, QJsonObject{{"message", "Not yours"}});
    press(screen.get(), "pcEventsRefresh");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->loading(); }, 5000));
    EXPECT_TRUE(child<DataLabel>(screen.get(), "pcEventsError")
                        ->text()
                        .startsWith(QStringLiteral("Jurnal yüklənmədi.\n")));
}

// The report goes to each target in the field, separated by " | ". An empty field means the main
// printer. If one of two printers is down the whole print is called failed, yet the other one
// still gets its copy.
TEST_F(PrintCenterScreenTest, TheDayReportPrintsOnEveryTargetAndSaysWhenOneIsDown)
{
    backend.onJson("GET", "/api/v1/manager/dashboard/overview", 200,
                   QJsonObject{{"data",
                                QJsonObject{{"counts", QJsonObject{{"paidOrders", 4}}},
                                            {"metrics", QJsonObject{{"sales", 84.5}}}}}});
    FakeRawPrinter up;
    FakeRawPrinter down(FakeRawPrinter::Options{.mode = FakeRawPrinterMode::refuse});
    HardwareConfig config;
    config.printerMode = PrinterMode::usb;
    config.printerTarget = networkTarget(up);
    configure(config);
    struct Case
    {
        const char *name;
        QString field;
        QString toast;
    };
    const QList<Case> cases{
            {"an empty field prints on the main printer", "",
             "✓ Hesabat çap edildi (" + networkTarget(up) + ")"},
            {"two printers, one down", networkTarget(up) + " | " + networkTarget(down),
             "✗ Çap uğursuz — printer əlçatan deyil"},
    };
    const auto screen = open(6);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = up.finishedCount();
        child<QLineEdit>(screen.get(), "pcReportTarget")->setText(c.field);
        press(screen.get(), "pcPrintNow");
        ASSERT_TRUE(toastSays(c.toast)) << toastText().toStdString();
        // Exactly one more finished print in both cases, including the one whose toast reports a
        // failure.
        ASSERT_TRUE(QTest::qWaitFor([&] { return up.finishedCount() == before + 1; }, 5000));
        const QByteArray printed = up.connections().last();
        // 84.5 from the back end must be printed with two decimals and the currency.
        EXPECT_TRUE(printed.contains("84.50 AZN")) << printed.toStdString();
        EXPECT_EQ(programPrintJournal().jobs().first().label, QStringLiteral("Gün sonu hesabatı"));
    }
    EXPECT_EQ(backend.requestsTo("/api/v1/manager/dashboard/overview")
                      .last()
                      .query.queryItemValue("period"),
              QStringLiteral("today"));
    // The field was filled twice but never saved, so the stored target is still empty.
    EXPECT_EQ(hardware.state().reportsPrinterTarget, QString()) << "printing stores nothing";

    // A reply of the wrong shape: `metrics` is a list instead of an object, and there is no `data`
    // around it. This has to end in an error message.
    backend.onJson("GET", "/api/v1/manager/dashboard/overview", 200,
                   QJsonObject{{"metrics", QJsonArray{1}}});
    child<QLineEdit>(screen.get(), "pcReportTarget")->setText(QString());
    press(screen.get(), "pcPrintNow");
    // Only the beginning is compared, since the rest depends on the error. The previous toast
    // starts with "✗", so it can't be mistaken for this one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText().startsWith("Xəta: "); }, 5000));
}

// A bad target must leave the stored value as it was; a good one is stored without the spaces
// around it.
TEST_F(PrintCenterScreenTest, TheReportTargetIsCheckedBeforeItIsStored)
{
    const auto screen = open(6);
    auto *field = child<QLineEdit>(screen.get(), "pcReportTarget");
    // 70000 is above 65535, the highest possible port.
    field->setText(QStringLiteral("network:10.0.0.9:70000"));
    press(screen.get(), "pcReportSave");
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText().startsWith("Xəta: "); }, 5000));
    EXPECT_EQ(hardware.state().reportsPrinterTarget, QString());

    field->setText(QStringLiteral("  network:10.0.0.9:9100 | system:XP-80C "));
    press(screen.get(), "pcReportSave");
    ASSERT_TRUE(toastSays(QStringLiteral("✓ Hesabat printeri saxlanıldı")));
    // Only the outer spaces are gone; the separator between the two targets stays as typed.
    EXPECT_EQ(hardware.state().reportsPrinterTarget,
              QStringLiteral("network:10.0.0.9:9100 | system:XP-80C"));
}

// Opens all seven tabs with something to show, a failed and a printed job and two configured
// printers, and saves one picture of each. Apart from the window size nothing about the look is
// checked.
TEST_F(PrintCenterScreenTest, EachTabRendersAtTheTerminalsSize)
{
    FakeRawPrinter printer;
    HardwareConfig config;
    config.printerMode = PrinterMode::usb;
    config.printerTarget = networkTarget(printer);
    config.kitchenPrinterTarget = QStringLiteral("network:10.0.0.6");
    configure(config);
    programPrintJournal().record("x", QStringLiteral("Mətbəx bileti #12"), false,
                                 QStringLiteral("network:10.0.0.6"));
    programPrintJournal().record("y", QStringLiteral("Çek #12"), true, networkTarget(printer));
    // Tab 5 loads from the back end when it opens, so an answer has to be ready; an empty list is
    // enough.
    backend.onJson("GET", "/api/v1/print-events", 200, QJsonArray{});
    for (int tab = 0; tab < 7; ++tab) {
        SCOPED_TRACE(tab);
        const auto screen = open(tab);
        EXPECT_EQ(screen->size(), QSize(1366, 768));
        render(screen.get(), QStringLiteral("tab%1").arg(tab));
    }
}

} // namespace
