// Print dispatch: the printer target grammar, the byte transports against fake
// raw printers, retries with their pauses, the journal and the audit.
#include "FakeBackend.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"
#include "TestPeers.h"

#include "core/app/TerminalServices.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "printing/EscPosGenerator.h"
#include "core/hardware/printer/PrintAudit.h"
#include "printing/PrintBridgeClient.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "printing/PrintJournal.h"
#include "platform/support/DiagnosticsLog.h"
#include "fixtures/ProgramServices.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

using namespace std::chrono_literals;

const QByteArray kDispatchInit("\x1B\x40", 2);

// The text serves both as the target to print to and as the target expected in the journal, which
// works because a network target is its own canonical form.
QString networkTarget(quint16 port)
{
    return QStringLiteral("network:127.0.0.1:%1").arg(port);
}

// Text that is not valid JSON, or whose top level is not an array, gives an empty array and no
// error, so a slip in a test's literal shows up as missing output.
QJsonArray dispatchContentOf(const char *json)
{
    return QJsonDocument::fromJson(json).array();
}

// A fresh journal, recorded pauses instead of real ones, and the diagnostics
// entries added during the test.
class DispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        programPrintJournal().clear();
        // The diagnostics log belongs to the whole program and is not cleared here, so its size is
        // kept as the mark between old and new entries.
        m_diagnosticsBefore = DiagnosticsLog::instance().entries().size();
        network.connectTimeout = 5000ms;
        // Stands in for the real wait and completes at once. The pause is recorded before the hook
        // runs, so the hook gets a number counted from 1: the first pause calls onPause(1).
        network.sleep = [this](std::chrono::milliseconds pause) -> QCoro::Task<> {
            pauses.append(pause);
            if (onPause)
                onPause(int(pauses.size()));
            co_return;
        };
    }
    void TearDown() override
    {
        // The bridge address is shared by the program; without this, a later test would still send
        // to a fake that no longer exists.
        programPrintBridge().setBaseUrl(PrintBridgeClient::defaultBaseUrl());
    }

    // The printer lines added during the test, newest first.
    QList<DiagEntry> newDiagnostics() const
    {
        // New entries stand at the front, so the added ones are the first size minus before: with
        // 10 entries before and 12 now, mid(0, 2) takes them. This holds as long as no old entry
        // drops out during the test.
        const QList<DiagEntry> &all = DiagnosticsLog::instance().entries();
        QList<DiagEntry> added;
        for (const DiagEntry &entry : all.mid(0, all.size() - m_diagnosticsBefore))
            if (entry.category == QLatin1String("printer"))
                added.append(entry);
        return added;
    }
    static QList<PrintJob> journal() { return programPrintJournal().jobs(); }

    QList<std::chrono::milliseconds> pauses;
    // Runs between two attempts with the number of the pause, which lets a test change the printer
    // at an exact point without relying on time. Left empty, it is not called.
    std::function<void(int)> onPause;
    // What every print of a test is handed: the pauses recorded, not waited.
    PrintDispatch::NetworkSettings network;

private:
    qsizetype m_diagnosticsBefore = 0;
};

// One table for the target grammar: the canonical form, whether the terminal
// prints it itself, and for network targets the host and port.
struct TargetCase
{
    // No value stands for an absent setting, which normalizeTarget accepts. isNative takes a plain
    // string, so the loop hands it an empty one in that case.
    std::optional<QString> input;
    QString normalized;
    bool native;
    // Set for network targets only; without it the loop skips the address check.
    std::optional<PrintDispatch::NetworkAddress> network = std::nullopt;
};

