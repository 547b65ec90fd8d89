// Failed prints of the journal printed again: a kitchen ticket printed that
// way is confirmed as its send would have been (its lines "SENT", so the next
// send does not print them twice), one whose lines a later send printed is
// settled without printing, plain entries are sent back as they are, and
// presses that overlap print each failed entry once.
#include "fixtures/KitchenSendFixture.h"

#include "core/orderprinting/JournalReprint.h"
#include "core/hardware/printer/PrintLedger.h"
#include "fixtures/ProgramServices.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// ticketsOn() searches each printed ticket for "Name <id>" with these ids and lists the hits in
// this order. A product missing here, such as "cake", would go unnoticed on a ticket.
const QStringList kProducts{"hot", "salad", "drink", "plain"};

// A printer that comes back on the port a refused one had: every connection's bytes.
class ListenerOnPort : public QObject
{
public:
    explicit ListenerOnPort(quint16 port)
    {
        // Binding works only while no other server holds the port, so the refusing printer has to
        // be destroyed first. A failed bind raises nothing here; listening() reports it.
        m_server.listen(QHostAddress::LocalHost, port);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The index is fixed when the connection is accepted, so the chunks of connections
                // that overlap each go to their own entry. A reference into the list would not
                // survive a later append.
                const qsizetype index = m_received.size();
                m_received.append(QByteArray());
                connect(socket, &QTcpSocket::readyRead, this,
                        [this, socket, index] { m_received[index] += socket->readAll(); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket, index] {
                    // The remaining bytes are read before the counter goes up, so once finished()
                    // reaches a number, that many connections have their complete bytes in the
                    // list.
                    m_received[index] += socket->readAll();
                    ++m_finished;
                    socket->deleteLater();
                });
            }
        });
    }
    bool listening() const { return m_server.isListening(); }
    // An entry appears as soon as a connection is accepted and may still be empty or partial. Wait
    // on finished() before comparing contents.
    QList<QByteArray> connections() const { return m_received; }
    int finished() const { return m_finished; }

private:
    QTcpServer m_server;
    QList<QByteArray> m_received;
    int m_finished = 0;
};

class JournalReprintTest : public KitchenSendFixture
{
protected:
    JournalReprint reprinter()
    {
        // Each call destroys the ledger handed to the previous reprinter, so a test uses only the
        // one it asked for last.
        ledger = std::make_unique<PrintLedger>(*db);
        return JournalReprint(programPrintJournal(), *ledger, *orders,
                              [](QString target, QByteArray bytes) {
                                  return PrintDispatch::sendRaw(std::move(target), std::move(bytes),
                                                                quickNetwork());
                              });
    }

    // No station printers are set, so together with an empty PrintRoutingConfig an order's lines
    // all end up on one ticket for this target.
    static HardwareConfig kitchenOn(const QString &target)
    {
        HardwareConfig config;
        config.printerMode = PrinterMode::usb;
        config.kitchenPrinterTarget = target;
        return config;
    }

    std::unique_ptr<PrintLedger> ledger;
};

TEST_F(JournalReprintTest, AFailedTicketSentAgainPrintsTheSameBytesOnceAndItsLinesBecomeSent)
{
    auto down = std::make_unique<FakeRawPrinter>(
            FakeRawPrinter::Options{.mode = FakeRawPrinterMode::refuse});
    // The port is read while the printer still exists. The journal entry keeps its target with the
    // port in it, so the listener that stands in later has to open on this same number.
    const quint16 port = down->port();
    const HardwareConfig config = kitchenOn(networkTarget(*down));
    const OrderEntity placed = orderOf({"hot", "plain"});

    EXPECT_FALSE(send(config, placed, PrintRoutingConfig{}).value());
    ASSERT_EQ(programPrintJournal().failedCount(), 1);
    // A copy is kept because the entry leaves the failed list once it is reprinted, and its bytes
    // are still needed for the comparison.
    const PrintJob failed = programPrintJournal().failed().first();
    ASSERT_TRUE(failed.ticketLines());
    EXPECT_EQ(failed.ticketLines()->orderId, placed.id());
    EXPECT_EQ(failed.ticketLines()->lineKeys.size(), 2);
    EXPECT_TRUE(sentProducts(placed.id()).isEmpty());

    // Frees the port; the listener on the next line could not bind to it otherwise.
    down.reset();
    ListenerOnPort back(port);
    ASSERT_TRUE(back.listening());
    JournalReprint reprint = reprinter();
    const JournalReprint::RetryCount count = waitOrThrow(reprint.retryFailed());
    EXPECT_EQ(count.printed, 1);
    // The send can complete on the sender's side before the listener has handled the data, so the
    // bytes are compared only after the connection has closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return back.finished() == 1; }, 5000));
    EXPECT_EQ(back.connections().first(), failed.bytes) << "exactly the stored document";
    EXPECT_EQ(programPrintJournal().failedCount(), 0);
    EXPECT_EQ(sentProducts(placed.id()).size(), 2);
    // ledgerRows() maps a key to true when its printed_at is not 0, so two true values mean that
    // both rows are marked as printed.
    const QMap<QString, bool> rows = ledgerRows();
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.values(), (QList<bool>{true, true})) << "the guard's claims are confirmed";

    // The next Send of the order finds nothing left to print.
    EXPECT_TRUE(send(config, placed, PrintRoutingConfig{}).value());
    // Prints may run as detached tasks after send() has returned. Letting them end first means a
    // second ticket would show up in the connection count.
    settle([] { return detachedTasksRunning() == 0; });
    EXPECT_EQ(back.connections().size(), 1);
}