TEST(PrintTargetTest, TargetsNormaliseAndNetworkTargetsNameHostAndPort)
{
    // Only the outer blanks go: "printer: Bar " loses its last blank, then the prefix changes, and
    // "system: Bar" keeps the inner one. A bare name gets "system:" in front. "usb:" targets and
    // empty ones are the cases the terminal does not print itself.
    const QList<TargetCase> cases{
            {QStringLiteral("printer:Bar"), QStringLiteral("system:Bar"), true},
            {QStringLiteral("printer: Bar "), QStringLiteral("system: Bar"), true},
            {QStringLiteral("system:Kassa"), QStringLiteral("system:Kassa"), true},
            {QStringLiteral("POS80"), QStringLiteral("system:POS80"), true},
            {QStringLiteral("POS-80"), QStringLiteral("system:POS-80"), true},
            {QStringLiteral("usbraw:/dev/usb/lp0"), QStringLiteral("usbraw:/dev/usb/lp0"), true},
            {QStringLiteral("usb:bridge-7"), QStringLiteral("usb:bridge-7"), false},
            {QStringLiteral(""), QString(), false},
            {QStringLiteral("   "), QString(), false},
            {std::nullopt, QString(), false},
            {QStringLiteral("  network:10.0.0.5  "), QStringLiteral("network:10.0.0.5"), true,
             PrintDispatch::NetworkAddress{QStringLiteral("10.0.0.5"), 9100}},
            {QStringLiteral("network:10.0.0.5:abc"), QStringLiteral("network:10.0.0.5:abc"), true,
             PrintDispatch::NetworkAddress{QStringLiteral("10.0.0.5"), 9100}},
            {QStringLiteral("network:10.0.0.5:9101"), QStringLiteral("network:10.0.0.5:9101"), true,
             PrintDispatch::NetworkAddress{QStringLiteral("10.0.0.5"), 9101}},
            {QStringLiteral("network:printer.local:9102:x"),
             QStringLiteral("network:printer.local:9102:x"), true,
             PrintDispatch::NetworkAddress{QStringLiteral("printer.local"), 9102}},
            {QStringLiteral("network:10.0.0.5:"), QStringLiteral("network:10.0.0.5:"), true,
             PrintDispatch::NetworkAddress{QStringLiteral("10.0.0.5"), 9100}},
    };
    for (const TargetCase &c : cases) {
        const QString label = c.input.value_or(QStringLiteral("<absent>"));
        SCOPED_TRACE(label.toStdString());
        const QString normalized = PrintDispatch::normalizeTarget(c.input);
        EXPECT_EQ(normalized, c.normalized);
        EXPECT_EQ(PrintDispatch::isNative(c.input.value_or(QString())), c.native);
        // mid(8) drops the eight characters of "network:". A port that is absent, empty or not a
        // number becomes 9100, and anything after a second colon is ignored:
        // "printer.local:9102:x" gives port 9102. The normalised text keeps such endings as they
        // were written.
        if (c.network)
            EXPECT_EQ(PrintDispatch::networkAddress(normalized.mid(8)), *c.network);
    }
}

TEST(PrintTargetTest, SeveralTargetsSplitAtBarsWithoutBlanksOrEmptyPieces)
{
    // The order is kept, and nothing but bars and blanks gives an empty list. The pieces are not
    // normalised at this stage: "POS80" comes out without "system:".
    const QList<QPair<QString, QStringList>> cases{
            {QStringLiteral("system:A | network:10.0.0.9 |"),
             {QStringLiteral("system:A"), QStringLiteral("network:10.0.0.9")}},
            {QStringLiteral("  POS80  "), {QStringLiteral("POS80")}},
            {QStringLiteral("||"), {}},
            {QStringLiteral(" "), {}},
            {QStringLiteral("b| a |c"),
             {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(PrintDispatch::splitTargets(input), expected) << input.toStdString();
}

TEST_F(DispatchTest, ADocumentReachesANetworkPrinterAfterTheResetAndIsJournalled)
{
    FakeRawPrinter printer;
    const QByteArray document = QByteArrayLiteral("\x1B\x42\x03\x03Salam\n\x1D\x56\x30");
    const QByteArray original = document;
    const bool ok = QCoro::waitFor(programPrintDispatch().sendBytes(
            networkTarget(printer.port()), document,
            {.label = QStringLiteral("Ödəniş çeki"), .network = network}));
    EXPECT_TRUE(ok);
    // The reset goes in front of what is sent; the caller's own array must not grow by it.
    EXPECT_EQ(document, original);
    ASSERT_TRUE(spinUntil([&] { return printer.finishedCount() == 1; }));
    ASSERT_EQ(printer.connections(), QList<QByteArray>{kDispatchInit + document});
    ASSERT_EQ(journal().size(), 1);
    const PrintJob job = journal().first();
    // The journal holds the bytes as they went out, reset included, so a stored job can be sent
    // again by sendRaw without adding anything.
    EXPECT_EQ(job.bytes, kDispatchInit + document);
    EXPECT_EQ(job.label, QStringLiteral("Ödəniş çeki"));
    EXPECT_TRUE(job.ok);
    EXPECT_EQ(job.target, networkTarget(printer.port()));
    // A first attempt that succeeds takes no pause, so an entry here would mean an unneeded retry.
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_TRUE(newDiagnostics().isEmpty()) << "no audit without a trigger, no retry line";
}

TEST_F(DispatchTest, TwoTargetsPrintAtOnceEachJournalledWithOneAuditOfTheWholeText)
{
    // The audit names the terminal as its hardware configuration does at the print.
    HardwareConfigService &hardware = TerminalServices::current().hardwareConfig();
    // The configuration is shared with other tests, so it is kept here to be put back after the
    // print.
    const HardwareConfig before = hardware.state();
    HardwareConfig named = before;
    // The blanks around the name are deliberate: the audit is expected to name "Kassa 2" without
    // them.
    named.terminalName = QStringLiteral("  Kassa 2 ");
    ASSERT_TRUE(waitOrThrow(hardware.update(named)).ok());
    FakeRawPrinter first;
    FakeRawPrinter second;
    // The closing bar leaves an empty piece, which must not become a third print. The audit, on
    // the other hand, is expected to carry this text whole, bars included.
    const QString targets = networkTarget(first.port()) + QStringLiteral(" | ")
            + networkTarget(second.port()) + QStringLiteral(" |");
    PrintSendOptions options;
    options.label = QStringLiteral("Mətbəx bileti #7");
    options.auditTrigger = QStringLiteral("LOCAL_SEND");
    options.auditDocType = QStringLiteral("KOT");
    options.auditOrderId = QStringLiteral("order-1");
    options.auditOrderNumber = QStringLiteral("7");
    options.auditStation = QStringLiteral("Mətbəx");
    options.network = network;
    EXPECT_TRUE(QCoro::waitFor(programPrintDispatch().sendBytes(targets, "KOT", options)));
    // Restored before the first ASSERT on the results, since a failing one would leave the test
    // with the changed name still in place.
    EXPECT_TRUE(waitOrThrow(hardware.update(before)).ok());
    EXPECT_EQ(first.connections(), QList<QByteArray>{kDispatchInit + "KOT"});
    EXPECT_EQ(second.connections(), QList<QByteArray>{kDispatchInit + "KOT"});
    ASSERT_EQ(journal().size(), 2);
    // The two prints run at the same time, so either may be journalled first; both lists are
    // sorted to compare them without regard to order.
    QStringList journalled{journal().at(0).target, journal().at(1).target};
    journalled.sort();
    QStringList expected{networkTarget(first.port()), networkTarget(second.port())};
    expected.sort();
    EXPECT_EQ(journalled, expected);

    PrintAuditEvent event;
    event.docType = QStringLiteral("KOT");
    event.orderId = QStringLiteral("order-1");
    event.orderNumber = QStringLiteral("7");
    event.printerTarget = targets;
    event.station = QStringLiteral("Mətbəx");
    event.trigger = QStringLiteral("LOCAL_SEND");
    const QList<DiagEntry> added = newDiagnostics();
    // One audit for the call, although it made two prints and two journal entries.
    ASSERT_EQ(added.size(), 1);
    // The expected text comes from the function that words the audit, so this checks which fields
    // and which terminal name reach it, not the wording.
    EXPECT_EQ(added.first().message, PrintAudit::diagnosticsText(event, QStringLiteral("Kassa 2")));
}

TEST_F(DispatchTest, OneFailingTargetFailsTheCallWithoutHoldingUpTheOther)
{
    // The slow one is named first; printed one after the other, it would also
    // be journalled first.
    FakeRawPrinter silent(FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::neverAccept});
    FakeRawPrinter working;
    // Shorter than the 5000 ms of SetUp, to keep the test quick while still leaving the working
    // printer time to finish first. It must be set before the settings are handed to sendBytes.
    network.connectTimeout = 300ms;

    const QString targets =
            networkTarget(silent.port()) + QLatin1Char('|') + networkTarget(working.port());
    // The call succeeds only if every target does, so one good print does not hide the failed one.
    EXPECT_FALSE(
            QCoro::waitFor(programPrintDispatch().sendBytes(targets, "X", {.network = network})));
    EXPECT_EQ(working.connections(), QList<QByteArray>{kDispatchInit + "X"});
    ASSERT_EQ(journal().size(), 2);
    // Newest first: the working printer finished long before the silent one.
    EXPECT_EQ(journal().at(0).target, networkTarget(silent.port()));
    EXPECT_FALSE(journal().at(0).ok);
    EXPECT_EQ(journal().at(1).target, networkTarget(working.port()));
    EXPECT_TRUE(journal().at(1).ok);
}

TEST_F(DispatchTest, APrinterThatRefusesTwiceAndThenAcceptsPrintsAfterBothPauses)
{
    // Held by pointer so that the hook can destroy it in the middle of the print and free its port
    // for the next printer.
    auto refusing = std::make_unique<FakeRawPrinter>(
            FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::refuse});
    const quint16 port = refusing->port();
    LoopbackPrinter late;
    bool listening = false;
    onPause = [&](int pause) {
        // The first attempt is refused, then comes pause 1; the second is refused, then comes
        // pause 2, where the printers are swapped, and the third succeeds. The old one has to go
        // first, because two printers cannot hold the same port.
        if (pause == 2) {
            refusing.reset();
            listening = late.listen(port);
        }
    };
    EXPECT_TRUE(QCoro::waitFor(
            programPrintDispatch().sendBytes(networkTarget(port), "DOC", {.network = network})));
    // If the freed port could not be taken again, the set-up failed and the checks below would say
    // nothing about the retries.
    ASSERT_TRUE(listening);
    // Five bytes are the two of the reset and the three of "DOC". value(0) gives an empty array
    // while there is no connection yet, where at(0) would be out of range.
    ASSERT_TRUE(spinUntil([&] { return late.connections().value(0).size() == 5; }));
    EXPECT_EQ(late.connections(), QList<QByteArray>{kDispatchInit + "DOC"});
    EXPECT_EQ(pauses, (QList<std::chrono::milliseconds>{500ms, 1000ms}));
    const QList<DiagEntry> added = newDiagnostics();
    // One line for the whole print: the two refusals are not logged separately under this
    // category, and the success names the attempt that worked.
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().category, QStringLiteral("printer"));
    EXPECT_EQ(added.first().level, QStringLiteral("info"));
    EXPECT_EQ(
            added.first().message,
            QStringLiteral("Şəbəkə çapı 3. cəhdə uğur (127.0.0.1:%1) — tranzent xəta bərpa olundu")
                    .arg(port));
    ASSERT_EQ(journal().size(), 1);
    EXPECT_TRUE(journal().first().ok);
}