TEST_F(JournalReprintTest, AFailedTicketWhoseLinesALaterSendPrintedIsSettledWithoutPrinting)
{
    auto down = std::make_unique<FakeRawPrinter>(
            FakeRawPrinter::Options{.mode = FakeRawPrinterMode::refuse});
    const quint16 port = down->port();
    const OrderEntity placed = orderOf({"hot"});
    EXPECT_FALSE(send(kitchenOn(networkTarget(*down)), placed, PrintRoutingConfig{}).value());
    const PrintJob failed = programPrintJournal().failed().first();

    // The failed send left the line unsent, so the same order can go out again, this time to a
    // printer that answers. The first entry stays in the journal as failed.
    FakeRawPrinter elsewhere;
    EXPECT_TRUE(send(kitchenOn(networkTarget(elsewhere)), placed, PrintRoutingConfig{}).value());
    EXPECT_EQ(ticketsOn(elsewhere, kProducts), QStringList{"hot"});

    down.reset();
    // With a listener open on the old port, an empty connection list shows that nothing was sent.
    // Without it, a refused attempt would look the same.
    ListenerOnPort back(port);
    JournalReprint reprint = reprinter();
    EXPECT_EQ(waitOrThrow(reprint.reprint(failed)), JournalReprint::Outcome::printedBefore);
    settle([] { return detachedTasksRunning() == 0; });
    EXPECT_TRUE(back.connections().isEmpty()) << "printing it again would put it on paper twice";
    EXPECT_EQ(programPrintJournal().failedCount(), 0);
}

TEST_F(JournalReprintTest, PlainEntriesAreSentBackAsTheyAre)
{
    FakeRawPrinter printer;
    const QString working = networkTarget(printer);
    // The length covers the escape byte, "@", the 14 characters of the text and the line feed: 1 +
    // 1 + 14 + 1 = 17. The literal's closing zero is left out.
    const QByteArray document("\x1b@plain document\n", 17);
    struct Case
    {
        const char *name;
        QString target;
        QByteArray bytes;
        bool ok;
        JournalReprint::Outcome outcome;
        bool failedAfter;
        // Counts the connections the reprint should add at the printer, 0 or 1, and not a number
        // of bytes.
        int printedBytes;
    };
    const QList<Case> cases{
            {"failed entry, printer back", working, document, false,
             JournalReprint::Outcome::printed, false, 1},
            {"successful entry printed again", working, document, true,
             JournalReprint::Outcome::printed, false, 1},
            {"print-bridge target takes no bytes", "usb:XP-80C", document, false,
             JournalReprint::Outcome::failed, true, 0},
            {"entry that kept no bytes", working, QByteArray(), false,
             JournalReprint::Outcome::noBytes, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With the journal emptied, jobs().first() and failedCount() concern this case's entry
        // alone.
        programPrintJournal().clear();
        // The printer is shared by the cases, so the expected count is relative: the second case
        // starts at 1 and waits for 2, while the last two start at 2 and stay there.
        const int before = printer.connectionCount();
        programPrintJournal().record(c.bytes, QStringLiteral("Çek"), c.ok, c.target);
        JournalReprint reprint = reprinter();
        EXPECT_EQ(waitOrThrow(reprint.reprint(programPrintJournal().jobs().first())), c.outcome);
        EXPECT_EQ(programPrintJournal().failedCount(), c.failedAfter ? 1 : 0);
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return printer.finishedCount() == before + c.printedBytes; }, 5000));
        if (c.printedBytes > 0)
            EXPECT_EQ(printer.connections().last(), document) << "no reset put in front";
    }
}