TEST_F(DispatchTest, APrinterThatNeverAcceptsFailsAfterThreeAttemptsWithTheLastError)
{
    FakeRawPrinter refusing(FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::refuse});
    EXPECT_FALSE(QCoro::waitFor(programPrintDispatch().sendBytes(networkTarget(refusing.port()),
                                                                 "DOC", {.network = network})));
    // Three attempts have two pauses between them; after the last failure the call returns without
    // another wait.
    EXPECT_EQ(pauses, (QList<std::chrono::milliseconds>{500ms, 1000ms}));
    const QList<DiagEntry> added = newDiagnostics();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().level, QStringLiteral("warn"));
    const QString prefix =
            QStringLiteral("Şəbəkə çapı 3 cəhdən sonra uğursuz oldu (127.0.0.1:%1): ")
                    .arg(refusing.port());
    // Only the start is fixed. The reason after the colon depends on the system, so the next check
    // asks only that something follows it.
    EXPECT_TRUE(added.first().message.startsWith(prefix)) << added.first().message.toStdString();
    EXPECT_GT(added.first().message.size(), prefix.size()) << "the last error is named";
    ASSERT_EQ(journal().size(), 1);
    EXPECT_FALSE(journal().first().ok);
    // A failed print keeps its full bytes in the journal too, so the document is not lost with it.
    EXPECT_EQ(journal().first().bytes, kDispatchInit + "DOC");
}

TEST_F(DispatchTest, APrinterThatReadsEveryByteAndThenClosesGetsTheTicketOnce)
{
    // The printer closes after 3002 bytes, the 3000 of the ticket and the 2 of the reset, so
    // exactly when nothing is left to read. Taking that close for a failure would print the ticket
    // twice.
    const QByteArray ticket(3000, 'k');
    FakeRawPrinter printer(FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::closeAfter,
                                                   .closeAfterBytes = ticket.size() + 2});
    EXPECT_TRUE(QCoro::waitFor(programPrintDispatch().sendBytes(networkTarget(printer.port()),
                                                                ticket, {.network = network})));
    spinUntil([] { return false; }, 200); // a resend would arrive meanwhile
    EXPECT_EQ(printer.connections(), QList<QByteArray>{kDispatchInit + ticket});
    EXPECT_TRUE(pauses.isEmpty());
}

TEST_F(DispatchTest, APrinterThatClosesHalfwayGetsTheWholeDocumentAgain)
{
    // 524288 bytes, of which the printer reads about half, 262144, before it closes. A small
    // document could fit into the socket buffers whole, and the sender might then not notice the
    // early close.
    const QByteArray document(512 * 1024, 'd');
    // Little room to hold what it has not read: most of the document is still
    // unacknowledged when it closes.
    auto halfway = std::make_unique<FakeRawPrinter>(
            FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::closeAfter,
                                    .closeAfterBytes = document.size() / 2,
                                    .receiveBufferBytes = 4096});
    const quint16 port = halfway->port();
    QList<QByteArray> firstAttempt;
    LoopbackPrinter replacement;
    bool listening = false;
    onPause = [&](int pause) {
        if (pause == 1) {
            // The received bytes have to be copied out before the next line destroys the printer
            // together with its record.
            firstAttempt = halfway->connections();
            halfway.reset();
            listening = replacement.listen(port);
        }
    };
    EXPECT_TRUE(QCoro::waitFor(
            programPrintDispatch().sendBytes(networkTarget(port), document, {.network = network})));
    ASSERT_TRUE(listening);
    ASSERT_EQ(firstAttempt.size(), 1);
    // Shows that the first printer really got only a part; had it received everything, the second
    // print would be a duplicate and not a recovery.
    EXPECT_LT(firstAttempt.first().size(), document.size());
    ASSERT_TRUE(spinUntil(
            [&] { return replacement.connections().value(0).size() >= document.size() + 2; }));
    // The new attempt starts again from the reset and does not continue where the connection
    // broke, since a printer cannot be relied on to keep the first part.
    EXPECT_EQ(replacement.connections(), QList<QByteArray>{kDispatchInit + document});
    EXPECT_EQ(pauses, QList<std::chrono::milliseconds>{500ms});
}