TEST_F(JournalReprintTest, PressesThatOverlapPrintEachFailedEntryOnce)
{
    FakeRawPrinter printer;
    const QString working = networkTarget(printer);
    PrintJournal &journal = programPrintJournal();
    journal.record("receipt", QStringLiteral("Çek"), false, working);
    journal.record("ticket", QStringLiteral("Mətbəx"), false, working);
    // The journal lists the newest entry first, so the receipt, recorded before the ticket, is
    // last.
    const PrintJob receipt = journal.failed().last();
    JournalReprint reprint = reprinter();
    // All three start before any of them has printed.
    QCoro::Task<JournalReprint::RetryCount> first = reprint.retryFailed();
    // The first retry already covers this receipt, so this call prints nothing itself and reports
    // printedBefore.
    QCoro::Task<JournalReprint::Outcome> one = reprint.reprint(receipt);
    QCoro::Task<JournalReprint::RetryCount> second = reprint.retryFailed();
    EXPECT_EQ(waitOrThrow(std::move(first)).printed, 2);
    EXPECT_EQ(waitOrThrow(std::move(one)), JournalReprint::Outcome::printedBefore);
    const JournalReprint::RetryCount again = waitOrThrow(std::move(second));
    // The second retry adds to neither count, because the first run had already taken both entries
    // when it started.
    EXPECT_EQ(again.printed + again.printedBefore, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.finishedCount() == 2; }, 5000));
    EXPECT_EQ(printer.connectionCount(), 2);
    EXPECT_EQ(journal.failedCount(), 0);

    // A successful entry is printed whenever asked.
    EXPECT_EQ(waitOrThrow(reprint.reprint(journal.jobs().first())),
              JournalReprint::Outcome::printed);
    // Two connections came from the overlapping presses, and the third is this reprint: the
    // once-only rule holds for failed entries, not for successful ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.finishedCount() == 3; }, 5000));
}

TEST_F(JournalReprintTest, RetryingAllSkipsEntriesWithoutBytesAndCountsWhatPrinted)
{
    FakeRawPrinter printer;
    const QString working = networkTarget(printer);
    programPrintJournal().record("one", QStringLiteral("A"), false, working);
    programPrintJournal().record(QByteArray(), QStringLiteral("B"), false, working);
    programPrintJournal().record("three", QStringLiteral("C"), false, working);
    JournalReprint reprint = reprinter();
    const JournalReprint::RetryCount count = waitOrThrow(reprint.retryFailed());
    EXPECT_EQ(count.printed, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.finishedCount() == 2; }, 5000));
    EXPECT_EQ(printer.connections(), (QList<QByteArray>{"three", "one"})) << "newest first";
    // The entry without bytes is not in the printed count and stays failed, while its neighbours
    // on both sides still print.
    ASSERT_EQ(programPrintJournal().failed().size(), 1);
    EXPECT_EQ(programPrintJournal().failed().first().label, QStringLiteral("B"));
}

} // namespace

namespace {

TEST(PrintJobTicketLinesTest, TicketLinesAreKeptAcrossARestartAndOlderEntriesStillRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.json"));
    const PrintTicketLines ticket{QStringLiteral("ord_1"),
                                  QStringLiteral("Qril"),
                                  {QStringLiteral("line_a"), QStringLiteral("line_b")}};
    {
        // The inner block destroys this journal before the second one opens the path, so whatever
        // is read back must have come from the file. flush() is awaited so that the file is
        // written by then.
        PrintJournal journal(path);
        waitOrThrow(journal.load());
        journal.record("ticket", QStringLiteral("Qril bileti"), false, "network:10.0.0.7", ticket);
        journal.record("receipt", QStringLiteral("Çek"), false, "network:10.0.0.5");
        waitOrThrow(journal.flush());
    }
    PrintJournal reread(path);
    waitOrThrow(reread.load());
    ASSERT_EQ(reread.jobs().size(), 2);
    EXPECT_FALSE(reread.jobs().at(0).ticketLines()) << "a receipt names no lines";
    EXPECT_EQ(reread.jobs().at(1).ticketLines(), ticket);

    // The ticket is at index 1 because the receipt was recorded after it. Its stored form is the
    // base that each variant below changes in one respect.
    const QJsonObject stored = QJsonDocument::fromJson(reread.jobs().at(1).toJsonText()).object();
    struct Case
    {
        const char *name;
        QJsonObject json;
        bool readable;
    };
    QJsonObject older = stored;
    // The three ticket fields are removed together, and the entry must still be readable without
    // them.
    older.remove("orderId");
    older.remove("ledgerScope");
    older.remove("lineKeys");
    QJsonObject numberKey = stored;
    // One key of the wrong type makes the whole entry unreadable; it is not dropped from the list
    // or turned into text.
    numberKey.insert("lineKeys", QJsonArray{1});
    QJsonObject textKeys = stored;
    // A bare string is refused too, rather than being taken as a list with one key.
    textKeys.insert("lineKeys", "line_a");
    const QList<Case> cases{{"as stored", stored, true},
                            {"written before tickets named their lines", older, true},
                            {"a line key that is no text", numberKey, false},
                            {"line keys that are no list", textKeys, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrintJob::fromJson(c.json).has_value(), c.readable);
    }
}

} // namespace