TEST_F(DispatchTest, TargetsWithoutAByteTransportFailAndAreJournalledAsFailed)
{
    // The second text of each pair is the target expected in the journal. Blanks alone give no
    // target at all, yet the call still leaves one failed entry, with an empty target.
    const QList<QPair<QString, QString>> cases{
            {QStringLiteral("usb:bridge-1"), QStringLiteral("usb:bridge-1")},
            {QStringLiteral("   "), QString()},
    };
    for (const auto &[target, journalled] : cases) {
        SCOPED_TRACE(target.toStdString());
        // SetUp runs once for the test and not for each case, so the journal is emptied here to
        // keep the count at one.
        programPrintJournal().clear();
        EXPECT_FALSE(QCoro::waitFor(
                programPrintDispatch().sendBytes(target, "DOC", {.network = network})));
        ASSERT_EQ(journal().size(), 1);
        EXPECT_EQ(journal().first().target, journalled);
        EXPECT_FALSE(journal().first().ok);
        EXPECT_EQ(journal().first().bytes, kDispatchInit + "DOC");
    }
    // These failures come from the kind of target and not from a connection, so they are not
    // retried.
    EXPECT_TRUE(pauses.isEmpty());
}

TEST_F(DispatchTest, JournalOffLeavesNoEntry)
{
    FakeRawPrinter printer;
    EXPECT_TRUE(QCoro::waitFor(programPrintDispatch().sendBytes(
            networkTarget(printer.port()), "K", {.journal = false, .network = network})));
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(DispatchTest, ContentOnANativePrinterPrintsOnlyTheTextThenTheCut)
{
    FakeRawPrinter printer;
    // The image and the QR code are there to be left out: the expected bytes hold the text and the
    // cut and nothing in their place.
    const QJsonArray content = dispatchContentOf(R"([
        {"type": "image", "base64": "iVBORw0KGgo=", "align": "center"},
        {"type": "text", "text": "Çay"},
        {"type": "qr", "data": "https://menu.example/1", "size": 6}
    ])");
    EXPECT_TRUE(QCoro::waitFor(
            programPrintDispatch().send(networkTarget(printer.port()), content, 80, network)));
    AsciiGenerator g(PaperSize::Mm80);
    // The expected bytes are built from the generator itself, with the text already in plain
    // letters: "Çay" is printed as "Cay". The text item names no style, so the default one is
    // expected.
    const QByteArray expected = kDispatchInit
            + g.text(QStringLiteral("Cay"), styled(false, false, PrintAlign::Left, 2, 1)) + g.cut();
    ASSERT_TRUE(spinUntil([&] { return printer.finishedCount() == 1; }));
    EXPECT_EQ(printer.connections(), QList<QByteArray>{expected});
    ASSERT_EQ(journal().size(), 1);
    EXPECT_EQ(journal().first().label, QStringLiteral("Çap")) << "the journal's name for no label";
    EXPECT_TRUE(newDiagnostics().isEmpty()) << "content prints are not audited";
}

TEST_F(DispatchTest, ContentWithAFeedOfAPartLineIsAFailedPrintNotAnError)
{
    FakeRawPrinter printer;
    // The first item is valid on its own, so the test also shows that nothing is printed ahead of
    // the bad one: 1.5 lines spoils the whole content.
    const QJsonArray content =
            dispatchContentOf(R"([{"type": "text", "text": "A"}, {"type": "feed", "lines": 1.5}])");
    EXPECT_FALSE(QCoro::waitFor(
            programPrintDispatch().send(networkTarget(printer.port()), content, 80, network)));
    // The condition never holds, so this simply runs the event loop for 100 ms, in which a stray
    // connection would have time to show up.
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(printer.connectionCount(), 0);
}

TEST_F(DispatchTest, ContentForABridgeTargetGoesToTheBridgeAndNativeOnesPrintBesideIt)
{
    FakeBackend bridge;
    bridge.onJson("POST", QStringLiteral("/print"), 200, QJsonObject{{"ok", true}});
    // The program's one bridge client now talks to the fake; TearDown sets the default address
    // again.
    programPrintBridge().setBaseUrl(bridge.baseUrl());
    FakeRawPrinter printer;
    const QJsonArray content = dispatchContentOf(R"([{"type": "text", "text": "Salam"}])");
    EXPECT_TRUE(QCoro::waitFor(programPrintDispatch().send(QStringLiteral("usb:bridge-1|")
                                                                   + networkTarget(printer.port()),
                                                           content, 58, network)));
    ASSERT_EQ(bridge.requestsTo(QStringLiteral("/print")).size(), 1);
    // The bridge is given just its own piece of the target list and not the whole text with the
    // bar.
    EXPECT_EQ(bridge.requestsTo(QStringLiteral("/print")).first().json().value("target"),
              QJsonValue(QStringLiteral("usb:bridge-1")));
    EXPECT_EQ(printer.connectionCount(), 1);
    ASSERT_EQ(journal().size(), 1) << "only the native print is journalled here";
}

// Each content item as the directly driven printer prints it.
TEST(ContentBytesTest, ItemsBecomeGeneratorOutputWithTheirStyles)
{
    struct Case
    {
        const char *items;
        // Takes the generator from the loop, so each case is checked at both paper widths with
        // output made for that width.
        std::function<QByteArray(AsciiGenerator &)> expected; // before the cut
    };
    const PrintAlign L = PrintAlign::Left;
    const QList<Case> cases{
            {R"([{"type":"text","text":"Böyük","size":"large","bold":true,"align":"center"}])",
             [&](AsciiGenerator &g) {
                 return g.text(QStringLiteral("Boyuk"),
                               styled(true, false, PrintAlign::Center, 2, 2));
             }},
            {R"([{"type":"text","text":"kiçik","size":"small","align":"right"}])",
             [&](AsciiGenerator &g) {
                 return g.text(QStringLiteral("kicik"),
                               styled(false, false, PrintAlign::Right, 1, 1));
             }},
            {R"([{"type":"text","text":"adi","bold":"true","size":"huge","align":"middle"}])",
             [&](AsciiGenerator &g) {
                 // Values of the wrong kind fall back to the defaults instead of failing: the
                 // string "true" is not bold, and an unknown size or alignment gives the same
                 // style as none.
                 return g.text(QStringLiteral("adi"), styled(false, false, L, 2, 1));
             }},
            {R"([{"type":"text","text":42},{"type":"text"}])",
             [&](AsciiGenerator &g) {
                 // A number is printed as its digits. An item without text is not skipped; it
                 // gives what the generator makes of an empty string.
                 QByteArray b = g.text(QStringLiteral("42"), styled(false, false, L, 2, 1));
                 return b + g.text(QString(), styled(false, false, L, 2, 1));
             }},
            {R"([{"type":"separator"},{"type":"feed"},{"type":"feed","lines":3}])",
             [&](AsciiGenerator &g) { return g.rule(QLatin1Char('-')) + g.feed(1) + g.feed(3); }},
            {R"([{"type":"image","base64":"AAAA"},{"type":"qr","data":"x"},{"type":"box"}])",
             [&](AsciiGenerator &) { return QByteArray(); }},
    };
    for (const int width : {58, 80}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.items) + " at " + std::to_string(width));
            // A new generator for each case, so that no state passes from one case to the next.
            AsciiGenerator g(paperSizeForWidth(width));
            QByteArray expected = c.expected(g);
            expected += g.cut();
            EXPECT_EQ(PrintDispatch::contentBytes(dispatchContentOf(c.items), width), expected);
        }
    }
    // A line count that is present has to be a whole number. A fraction, a string or null makes
    // the whole content invalid, which is reported as no value and not as empty bytes; send()
    // turns that into a failed print.
    for (const char *bad : {R"([{"type":"feed","lines":2.5}])", R"([{"type":"feed","lines":"2"}])",
                            R"([{"type":"feed","lines":null}])"})
        EXPECT_EQ(PrintDispatch::contentBytes(dispatchContentOf(bad), 80), std::nullopt) << bad;
}

TEST_F(DispatchTest, PrinterToolsAndRawResendsSendTheirBytesUnchangedWithoutAJournal)
{
    struct Case
    {
        const char *name;
        // Wraps each tool so that it takes only the target, which lets one loop check all four.
        // The fixture's network settings come in through the capture.
        std::function<QCoro::Task<bool>(QString)> run;
        QByteArray bytes;
    };
    // Begins with the reset already, as journalled bytes do. If sendRaw added its own, the printer
    // would get it twice and the comparison below would fail.
    const QByteArray stored = QByteArrayLiteral("\x1B\x40stored\x1D\x56\x30");
    // The cut is the reset, three line feeds and a three-byte cut command, 8 bytes in all; the
    // feed is the reset and five line feeds, 7 bytes. The lengths are given with the literals and
    // have to change with them.
    const QList<Case> cases{
            {"cut", [this](QString t) { return PrintDispatch::cutPaper(t, network); },
             QByteArray("\x1B\x40\x0A\x0A\x0A\x1D\x56\x01", 8)},
            {"feed", [this](QString t) { return PrintDispatch::feedPaper(t, network); },
             QByteArray("\x1B\x40\x0A\x0A\x0A\x0A\x0A", 7)},
            {"reset", [this](QString t) { return PrintDispatch::resetPrinter(t, network); },
             kDispatchInit},
            {"raw",
             [this, stored](QString t) { return PrintDispatch::sendRaw(t, stored, network); },
             stored},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two printers, because the tools take a list with bars as well, and each printer must get
        // the complete bytes.
        FakeRawPrinter a;
        FakeRawPrinter b;
        EXPECT_TRUE(QCoro::waitFor(
                c.run(networkTarget(a.port()) + QLatin1Char('|') + networkTarget(b.port()))));
        ASSERT_TRUE(spinUntil([&] { return a.finishedCount() == 1 && b.finishedCount() == 1; }));
        EXPECT_EQ(a.connections(), QList<QByteArray>{c.bytes});
        EXPECT_EQ(b.connections(), QList<QByteArray>{c.bytes});
        // A bridge target has no byte transport, so every tool reports failure for it.
        EXPECT_FALSE(QCoro::waitFor(c.run(QStringLiteral("usb:bridge-1"))));
    }
    // Checked after all the cases, so it covers the successful sends and the refused bridge
    // targets alike.
    EXPECT_TRUE(journal().isEmpty());
}

TEST(TestPageTest, TheTestPageIsCentredTextARuleOfThePaperWidthAndTheCut)
{
    // Pairs of a paper width and the expected length of its rule. A width of 76 gets the 32
    // characters of 58 mm paper, not the 48 of the wide one.
    for (const auto &[width, rule] : {std::pair{80, 48}, std::pair{58, 32}, std::pair{76, 32}}) {
        SCOPED_TRACE(width);
        const QByteArray page = PrintDispatch::testBytes(width);
        // The long line wraps on 58 mm paper.
        for (const char *line : {"Velmora", "=== TEST CAP ===", "Azerbaycan herfleri: e s c g o",
                                 "Printer duzgun islyir."})
            EXPECT_TRUE(page.contains(line)) << line;
        // Together with the next check this fixes the length exactly. Alone it would also pass for
        // a longer rule, whose last 48 dashes before the line end would match.
        EXPECT_TRUE(page.contains(QByteArray(rule, '-') + '\n'));
        EXPECT_FALSE(page.contains(QByteArray(rule + 1, '-')));
        EXPECT_TRUE(page.contains(QByteArray("\x1B\x64\x02", 3))) << "feed 2 lines";
        AsciiGenerator g(paperSizeForWidth(width));
        // The cut must be the very last thing, or whatever follows it would land on the next slip.
        EXPECT_TRUE(page.endsWith(g.cut()));
        EXPECT_FALSE(page.contains(QByteArray("\x1B\x42", 2))) << "no buzzer";
        // A reset already in the page would reach the printer twice once the page goes through
        // sendBytes.
        EXPECT_FALSE(page.startsWith(kDispatchInit)) << "sendBytes puts the reset in front";
    }
}

} // namespace
